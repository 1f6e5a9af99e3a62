/*
 * Keeps numbered image sets and the sources that hand out styles by handle, and reads image files
 * for both the sets and `QGxImage::LoadFile`. Every image enters a set through `Insert`, which
 * gives the id and the starting address modes. A second list of plain pointers mirrors the owning
 * entries, so both must change together. Marker styles keep the colour and hot spot apart from the
 * images, joined by id.
 */
#include "qg/ImageStyle.h"

#include "qg/BuiltInImages.h"
#include "qg/Image.h"
#include "win/Gdi.h"
#include "win/Path.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>

namespace {
std::unique_ptr<QGxImage> ReadImageFile(const WBxString16& file) {
    if (file.IsEmpty())
        return nullptr;
    const std::string path = WinNativePath(std::wstring_view(file.c_str(), file.GetLength()));
    int w = 0, h = 0, channels = 0;
    // The header's size is judged before the pixels are decoded into memory of that size.
    if (!stbi_info(path.c_str(), &w, &h, &channels) || !QGxImage::IsValidSize(w, h))
        return nullptr;
    // The 4 asks for four channels whatever the file holds, which matches the raster's layout.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data)
        return nullptr;
    std::unique_ptr<QGxImage> image;
    // Decoding opens the file a second time, so the size it reports is checked again before the
    // copy.
    if (QGxImage::IsValidSize(w, h)) {
        image = std::make_unique<QGxImage>(w, h);
        std::memcpy(image->GetPixels(), data, static_cast<std::size_t>(w) * h * 4);
    }
    stbi_image_free(data);
    return image;
}
} // namespace

QGxImageStyle::~QGxImageStyle() = default;

std::int32_t QGxImageStyle::Insert(std::unique_ptr<QGxImage> image, bool builtIn) {
    if (!image)
        return -1;
    // Built-in images may take id 0, others start at 1. Two built-in images get 0 and 1, and a
    // file then gets 2; a file added first gets 1, and a built-in image after it 2.
    const std::int32_t id = builtIn ? m_nextId : std::max(m_nextId, 1);
    m_nextId = id + 1;
    // This replaces modes the image had before it was added. A configured mode of 0 or less means
    // wrap.
    image->SetAddressModes(m_mode > 0 ? m_mode : QGxImage::eWrap, m_mode > 0 ? m_mode : QGxImage::eWrap);
    m_images.push_back(image.get());
    m_entries.push_back({id, std::move(image), 0});
    return id;
}

const QGxImageStyle::Entry* QGxImageStyle::Find(std::int32_t id) const {
    for (const Entry& e : m_entries)
        if (e.m_id == id)
            return &e;
    return nullptr;
}

std::int32_t QGxImageStyle::AddResourceImage(HINSTANCE, std::int32_t resourceId) {
    std::unique_ptr<QGxImage> image = QGxMakeBuiltInImage(resourceId);
    if (!image)
        return -1;
    image->SetName(L"#" + WBxString16(std::to_wstring(resourceId)));
    return Insert(std::move(image), true);
}

// Ownership passes at the call, so the caller must not delete the image afterwards.
std::int32_t QGxImageStyle::AddImage(QGxImage* image) { return AddImage(std::unique_ptr<QGxImage>(image)); }

std::int32_t QGxImageStyle::AddImage(std::unique_ptr<QGxImage> image) { return Insert(std::move(image), false); }

bool QGxImage::LoadFile(const WBxString16& file, bool shared) {
    if (m_shared)
        return false;
    // Decoding into a separate image first leaves this one untouched if the file cannot be read.
    std::unique_ptr<QGxImage> loaded = ReadImageFile(file);
    if (!loaded || !SetSize(loaded->GetWidth(), loaded->GetHeight()))
        return false;
    std::copy(loaded->m_pixels.begin(), loaded->m_pixels.end(), m_pixels.begin());
    m_name = file;
    // Set only after `SetSize`, which refuses a shared image. From here on, another `LoadFile` is
    // refused too.
    m_shared = shared;
    Touch();
    return true;
}

std::int32_t QGxImageStyle::LoadImage(const WBxString16& file, bool share, std::int32_t flags) {
    if (share) {
        // The match is by stored name, among shared images only. A match keeps its existing flags,
        // and `flags` is ignored.
        for (const Entry& e : m_entries)
            if (e.m_image->IsShared() && e.m_image->GetName() == file)
                return e.m_id;
    }
    std::unique_ptr<QGxImage> image = ReadImageFile(file);
    if (!image)
        return -1;
    image->SetName(file);
    image->SetShared(share);
    const std::int32_t id = Insert(std::move(image), false);
    SetFlags(id, flags);
    return id;
}

// With `destroy` false the caller must already hold the pointer from `GetImage`, since only a bool
// comes back.
bool QGxImageStyle::RemoveImage(std::int32_t id, bool destroy) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.m_id == id; });
    if (it == m_entries.end())
        return false;
    // The plain pointer goes first, while the entry still holds the address to look for.
    std::erase(m_images, it->m_image.get());
    if (!destroy)
        (void)it->m_image.release(); // the caller keeps the image
    m_entries.erase(it);
    return true;
}

QGxImage* QGxImageStyle::GetImage(std::int32_t id) const {
    const Entry* e = Find(id);
    return e ? e->m_image.get() : nullptr;
}

// The next id and the configured mode are kept.
void QGxImageStyle::Reset() {
    m_entries.clear();
    m_images.clear();
}

// The mode is applied by `Insert`, so images already in the set keep theirs.
void QGxImageStyle::Configure(std::int32_t mode, std::int32_t a, std::int32_t b, std::int32_t c) {
    m_mode = mode;
    m_config[0] = a;
    m_config[1] = b;
    m_config[2] = c;
}

