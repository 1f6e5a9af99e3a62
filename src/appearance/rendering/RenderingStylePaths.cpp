// The image paths of rendering styles: path states, resolution, setting, the document's path table, and
// the images behind the paths.

#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/rendering/RenderingStyle.h"
#include "appearance/rendering/RenderingStyleAssets.h"
#include "appearance/styles/TextureStyleManager.h"
#include "graphics/DataUtil.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"
#include "jp/StylesManager.h"
#include "pke/Database.h"
#include "pke/Segment.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"
#include "wbx/Message.h"
#include "wbx/Path.h"

#include <functional>

namespace {

/// The built-in image of the texture style, shown while a file is missing.
constexpr int kResourceFacility = 75;
constexpr std::int32_t kMissingTextureImage = 11408;

// Empty when there are no display preferences. IsRelativeToDirectory then finds no match for the
// texture folder, and MakeAppTexturePath returns its argument with no folder in front.
WBxString16 TextureDir() {
    const TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    return prefs ? WBxString16(prefs->GetTextureDir()) : WBxString16();
}

bool EndsWithSeparator(const WBxString16& s) {
    const std::wstring& t = s.str();
    return !t.empty() && (t.back() == L'\\' || t.back() == L'/');
}

// Visits connected assets depth first, each one before its own connections. The starting asset
// itself is not visited, and an asset connected in two places is visited twice.
void WalkConnected(const JPxMavrinAssetPtr& asset, const std::function<void(const JPxMavrinAssetPtr&)>& visit) {
    if (!asset)
        return;
    for (std::size_t i = 0; i < asset->GetPropertyCount(); ++i)
        for (const JPxMavrinAssetPtr& connected : asset->GetProperty(i).connected)
            if (connected) {
                visit(connected);
                WalkConnected(connected, visit);
            }
}

} // namespace

// Gives a writable reference from a const method, because reading a path can also fill in or
// rewrite the stored string.
WBxString16& FWxRenderingStyle::StoredPath(ImageKind kind) const {
    switch (kind) {
    case ImageKind::kTexture: return m_textureFile;
    case ImageKind::kBump: return m_bumpFile;
    case ImageKind::kCutout: return m_cutoutFile;
    default: return m_reflectionFile;
    }
}

// A value of 1 or more is an index into the document's path table. The other values are codes that
// say how the stored string is to be read, so string and state must change together.
std::int32_t& FWxRenderingStyle::PathState(ImageKind kind) const {
    switch (kind) {
    case ImageKind::kTexture: return m_texturePathIndex;
    case ImageKind::kBump: return m_bumpPathIndex;
    case ImageKind::kCutout: return m_cutoutPathIndex;
    default: return m_reflectionPathIndex;
    }
}

// SetPath puts -1 here when the path changes; GetTextureImage takes a session of -1 as a request
// to load by name.
std::int32_t& FWxRenderingStyle::Session(ImageKind kind) const {
    switch (kind) {
    case ImageKind::kTexture: return m_textureSession;
    case ImageKind::kBump: return m_bumpSession;
    case ImageKind::kCutout: return m_cutoutSession;
    default: return m_reflectionSession;
    }
}

// ---- The document's path table ----

std::int32_t FWxRenderingStyle::AddExternalizedPath(const WBxString16& path) const {
    PKeDatabase* db = PKe::DatabaseOf(this);
    // Nothing is registered without a path or a database. The 0 returned then is below the first
    // valid index, 1.
    if (path.IsEmpty() || !db)
        return 0;
    return static_cast<std::int32_t>(db->AddExternalizedPath(path));
}

// Takes any path state: values below 1 name no table entry and are ignored, so SetPath can pass
// the state untested.
void FWxRenderingStyle::ForgetExternalizedPath(std::int32_t index) const {
    if (index < 1)
        return;
    if (PKeDatabase* db = PKe::DatabaseOf(this))
        db->ReleaseExternalizedPath(static_cast<std::uint32_t>(index));
}

WBxString16 FWxRenderingStyle::GetExternalizedPathAbsolute(std::int32_t index) const {
    const PKeDatabase* db = PKe::DatabaseOf(this);
    if (index < 1 || !db)
        return {};
    return db->GetExternalizedPath(static_cast<std::uint32_t>(index));
}

// True for a style in the transient segment, in the segment of the global styles, or without a
// database. SetPath then keeps the absolute path in the style itself.
bool FWxRenderingStyle::LivesOutsideDocuments() const {
    const PKeSegment* segment = PKe::SegmentOf(this);
    return segment == PKe::TransientSegment(1) || segment == JPxGlobalStylesManager::GetInstance()->GetSegment() ||
           !PKe::DatabaseOf(this);
}

