// The stored form of rendering styles: the current version, the migration of versions 0 to 17, and the
// clone, with the style's row of the meta-type table.

#include "appearance/rendering/ColorMigrationHelper.h"
#include "appearance/rendering/RenderingStyle.h"
#include "bqge/Vector3d.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "qg/ValueMetas.h"
#include "wbx/Path.h"

// Version 18 is the layout listed in FWxRenderingStyleStored; lower numbers go through
// LoadMigrate. A new stored field means raising the number, extending that list, and giving
// LoadMigrate a default and a branch for version 18. The lambdas look the value types up when they
// are called, not while this list is built.
PKeMetaType* _InitMeta(const FWxRenderingStyle*) {
    return PKeMeta<FWxRenderingStyle>::InitPersistent<FWxMavrinStyleBase>(
        L"FWxRenderingStyle", 18, 0xF18, {1733941359u, 2016940498u, 3079929952u, 2968257035u}, GetLibraryGUID(),
        {[] { return _GetMeta(static_cast<const QGxMaterial*>(nullptr)); },
         [] { return _GetMeta(static_cast<const QGxColor*>(nullptr)); },
         [] { return _GetMeta(static_cast<const QGxColor*>(nullptr)); },
         [] { return _GetMeta(static_cast<const QGxColor*>(nullptr)); }});
}
PKeMetaType* _GetMeta(const FWxRenderingStyle*) { return _InitMeta(static_cast<const FWxRenderingStyle*>(nullptr)); }
PKeMetaType* FWxRenderingStyle::GetMeta() const { return _GetMeta(this); }

namespace {

std::uint16_t StoredVersion(PKeStream& s) {
    // Without a meta type the stream is read as version 0, the oldest layout.
    const PKeMetaType* mt = s.GetMetaContext()->GetMT();
    return mt ? mt->GetRevID() : 0;
}

/// A name whose path lives in the document's table is not stored: the index stands for it.
void ClearNameOfTableIndex(std::int32_t index, WBxString16& name) {
    // From 1 upwards the number is a position in the path table. Zero and negative numbers are
    // states that describe the name itself, so the name must stay.
    if (index >= 1 && !name.IsEmpty())
        name = WBxString16();
}

const WBxString16& SurfacesFolder() {
    // The string is made on first use and deliberately never deleted, so it stays valid for code
    // that runs while the process shuts down.
    static const WBxString16* const folder = new WBxString16(L"surfaces");
    return *folder;
}
const WBxString16& BumpMapsFolder() {
    static const WBxString16* const folder = new WBxString16(L"bumpmaps");
    return *folder;
}

WBxString16 FilePart(const WBxString16& path) {
    WBxString16 folder, file;
    WBx::SplitPath(path, folder, file);
    return file;
}

} // namespace

/// The fields of the current stored form, in their order; the four names are handed in, since a name
/// whose path is in the document's table is stored empty.
struct FWxRenderingStyleStored {
    // Saving and loading both run through this one list, which keeps the two orders equal. The
    // order of the arguments is the stream layout: inserting or moving one shifts everything
    // behind it.
    template <class Io>
    static void Fields(Io& io, FWxRenderingStyle& s, WBxString16& texture, WBxString16& reflection, WBxString16& bump,
                       WBxString16& cutout) {
        io(s.m_material, texture, s.m_textureMasked, s.m_textureMask, s.m_textureOpacity, s.m_textureScale,
           s.m_textureRotation, s.m_texturePathIndex, s.m_showBackFaces, reflection, s.m_reflectionPathIndex,
           s.m_refraction, bump, s.m_bumpPathIndex, s.m_bumpAmount, s.m_bumpScale, s.m_bumpRotation, s.m_categoryCopy,
           s.m_mavrinScale, s.m_mavrinRotation, cutout, s.m_cutoutPathIndex, s.m_cutoutScale, s.m_cutoutRotation,
           s.m_cutoutInverted, s.m_tintColor, s.m_genericDiffuse, s.m_genericDiffuseFade, s.m_genericGlossiness,
           s.m_genericIsMetal, s.m_genericReflectivity0, s.m_genericReflectivity90, s.m_genericTransparency,
           s.m_genericTranslucency, s.m_genericRefraction, s.m_genericSelfIllumLuminance, s.m_genericSelfIllumTemp);
    }
};

