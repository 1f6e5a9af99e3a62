/*
 * Keeps one list of references under a single kind, so asking for another kind finds nothing.
 */
#include "jp/Path.h"

JPxPath::JPxPath(std::int32_t kind, std::vector<PKeRefBase> references, std::int32_t option1, std::int32_t option2)
    : m_kind(kind), m_references(std::move(references)), m_option1(option1), m_option2(option2) {}

std::uint32_t JPxPath::ReferenceCount(std::int32_t kind) const {
    return kind == m_kind ? static_cast<std::uint32_t>(m_references.size()) : 0;
}

// With three references, index 2 is the last valid one and index 3 gives a null reference.
PKeRefBase JPxPath::Reference(std::int32_t kind, std::uint32_t index) const {
    if (kind != m_kind || index >= m_references.size())
        return {};
    return m_references[index];
}
