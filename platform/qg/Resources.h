#pragma once

#include <cstdint>
#include <memory>

class QGxImage;
class QGxDrawTarget;

/// Something the graphics library keeps on behalf of a stored object, released when no longer needed.
class QGxResource {
public:
    virtual ~QGxResource() = default;
    virtual bool IsEmpty() const = 0;
    virtual void Release() = 0;
};

/// A target's cache of the geometry of one item, uploaded once and kept between frames. Whoever changes
/// the geometry clears the render geometry. The resource owns what it holds.
class QGxGeometryResource : public QGxResource {
public:
    /// What a target keeps; targets derive their own.
    class RenderGeom {
    public:
        virtual ~RenderGeom() = default;
    };

    QGxGeometryResource() = default;
    RenderGeom* GetRenderGeom() const { return m_geom.get(); }
    /// Replaces (and deletes) the held geometry; null clears it.
    void SetRenderGeom(RenderGeom* geom) { m_geom.reset(geom); }
    bool IsEmpty() const override { return !m_geom; }
    void Release() override { m_geom.reset(); }

private:
    std::unique_ptr<RenderGeom> m_geom;
};

/// The ids of one drawn primitive range for the graphics system: 16 bytes.
struct QGxDisplayListMeshIds {
    std::int32_t m_itemId = 0;
    std::int32_t m_reserved1 = 0;
    std::int32_t m_reserved2 = 0;
    std::int32_t m_last = -1;
    friend bool operator==(const QGxDisplayListMeshIds&, const QGxDisplayListMeshIds&) = default;
};
static_assert(sizeof(QGxDisplayListMeshIds) == 16);

/// Fills a destination raster; image copies and conversions derive from it.
class QGxImageFilter {
public:
    virtual ~QGxImageFilter() = default;
    /// `pixels` holds `width` by `height` 32-bit RGBA pixels, rows from the top.
    virtual bool Filter(std::uint32_t* pixels, std::int32_t width, std::int32_t height) = 0;
};

/// Copies a source image row by row into the destination; rows or columns beyond the source stay as they
/// were.
class QGxCopyImageFilter : public QGxImageFilter {
public:
    explicit QGxCopyImageFilter(const QGxImage* source) : m_source(source) {}
    bool Filter(std::uint32_t* pixels, std::int32_t width, std::int32_t height) override;

private:
    const QGxImage* m_source = nullptr;
};

/// Runs a filter over an image's pixels; false for a shared or empty image.
bool QGxApplyImageFilter(QGxImage& image, QGxImageFilter& filter);

/// Renders a picture (an embedded object's) at a requested raster size.
class QGxImageProvider {
public:
    virtual ~QGxImageProvider() = default;
    /// Whether the provider keeps one raster whatever size is asked for.
    virtual bool HasFixedRaster() const { return false; }
    /// Whether the picture it would render is the one it rendered last (nothing changed since).
    virtual bool IsCurrent() const { return false; }
    virtual void SetSize(std::int32_t width, std::int32_t height) = 0;
    virtual void GetSize(std::int32_t& width, std::int32_t& height) const = 0;
    virtual void SetModelSize(double width, double height) = 0;
    /// The target the picture is drawn for (its device), not owned.
    virtual void SetDrawTarget(QGxDrawTarget* target) = 0;
    /// The picture at the requested size, owned by the provider; null when it cannot be made.
    virtual QGxImage* GetImage() = 0;
    /// Draws straight onto the target's device within the device rectangle; false when it cannot.
    virtual bool DrawToDevice(QGxDrawTarget* target, std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom) = 0;
};