void FWxRenderingStyle::Save(PKeStream& stream) const {
    PKeSaveBase(this, stream);
    // Blanks the names in local copies, so saving does not alter the live style. A texture with
    // index 3 is written with an empty name and the 3; with index 0 its name is written in full.
    auto stored = [](std::int32_t index, const WBxString16& name) { return index >= 1 ? WBxString16() : name; };
    WBxString16 texture = stored(m_texturePathIndex, m_textureFile);
    WBxString16 reflection = stored(m_reflectionPathIndex, m_reflectionFile);
    WBxString16 bump = stored(m_bumpPathIndex, m_bumpFile);
    WBxString16 cutout = stored(m_cutoutPathIndex, m_cutoutFile);
    PKeFieldSaver io{stream};
    // The cast is needed because Fields takes a style it can modify, as the loader fills it
    // through the same list.
    FWxRenderingStyleStored::Fields(io, const_cast<FWxRenderingStyle&>(*this), texture, reflection, bump, cutout);
}

void FWxRenderingStyle::Load(PKeStream& stream) {
    PKeLoadBase(this, stream);
    // Sessions are not stored. Setting them to -1 drops whatever the object held from before the
    // load.
    m_textureSession = m_bumpSession = m_reflectionSession = m_cutoutSession = -1;
    PKeFieldLoader io{stream};
    FWxRenderingStyleStored::Fields(io, *this, m_textureFile, m_reflectionFile, m_bumpFile, m_cutoutFile);
    // Runs after the whole list has been read, because the index follows its name in the stream. A
    // stream that holds both a table index and a name ends up with the index alone.
    ClearNameOfTableIndex(m_texturePathIndex, m_textureFile);
    ClearNameOfTableIndex(m_reflectionPathIndex, m_reflectionFile);
    ClearNameOfTableIndex(m_bumpPathIndex, m_bumpFile);
    ClearNameOfTableIndex(m_cutoutPathIndex, m_cutoutFile);
}