// This works on shared images too: being shared protects the pixels, not the address modes.
bool QGxImageStyle::SetAddressModes(std::int32_t id, std::int32_t u, std::int32_t v) {
    QGxImage* image = GetImage(id);
    if (!image)
        return false;
    image->SetAddressModes(u, v);
    return true;
}

bool QGxImageStyle::SetFlags(std::int32_t id, std::int32_t flags) {
    for (Entry& e : m_entries) {
        if (e.m_id != id)
            continue;
        e.m_flags = flags;
        return true;
    }
    return false;
}

// 0 also stands for an unknown id; `HasImage` tells the two apart.
std::int32_t QGxImageStyle::GetFlags(std::int32_t id) const {
    const Entry* e = Find(id);
    return e ? e->m_flags : 0;
}

bool QGxTextureStyle::HasChromaKey(const WBxString16& fileName) {
    if (fileName.IsEmpty())
        return false;
    const std::string path = WinNativePath(std::wstring_view(fileName.c_str(), fileName.GetLength()));
    int w = 0, h = 0, channels = 0;
    if (!stbi_info(path.c_str(), &w, &h, &channels))
        return false;
    // Two channels are grey with alpha, four are colour with alpha. Only the header is read, so a
    // fully opaque alpha channel counts as well.
    return channels == 2 || channels == 4;
}

std::uint64_t QGxMarkerSource::MakeStyle(std::int64_t) {
    m_styles.push_back(std::make_unique<QGxMarkerStyle>());
    // The handle is the index plus 1: the first style has index 0 and handle 1.
    return m_styles.size();
}

QGxMarkerStyle* QGxMarkerSource::GetStyle(std::uint64_t handle) const {
    // Handle 0 must be refused before the subtraction, which would wrap around.
    return handle >= 1 && handle <= m_styles.size() ? m_styles[handle - 1].get() : nullptr;
}

void QGxMarkerSource::ReleaseStyle(std::uint64_t handle) {
    if (handle >= 1 && handle <= m_styles.size())
        m_styles[handle - 1].reset();
}

// Handles work as in the marker source, but styles stay until the source is destroyed.
std::uint32_t QGxTextureSource::MakeStyle(std::int32_t) {
    m_styles.push_back(std::make_unique<QGxTextureStyle>());
    return static_cast<std::uint32_t>(m_styles.size());
}

QGxTextureStyle* QGxTextureSource::GetStyle(std::uint32_t handle) const {
    return handle >= 1 && handle <= m_styles.size() ? m_styles[handle - 1].get() : nullptr;
}

// The values stay in force for every following `AddBitmap` until they are set again.
void QGxMarkerStyle::SetNextImageColorAndHotSpot(const QGxColor& color, std::int32_t x, std::int32_t y) {
    m_next.m_color = color;
    m_next.m_x = x;
    m_next.m_y = y;
}

std::int32_t QGxMarkerStyle::AddBitmap(HBITMAP bitmap) {
    BITMAP info;
    // The pixels can be read directly only where the bitmap exposes its memory, as a DIB section
    // does; a device-dependent bitmap has null bits.
    if (!bitmap || GetObjectW(bitmap, static_cast<int>(sizeof info), &info) == 0 || !info.bmBits)
        return -1;
    const std::int32_t bytesPerPixel = info.bmBitsPixel / 8;
    // A row must hold all its pixels, or the loops would read past it: 10 pixels of 24 bits need
    // 30 bytes, and a stride of 32 passes.
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !QGxImage::IsValidSize(info.bmWidth, info.bmHeight) ||
        info.bmWidthBytes < info.bmWidth * bytesPerPixel)
        return -1;
    auto image = std::make_unique<QGxImage>(info.bmWidth, info.bmHeight);
    const auto* rows = static_cast<const std::uint8_t*>(info.bmBits);
    // Stepping by the stride skips the padding at the end of each row.
    const auto row = [&](std::int32_t y) { return rows + static_cast<std::ptrdiff_t>(y) * info.bmWidthBytes; };
    // A 32-bit bitmap whose alpha bytes are all 0 carries no alpha: it is opaque.
    bool hasAlpha = false;
    // The scan stops at the first alpha byte that is not 0, and a 24-bit bitmap skips it.
    for (std::int32_t y = 0; bytesPerPixel == 4 && !hasAlpha && y < info.bmHeight; ++y)
        for (std::int32_t x = 0; x < info.bmWidth && !hasAlpha; ++x)
            hasAlpha = row(y)[x * 4 + 3] != 0;
    for (std::int32_t y = 0; y < info.bmHeight; ++y) {
        const std::uint8_t* p = row(y);
        for (std::int32_t x = 0; x < info.bmWidth; ++x, p += bytesPerPixel) {
            const std::uint32_t alpha = hasAlpha ? p[3] : 0xFFu;
            // Blue comes first in the bitmap, but red is the low byte of the pixel value: bytes
            // 0x10, 0x20, 0x30 without alpha give 0xFF102030.
            image->SetPixel(x, y,
                            std::uint32_t{p[2]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]} << 16 | alpha << 24);
        }
    }
    const std::int32_t id = AddImage(std::move(image));
    if (id >= 0) {
        Marker marker = m_next;
        marker.m_id = id;
        m_markers.push_back(marker);
    }
    return id;
}

bool QGxMarkerStyle::GetImageColorAndHotSpot(std::int32_t id, QGxColor& color, std::int32_t& x, std::int32_t& y) const {
    // Removing an image leaves its marker record behind, so the image itself must be checked
    // first. The outputs are untouched when the result is false.
    if (!HasImage(id))
        return false;
    for (const Marker& m : m_markers)
        if (m.m_id == id) {
            color = m.m_color;
            x = m.m_x;
            y = m.m_y;
            return true;
        }
    return false;
}
