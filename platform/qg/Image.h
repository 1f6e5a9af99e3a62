#pragma once

#include "qg/Color.h"
#include "wbx/String16.h"

#include <cstdint>
#include <vector>

/// A raster of 8-bit R, G, B, A pixels, rows from the top. Images that a texture or marker style shares by
/// name are read-only to their users; all others are private and writable.
class QGxImage {
public:
    /// How texture coordinates outside 0 to 1 are treated.
    enum EAddressMode : std::int32_t { eWrap = 1, eMirror = 2, eClamp = 3, eBorder = 4, eMirrorOnce = 5 };

    QGxImage() = default;
    QGxImage(std::int32_t width, std::int32_t height);
    virtual ~QGxImage() = default;

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    /// Has pixels.
    bool IsUsable() const { return m_width > 0 && m_height > 0; }
    /// Changes the size; the old pixels are scaled into the new raster. False for a size that is not
    /// positive or too large, or for a shared image; the image is then unchanged.
    bool Resize(std::int32_t width, std::int32_t height);
    /// Replaces the pixels by those of an image file (a stored path with either separator); with `shared`
    /// the image becomes read-only. False, and the image unchanged, for a missing or damaged file.
    bool LoadFile(const WBxString16& file, bool shared);
    /// Changes the size and clears to transparent black, without scaling.
    bool SetSize(std::int32_t width, std::int32_t height);
    /// Grows the raster by `border` pixels on every side, filled with `color`; the old pixels are kept
    /// in the middle. False for a negative border, a shared image or a result too large.
    bool AddBorder(std::int32_t border, const QGxColor& color);

    /// Width * height * 4 bytes, rows from the top. Null for a shared image.
    std::uint8_t* GetPixels();
    const std::uint8_t* GetPixels() const { return m_pixels.data(); }
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t rgba);

    const WBxString16& GetName() const { return m_name; }
    void SetName(const WBxString16& name) { m_name = name; }
    bool IsShared() const { return m_shared; }
    void SetShared(bool shared) { m_shared = shared; }

    void GetAddressModes(std::int32_t& u, std::int32_t& v) const {
        u = m_addressU;
        v = m_addressV;
    }
    void SetAddressModes(std::int32_t u, std::int32_t v) {
        m_addressU = u;
        m_addressV = v;
        Touch();
    }
    /// Pixels of this colour are drawn transparent; `QGxColor::notAColor` for none.
    const QGxColor& GetTransparentColor() const { return m_transparent; }
    void SetTransparentColor(const QGxColor& color) {
        m_transparent = color;
        Touch();
    }
    /// The image's size in model units, where it has one.
    bool GetModelSize(double& width, double& height) const;
    void SetModelSize(double width, double height);
    bool GetUseLighting() const { return m_useLighting; }
    void SetUseLighting(bool on) { m_useLighting = on; }
    /// 0 nearest, 1 linear, 2 and 3 mipmapped.
    std::int32_t GetTextureFilter() const { return m_filter; }
    void SetTextureFilter(std::int32_t filter) {
        m_filter = filter;
        Touch();
    }
    /// Changes with every change of the pixels, the key colour, the address modes or the filter, so that
    /// targets holding a texture of the image know when to refresh it.
    /// Revisions are unique in the process: a new image at a freed one's address never takes its revision.
    std::uint32_t GetRevision() const { return m_revision; }
    void Touch() { m_revision = NextRevision(); }

    /// The largest side an image may have, and the most pixels (128 MiB of them): what a stored or read size
    /// can make an image allocate.
    static constexpr std::int32_t kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;
    /// Whether an image of this size may be made: both sides positive and at most `kMaxSide`, and at most
    /// `kMaxPixels` in all.
    static constexpr bool IsValidSize(std::int64_t width, std::int64_t height) {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
    }

private:
    static std::uint32_t NextRevision();

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    WBxString16 m_name;
    bool m_shared = false;
    std::int32_t m_addressU = eWrap;
    std::int32_t m_addressV = eWrap;
    QGxColor m_transparent = QGxColor::notAColor;
    bool m_hasModelSize = false;
    double m_modelWidth = 0.0;
    double m_modelHeight = 0.0;
    bool m_useLighting = false;
    std::int32_t m_filter = 1;
    std::uint32_t m_revision = NextRevision();
};