void FWxRenderingStyle::LoadMigrate(PKeStream& s) {
    const std::uint16_t version = StoredVersion(s);

    // What older versions lack.
    m_reflectionFile = m_bumpFile = m_cutoutFile = WBxString16();
    // Defaults are set before anything is read, so the branches below need to touch just what
    // their version holds. Moving this block after the reads would overwrite loaded values.
    m_reflectionPathIndex = m_bumpPathIndex = m_cutoutPathIndex = 0;
    m_refraction = 1.0;
    m_bumpAmount = 1.0;
    m_bumpScale = 1.0;
    m_bumpRotation = 0.0;
    m_cutoutScale = 1.0;
    m_cutoutRotation = 0.0;
    m_cutoutInverted = false;
    m_categoryCopy = WBxString16();
    SetMavrinMaterialId(WBxString16());
    m_mavrinScale = 1.0f;
    m_mavrinRotation = 0.0f;
    m_textureSession = m_bumpSession = m_reflectionSession = m_cutoutSession = -1;
    m_tintColor = QGxColor::notAColor;
    m_genericDiffuse = QGxColor::notAColor;
    m_genericDiffuseFade = 1.0f;
    m_genericGlossiness = 0.0f;
    m_genericIsMetal = false;
    m_genericReflectivity0 = 0.0f;
    m_genericReflectivity90 = 1.0f;
    m_genericTransparency = 0.0f;
    m_genericTranslucency = 0.0f;
    m_genericRefraction = 1.0f;
    m_genericSelfIllumLuminance = 0.0f;
    m_genericSelfIllumTemp = 0.0f;

    PKeLoadBase(this, s);
    // Comes after the base load, so that these settings are not replaced by what the base part
    // brings in.
    if (version <= 14) {
        // Before materials were stored with the style: it has none of its own.
        SetFlags(kHidden);
        FWxMavrinStyleBase::SetMavrinAssetInstance(JPxMavrinAssetPtr(), true);
        SetMavrinAssetGUID(WBxGUID{});
        SetMavrinAssetData(WBxString16());
    }
    // Every version that arrives here is older than 18, so the mark is set without a test.
    SetFlagBits(kLegacyValuesBeforeR18, true);

    // The head every version begins with.
    PKeLoadMember(s, m_material);
    s.Read(m_textureFile);
    s.Read(m_textureMasked);
    PKeLoadMember(s, m_textureMask);
    s.Read(m_textureOpacity);
    s.Read(m_textureScale);
    s.Read(m_textureRotation);

    // Expects the name to have been read already: once the index turns out to be a table position,
    // the name is cleared.
    auto readIndex = [&s](std::int32_t& index, WBxString16& name) {
        s.Read(index);
        ClearNameOfTableIndex(index, name);
    };
    // The stretch shared by versions 10 and later. The two switches tell whether an index follows
    // the reflection and the bump name; version 10 has neither, later ones have both.
    auto readMiddle = [&](bool reflectionIndex, bool bumpIndex) {
        readIndex(m_texturePathIndex, m_textureFile);
        s.Read(m_showBackFaces);
        s.Read(m_reflectionFile);
        if (reflectionIndex)
            readIndex(m_reflectionPathIndex, m_reflectionFile);
        s.Read(m_refraction);
        s.Read(m_bumpFile);
        if (bumpIndex)
            readIndex(m_bumpPathIndex, m_bumpFile);
        s.Read(m_bumpAmount);
        s.Read(m_bumpScale);
        s.Read(m_bumpRotation);
        s.Read(m_categoryCopy);
    };

    switch (version) {
    case 0:
    case 1:
    case 2:
        // Version 1 alone has a vector here. It is read and thrown away to keep the stream
        // position right for whatever follows.
        if (version == 1) {
            BqGeVector3d dropped;
            PKeLoadData(dropped, s);
        }
        // These versions store no path state, so it is derived from the name: an empty one counts
        // as given, any other as a legacy full path.
        m_texturePathIndex = m_textureFile.IsEmpty() ? kPathAsGiven : kPathLegacyFull;
        break;
    case 3:
        s.Read(m_texturePathIndex);
        // State 0 with a backslash in the name is reduced to the bare file name: "old\\brick.jpg"
        // becomes "brick.jpg" and is then looked for in the texture folder.
        if (m_texturePathIndex == 0 && m_textureFile.Find(L'\\') != WBxString16::npos) {
            m_textureFile = m_textureFile.Mid(m_textureFile.ReverseFind(L'\\') + 1);
            m_texturePathIndex = kPathInTextureFolder;
        }
        // A negative state says how to find a file, which has no meaning without a name, so it
        // falls back to kPathAsGiven.
        if (m_texturePathIndex < 0 && m_textureFile.IsEmpty())
            m_texturePathIndex = kPathAsGiven;
        ClearNameOfTableIndex(m_texturePathIndex, m_textureFile);
        break;
    case 4:
    case 5: readIndex(m_texturePathIndex, m_textureFile); break;
    case 6:
    case 7:
    case 8:
        readIndex(m_texturePathIndex, m_textureFile);
        s.Read(m_showBackFaces);
        break;
    case 9: {
        readIndex(m_texturePathIndex, m_textureFile);
        s.Read(m_showBackFaces);
        // Version 9 has a number here that no member takes any more; it is read so that the
        // reflection name starts at the right place.
        double dropped = 0;
        s.Read(dropped);
        s.Read(m_reflectionFile);
        s.Read(m_refraction);
        s.Read(m_bumpFile);
        s.Read(m_bumpAmount);
        s.Read(m_bumpScale);
        s.Read(m_bumpRotation);
        break;
    }
    case 10:
        readMiddle(false, false);
        // Version 10 gives no states for these two, so both are cut down to their file names and
        // taken relative to the texture folder.
        m_reflectionPathIndex = kPathInTextureFolder;
        m_bumpPathIndex = kPathInTextureFolder;
        m_reflectionFile = FilePart(m_reflectionFile);
        m_bumpFile = FilePart(m_bumpFile);
        break;
    default: {
        // Handles versions 11 to 17, with the parts added along the way tested one by one in
        // stream order.
        readMiddle(true, true);
        WBxString16 materialId;
        if (version == 13 || version == 14) {
            s.Read(materialId);
            SetMavrinMaterialId(materialId);
        }
        // Version 13 has two doubles at this place that are not used, so scale and rotation keep
        // their defaults of 1 and 0. From version 14 on the members themselves are stored here.
        if (version == 13) {
            double dropped = 0;
            s.Read(dropped);
            s.Read(dropped);
        } else if (version >= 14) {
            s.Read(m_mavrinScale);
            s.Read(m_mavrinRotation);
        }
        if (version >= 16) {
            s.Read(m_cutoutFile);
            readIndex(m_cutoutPathIndex, m_cutoutFile);
            s.Read(m_cutoutScale);
            s.Read(m_cutoutRotation);
            s.Read(m_cutoutInverted);
        }
        break;
    }
    }

    // A migrated style's users count themselves again when they are restored.
    ResetUseCount();
    // Versions up to 5 do not store this flag, and it is not among the defaults at the top, so it
    // is settled here.
    if (version <= 5)
        m_showBackFaces = false;
    // Up to version 12 no material id is stored, so it is looked up by style name. This has to
    // wait until the name has been loaded.
    if (version <= 12)
        SetMavrinMaterialId(FWxColorMigrationHelper::Get().GetMavrinMaterialId(GetStyleName()));
    if (version <= 16) {
        // Older names lack the subfolder: "brick.jpg" becomes "surfaces\\brick.jpg", and a bump
        // file gets "bumpmaps" in the same way. Names that versions 3 and 10 cut down above pass
        // through here too. The reflection name is left as it is.
        if (m_texturePathIndex == kPathInTextureFolder && !m_textureFile.IsEmpty())
            m_textureFile = SurfacesFolder() + L"\\" + m_textureFile;
        if (m_bumpPathIndex == kPathInTextureFolder && !m_bumpFile.IsEmpty())
            m_bumpFile = BumpMapsFolder() + L"\\" + m_bumpFile;
    }
}

