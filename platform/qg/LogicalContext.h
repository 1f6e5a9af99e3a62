#pragma once

#include "wbx/String16.h"

#include <cstdint>

/// Tells a draw target what is being drawn, for the draw targets that care (retained renderers, exporters).
/// Contexts are made on the stack for one `ApplyLogicalContext` or `UnApplyLogicalContext` call; a target
/// that needs one later copies what it needs. They are not a stack: some are never unapplied, some are
/// unapplied with another object of the same name.
class QGxLogicalContext {
public:
    virtual ~QGxLogicalContext() = default;
    /// The context's type name, such as "<MultiPassRendering>".
    virtual WBxString16 GetName() const = 0;
    /// What the context carries; its type follows from the name. May be null.
    virtual void* GetData() const { return nullptr; }
    /// A small number that subclasses use to tell their variants apart.
    virtual std::int32_t GetKind() const { return 0; }
};

/// The names of the contexts that change what a drawing target shows; the others only tell a graphics system
/// what is being drawn.
namespace QGxLogicalContextNames {
/// Draw what follows at an opacity: the data is a `float*`, 0 (invisible) to 1 (opaque), that replaces the
/// opacity of colours and materials; coverage (text, image alpha) still multiplies it.
inline constexpr const wchar_t* kOverrideTransparent = L"<OverrideTransparent>";
/// Generate the texture coordinates of the faces that follow from a projection: the data is a
/// `MeshTextureData*` (qg/MeshTextureData.h).
inline constexpr const wchar_t* kMeshTexture = L"<MeshTexture>";
} // namespace QGxLogicalContextNames

/// A context whose name is fixed at construction.
class QGxNamedLogicalContext : public QGxLogicalContext {
public:
    explicit QGxNamedLogicalContext(WBxString16 name, void* data = nullptr, std::int32_t kind = 0)
        : m_name(std::move(name)), m_data(data), m_kind(kind) {}
    WBxString16 GetName() const override { return m_name; }
    void* GetData() const override { return m_data; }
    std::int32_t GetKind() const override { return m_kind; }

private:
    WBxString16 m_name;
    void* m_data = nullptr;
    std::int32_t m_kind = 0;
};