// ---- Resolving ----

WBxString16 FWxRenderingStyle::ResolvePath(ImageKind kind) const {
    // The legacy values are refreshed before path and state are read. The state then decides how
    // the string becomes a full name. Although const, the method may write both: it fills an empty
    // path from the path table and turns an as-given state into the texture-folder state.
    RefreshLegacyValues();
    WBxString16& path = StoredPath(kind);
    std::int32_t& state = PathState(kind);
    if (state >= 1) {
        if (path.IsEmpty())
            path = GetExternalizedPathAbsolute(state);
        return path;
    }
    if (path.IsEmpty())
        return path;
    if (state == kPathMavrinLibrary) {
        WBxString16 resolved;
        // A library path that cannot be resolved is returned as stored, not as an empty string.
        return JPxMavrinUtil::ResolveMavrinFilePath(path, resolved) ? resolved : path;
    }
    if (state == kPathInTextureFolder)
        return MakeAppTexturePath(path);
    if (state == kPathAsGiven) {
        switch (kind) {
        case ImageKind::kTexture: {
            // Only the file name of an as-given texture path is kept: `C:\old\wood.png` becomes
            // `wood.png` in the texture folder. The new state is stored too, so the next read
            // takes the texture-folder branch above.
            WBxString16 folder, file;
            WBx::SplitPath(path, folder, file);
            path = file;
            state = kPathInTextureFolder;
            return MakeAppTexturePath(file);
        }
        case ImageKind::kBump:
        // Bump and cutout paths keep any folder part they have, unlike the texture path above.
        case ImageKind::kCutout: state = kPathInTextureFolder; return MakeAppTexturePath(path);
        default: return path;
        }
    }
    return path; // absolute, or a full path of an old document
}

// Works out a full name much as ResolvePath does, but leaves the style's path and state alone:
// neither the table's answer nor a converted as-given state is stored.
WBxString16 FWxRenderingStyle::FullFileName(ImageKind kind, const WBxString16& path, std::int32_t index) const {
    if (index >= 1)
        return path.IsEmpty() ? GetExternalizedPathAbsolute(index) : path;
    if (path.IsEmpty())
        return path;
    if (index == kPathMavrinLibrary) {
        WBxString16 resolved;
        return JPxMavrinUtil::ResolveMavrinFilePath(path, resolved) ? resolved : path;
    }
    if (index == kPathInTextureFolder)
        return MakeAppTexturePath(path);
    if (index == kPathAsGiven) {
        WBxString16 folder, file;
        switch (kind) {
        case ImageKind::kTexture:
        case ImageKind::kCutout: WBx::SplitPath(StoredPath(kind), folder, file); return MakeAppTexturePath(file);
        case ImageKind::kBump: return MakeAppTexturePath(path);
        default: return path;
        }
    }
    return path;
}

WBxString16 FWxRenderingStyle::GetTextureFileName() const { return ResolvePath(ImageKind::kTexture); }
WBxString16 FWxRenderingStyle::GetBumpMapImageFile() const { return ResolvePath(ImageKind::kBump); }
WBxString16 FWxRenderingStyle::GetCutoutImageFileName() const { return ResolvePath(ImageKind::kCutout); }
WBxString16 FWxRenderingStyle::GetReflectionImageFilename() const { return ResolvePath(ImageKind::kReflection); }

// ---- Setting ----

void FWxRenderingStyle::SetPath(ImageKind kind, const WBxString16& name, bool updateAsset) {
    // The comparison uses the resolved name, so setting the full name that a style already has
    // changes neither its stored name nor its asset. ResolvePath may also have converted an
    // as-given state, and the code below then works on the converted one.
    if (name == ResolvePath(kind))
        return;
    // The asset gets the name as passed in, not the shortened form that may be stored below. It is
    // written only for texture and bump paths.
    if (updateAsset && (kind == ImageKind::kTexture || kind == ImageKind::kBump))
        if (const JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true))
            FWxRenderingStyleAssets::WriteAssetValue(asset,
                                                     kind == ImageKind::kTexture ? JPxMavrinDefs::s_textureFileName
                                                                                 : JPxMavrinDefs::s_bumpMapImageFile,
                                                     name, true);
    WBxString16& path = StoredPath(kind);
    std::int32_t& state = PathState(kind);
    if (name != path) {
        Session(kind) = -1;
        // The old index must be released while the state still holds it. Afterwards the state must
        // not stay at 1 or more, or it would name a released entry.
        ForgetExternalizedPath(state);
        if (state >= 1)
            state = kPathAsGiven;
    }
    WBxString16 relative;
    // A file under the texture folder is stored relative to it and takes no path table entry. With
    // the folder `D:\tex`, `D:\tex\surfaces\wood.png` is kept as `surfaces\wood.png`, and
    // ResolvePath puts the folder back.
    if (IsRelativeToDirectory(eAppTexturePath, name, relative)) {
        state = kPathInTextureFolder;
        path = relative;
        return;
    }
    path = name;
    if (name.IsEmpty())
        state = kPathAsGiven;
    else if (LivesOutsideDocuments())
        state = kPathAbsolute; // no path table applies, and a plain state would drop the folder
    else
        state = AddExternalizedPath(name);
}