std::int32_t FWxRenderingStyle::ClonedPathState(const FWxRenderingStyle& clone, std::int32_t state,
                                                const WBxString16& absolute) const {
    // A table index is treated like an absolute path from here on, because the number has a
    // meaning only in the table of the source's own document.
    if (state < 1 && state != kPathAbsolute)
        return state; // relative to the texture folder, a library path, a legacy full path: the same anywhere
    // An absolute file: the clone holds an entry of its own document's table for it, or keeps it absolute
    // where no table applies.
    if (absolute.IsEmpty())
        return kPathAsGiven;
    if (clone.LivesOutsideDocuments())
        return kPathAbsolute;
    return clone.AddExternalizedPath(absolute);
}

WBxResult FWxRenderingStyle::Clone(FWxRenderingStyle* c, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, c, commander);
    c->m_material = m_material;
    c->m_textureMask = m_textureMask;
    c->m_textureMasked = m_textureMasked;
    c->m_textureOpacity = m_textureOpacity;
    c->m_textureScale = m_textureScale;
    c->m_textureRotation = m_textureRotation;
    for (ImageKind kind : {ImageKind::kTexture, ImageKind::kReflection, ImageKind::kBump, ImageKind::kCutout}) {
        const std::int32_t state = PathState(kind);
        WBxString16 path = StoredPath(kind);
        // An index is first resolved through this style's table. If the table yields nothing, the
        // stored name is used, and if that is empty too the clone ends with kPathAsGiven.
        if (state >= 1) {
            const WBxString16 fromTable = GetExternalizedPathAbsolute(state);
            if (!fromTable.IsEmpty())
                path = fromTable;
        }
        // For example, index 4 standing for "C:\\maps\\oak.jpg" may become index 2 in the clone's
        // document. The path is handed over already resolved, since the clone cannot read the
        // source's table.
        c->PathState(kind) = ClonedPathState(*c, state, path);
        // The clone keeps the full name even when it has an index; Save leaves it out of the
        // stream in that case.
        c->StoredPath(kind) = path;
        c->Session(kind) = -1;
    }
    // The remaining values are copied one by one, so a member added to
    // FWxRenderingStyleStored::Fields needs a line here as well, or clones would silently lose it.
    c->m_showBackFaces = m_showBackFaces;
    c->m_categoryCopy = m_categoryCopy;
    c->m_refraction = m_refraction;
    c->m_bumpAmount = m_bumpAmount;
    c->m_bumpScale = m_bumpScale;
    c->m_bumpRotation = m_bumpRotation;
    c->m_mavrinScale = m_mavrinScale;
    c->m_mavrinRotation = m_mavrinRotation;
    c->m_cutoutScale = m_cutoutScale;
    c->m_cutoutRotation = m_cutoutRotation;
    c->m_cutoutInverted = m_cutoutInverted;
    c->m_tintColor = m_tintColor;
    c->m_genericDiffuse = m_genericDiffuse;
    c->m_genericDiffuseFade = m_genericDiffuseFade;
    c->m_genericGlossiness = m_genericGlossiness;
    c->m_genericIsMetal = m_genericIsMetal;
    c->m_genericReflectivity0 = m_genericReflectivity0;
    c->m_genericReflectivity90 = m_genericReflectivity90;
    c->m_genericTransparency = m_genericTransparency;
    c->m_genericTranslucency = m_genericTranslucency;
    c->m_genericRefraction = m_genericRefraction;
    c->m_genericSelfIllumLuminance = m_genericSelfIllumLuminance;
    c->m_genericSelfIllumTemp = m_genericSelfIllumTemp;
    // This is the outcome of the base clone. The members above are copied even when it reports a
    // failure.
    return result;
}
