#pragma once

#include "pke/Ref.h"

#include <cstdint>
#include <vector>

/// A path of object references in the framework's documents, kept per kind: kind 1 holds the scene
/// nodes from a root down.
class JPxPath {
public:
    JPxPath() = default;
    /// A path whose references of `kind` are `references`; the two options are kept for the framework.
    JPxPath(std::int32_t kind, std::vector<PKeRefBase> references, std::int32_t option1, std::int32_t option2);

    std::int32_t Kind() const { return m_kind; }
    /// The number of references of `kind` (0 for another kind).
    std::uint32_t ReferenceCount(std::int32_t kind) const;
    /// Reference `index` of `kind`; a null reference outside the path.
    PKeRefBase Reference(std::int32_t kind, std::uint32_t index) const;

    friend bool operator==(const JPxPath& a, const JPxPath& b) = default;

private:
    std::int32_t m_kind = 0;
    std::vector<PKeRefBase> m_references{};
    std::int32_t m_option1 = 0;
    std::int32_t m_option2 = 0;
};