void FWxRenderingStyle::SetTextureFileName(const WBxString16& name, bool updateAsset) {
    SetPath(ImageKind::kTexture, name, updateAsset);
}
void FWxRenderingStyle::SetBumpMapImageFile(const WBxString16& name, bool updateAsset) {
    SetPath(ImageKind::kBump, name, updateAsset);
}
void FWxRenderingStyle::SetCutoutImageFileName(const WBxString16& name, bool updateAsset) {
    SetPath(ImageKind::kCutout, name, updateAsset);
}
void FWxRenderingStyle::SetReflectionImageFilename(const WBxString16& name) {
    SetPath(ImageKind::kReflection, name, false);
}

// ---- Relative paths ----

bool FWxRenderingStyle::IsRelativeToDirectory(EXmlFileTexturePaths kind, const WBxString16& path,
                                              WBxString16& relative) {
    WBxString16 base;
    switch (kind) {
    case eAppTexturePath: base = TextureDir(); break;
    case eContentCenterPath: base = WBx::GetContentCenterFolder(1); break;
    case eStylesPath: base = WBx::GetStylesFolder(1); break;
    default: return false;
    }
    WBxString16 folder, file, folderRelative;
    // `relative` is written only after all checks have passed, so it keeps its old value on
    // failure. A bare file name has no folder and never matches.
    if (base.IsEmpty() || !WBx::SplitPath(path, folder, file) || folder.IsEmpty())
        return false;
    if (!WBx::GetRelativePathTo(folder, base, folderRelative))
        return false;
    relative = folderRelative;
    // An empty folder part gets no separator, so the result is the bare file name and not one with
    // a leading backslash.
    if (!relative.IsEmpty() && !EndsWithSeparator(relative))
        relative = relative + L"\\";
    relative = relative + file;
    return true;
}

WBxString16 FWxRenderingStyle::MakeAbsoluteAppPathRelative(const WBxString16& path) {
    WBxString16 relative;
    return IsRelativeToDirectory(eAppTexturePath, path, relative) ? relative : path;
}

void FWxRenderingStyle::MakeTexturePathsRelative(const JPxMavrinAssetPtr& asset) {
    WalkConnected(asset, [](const JPxMavrinAssetPtr& connected) {
        WBxString16 url;
        if (JPxMavrinUtil::GetTextureUrlPropertyValue(connected, url) && !url.IsEmpty()) {
            // The path comes back unchanged when it is not below the texture folder, and the
            // comparison then spares the asset a write.
            const WBxString16 relative = MakeAbsoluteAppPathRelative(url);
            if (relative != url)
                JPxMavrinUtil::SetPropertyValue(connected, L"unifiedbitmap_Bitmap", relative);
        }
    });
}

// Joins the strings without looking for a drive or folder in `path`, so it is meant for names
// relative to the texture folder.
WBxString16 FWxRenderingStyle::MakeAppTexturePath(const WBxString16& path) {
    WBxString16 folder = TextureDir();
    if (!folder.IsEmpty() && !EndsWithSeparator(folder))
        folder = folder + L"\\";
    return folder + path;
}

void FWxRenderingStyle::GetAppSurfaceTextureDir(WBxString16& folder) { folder = TextureDir() + L"\\surfaces"; }

bool FWxRenderingStyle::IsCutoutTextureImage(const WBxString16& name) {
    return !name.IsEmpty() && QGxTextureStyle::HasChromaKey(name);
}

// ---- Images ----

QGxTextureStyle* FWxRenderingStyle::GetStyleTextures(bool create) {
    // The images live in one texture style in the scene's table, shared by all callers. Without a
    // scene manager or table the result is null, even with `create`.
    TNxSceneManager* scene = TNxDataUtil::GetSceneManager();
    TNxTextureStyleManager* table = scene ? scene->GetTextureStyleMgr() : nullptr;
    QGxTextureStyle* style = table ? table->GetStyle(kTextureStyleId) : nullptr;
    if (style || !create || !table)
        return style;
    // Only the call that adds the style configures it and gives it the image for missing files.
    if (table->AddStyle(kTextureStyleId) == TNxTextureStyleManager::eAdded) {
        style = table->GetStyle(kTextureStyleId);
        if (style) {
            style->Configure(3, 1, 0, 0);
            style->AddResourceImage(WBx::GetFacilityHInst(kResourceFacility), kMissingTextureImage);
        }
    }
    return table->GetStyle(kTextureStyleId);
}

