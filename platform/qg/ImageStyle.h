#pragma once

#include "qg/Color.h"
#include "wbx/String16.h"
#include "win/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class QGxImage;

/// A numbered set of images: what marker and texture styles share. Built-in images are numbered from 0 in
/// the order loaded; images added or loaded from files later get ids of 1 and more (0 means "no image" to
/// a rendering style). Ids are never reused. The style owns its images.
class QGxImageStyle {
public:
    QGxImageStyle() = default;
    virtual ~QGxImageStyle();
    QGxImageStyle(const QGxImageStyle&) = delete;
    QGxImageStyle& operator=(const QGxImageStyle&) = delete;

    /// One of the library's own images by resource id (the module is where a host keeps its resources; the
    /// library's images need none). -1 for an unknown id.
    std::int32_t AddResourceImage(HINSTANCE module, std::int32_t resourceId);
    /// Takes over `image`; -1 for null.
    std::int32_t AddImage(QGxImage* image);
    std::int32_t AddImage(std::unique_ptr<QGxImage> image);
    /// Loads an image file (PNG, JPEG, BMP, TGA, GIF; a stored path with either separator). With `share`,
    /// a file already loaded shared gives the same image, which is then read-only; otherwise the image is
    /// a private, writable copy. -1 for a missing or damaged file.
    std::int32_t LoadImage(const WBxString16& file, bool share, std::int32_t flags = 0);
    /// Removes an image; with `destroy` it is deleted, otherwise the caller takes it over. False for an
    /// unknown id.
    bool RemoveImage(std::int32_t id, bool destroy);
    QGxImage* GetImage(std::int32_t id) const;
    bool HasImage(std::int32_t id) const { return GetImage(id) != nullptr; }
    std::int32_t GetImageCount() const { return static_cast<std::int32_t>(m_images.size()); }
    /// Removes every image; later ids still do not repeat earlier ones.
    void Reset();

    /// Settings that new textures of the style start from.
    void Configure(std::int32_t mode, std::int32_t a, std::int32_t b, std::int32_t c);
    /// Texture address modes (`QGxImage::EAddressMode`) of one image; false for an unknown id.
    bool SetAddressModes(std::int32_t id, std::int32_t u, std::int32_t v);
    /// Both address modes at once.
    bool SetMode(std::int32_t id, std::int32_t mode) { return SetAddressModes(id, mode, mode); }
    bool SetFlags(std::int32_t id, std::int32_t flags);
    std::int32_t GetFlags(std::int32_t id) const;

private:
    struct Entry {
        std::int32_t m_id = 0;
        std::unique_ptr<QGxImage> m_image;
        std::int32_t m_flags = 0;
    };
    std::int32_t Insert(std::unique_ptr<QGxImage> image, bool builtIn);
    const Entry* Find(std::int32_t id) const;

    std::vector<Entry> m_entries;
    std::vector<QGxImage*> m_images;
    std::int32_t m_nextId = 0;
    std::int32_t m_mode = 0;
    std::int32_t m_config[3] = {0, 0, 0};
};

/// The images of the markers drawn by `QGxDrawTarget::DrawMarker2D`: the symbol is the image id. Images
/// made from bitmaps also carry a colour and a hot spot.
class QGxMarkerStyle : public QGxImageStyle {
public:
    /// The colour and hot spot (pixels from the top left) that the next `AddBitmap` gives its image.
    void SetNextImageColorAndHotSpot(const QGxColor& color, std::int32_t x, std::int32_t y);
    /// A copy of the pixels of a 24- or 32-bit bitmap (blue, green, red[, alpha]; rows from the top) as a
    /// new image with the colour and hot spot set last; -1 for a bitmap it cannot read.
    std::int32_t AddBitmap(HBITMAP bitmap);
    /// False for an image that did not come from `AddBitmap`.
    bool GetImageColorAndHotSpot(std::int32_t id, QGxColor& color, std::int32_t& x, std::int32_t& y) const;

private:
    struct Marker {
        std::int32_t m_id = 0;
        QGxColor m_color;
        std::int32_t m_x = 0;
        std::int32_t m_y = 0;
    };
    Marker m_next;
    std::vector<Marker> m_markers;
};

/// The images that texture attributes bind.
class QGxTextureStyle : public QGxImageStyle {
public:
    /// Whether the texture file carries transparency (an alpha channel) that cuts the surface away.
    static bool HasChromaKey(const WBxString16& fileName);
    /// Whether textures can use the border address mode.
    static bool SupportsBorderAddressing() { return true; }
};

/// Makes marker styles for keys and hands them out by handle; owns them.
class QGxMarkerSource {
public:
    /// The handle of a new style (never 0).
    std::uint64_t MakeStyle(std::int64_t key);
    QGxMarkerStyle* GetStyle(std::uint64_t handle) const;
    /// Deletes the style of a handle; the handle then names no style and is not given out again.
    void ReleaseStyle(std::uint64_t handle);

private:
    std::vector<std::unique_ptr<QGxMarkerStyle>> m_styles;
};

/// Makes texture styles for ids and hands them out by handle; owns them.
class QGxTextureSource {
public:
    std::uint32_t MakeStyle(std::int32_t id);
    QGxTextureStyle* GetStyle(std::uint32_t handle) const;

private:
    std::vector<std::unique_ptr<QGxTextureStyle>> m_styles;
};