QGxImage* FWxRenderingStyle::GetTextureImage(const WBxString16& name, std::int32_t& session) {
    // `session` is the caller's memory of the image: -1 asks for a load by name, 0 is set for an
    // empty name, and 1 or more is an image number. While it is not -1, the name is ignored.
    QGxTextureStyle* style = GetStyleTextures(false);
    // A remembered number is of no use once the texture style is gone or no longer has that image.
    // Going back to -1 makes the code below load the file again.
    if (session >= 1 && (!style || !style->HasImage(session)))
        session = -1;
    if (session != -1)
        return style ? style->GetImage(session) : nullptr;
    if (name.IsEmpty()) {
        session = 0;
        return nullptr;
    }
    style = GetStyleTextures(true);
    if (!style)
        return nullptr;
    // A failed load leaves -1 in `session`, so the next call tries the file again.
    session = style->LoadImage(name, true, 0);
    if (session == -1)
        return nullptr;
    return style->GetImage(session);
}

bool FWxRenderingStyle::GetTextureAverageColor(QGxColor& color) const {
    RefreshLegacyValues();
    // The first path that is not empty is used, in the order texture, bump, reflection. If its
    // image cannot be loaded, the method fails and does not go on to the next path.
    WBxString16 file = FullFileName(ImageKind::kTexture, m_textureFile, m_texturePathIndex);
    if (file.IsEmpty())
        file = FullFileName(ImageKind::kBump, m_bumpFile, m_bumpPathIndex);
    if (file.IsEmpty())
        file = FullFileName(ImageKind::kReflection, m_reflectionFile, m_reflectionPathIndex);
    if (file.IsEmpty())
        return false;
    std::int32_t session = -1;
    const QGxImage* image = GetTextureImage(file, session);
    // Requiring a width and height of at least 1 also keeps `count` from being zero in the
    // divisions below.
    if (!image || !image->GetPixels() || image->GetWidth() < 1 || image->GetHeight() < 1)
        return false;
    const std::uint64_t count = std::uint64_t(image->GetWidth()) * std::uint64_t(image->GetHeight());
    // Pixels are read as four bytes each with no padding between rows; the fourth byte is skipped.
    const std::uint8_t* pixels = image->GetPixels();
    std::uint64_t sums[3] = {0, 0, 0}; // 64 bits: a large image overflows 32
    for (std::uint64_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            sums[c] += pixels[4 * i + c];
    // Each channel's mean as a whole byte value, then as a fraction.
    std::uint64_t mean[3] = {sums[0] / count, sums[1] / count, sums[2] / count};
    // The whole-number division drops the fraction: two pixels with 100 and 101 in a channel give
    // 201 / 2 = 100, and so 100 / 255, about 0.392.
    color = QGxColor(static_cast<float>(mean[0]) / 255.0f, static_cast<float>(mean[1]) / 255.0f,
                     static_cast<float>(mean[2]) / 255.0f, 1.0f);
    return true;
}

WBxString16 FWxRenderingStyle::GetThumbnailPath() const {
    // A path once found is kept in the style. An empty result is not final, as the next call
    // searches again.
    if (!m_thumbnailPath.IsEmpty())
        return m_thumbnailPath;
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    if (!manager)
        return {};
    // Without a valid instance, a global asset's path can come from the library's own record. If
    // that finds nothing, an asset instance is requested and the manager derives the path from it.
    if (!IsMavrinInstanceValid() && !GetMavrinAssetGUID().IsNull()) {
        const JPxMavrinLib* lib = manager->GetLib(GetMavrinLibraryId());
        if (lib && lib->IsGlobalAsset(GetMavrinMaterialId(), GetMavrinAssetGUID()))
            if (const JPxMavrinLib::AssetInfo* info = lib->GetAssetInfo(GetMavrinMaterialId(), GetMavrinAssetGUID())) {
                m_thumbnailPath = info->thumbnailPath;
                return m_thumbnailPath;
            }
    }
    if (const JPxMavrinAssetPtr asset = GetMavrinAssetInstance(true))
        m_thumbnailPath = manager->GetThumbnailPath(asset);
    return m_thumbnailPath;
}
