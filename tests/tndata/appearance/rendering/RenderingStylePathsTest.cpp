/*
 * Follows the image paths of a style through every way it can be copied or stored, and checks that
 * the getters still answer with the same full path. A path below the texture folder is stored
 * relative to it, another path in a document goes into the document's path table, and outside a
 * document it is kept whole. Since table entries belong to styles, the tests also check that
 * replacing a path, assigning over a style and deleting it give the entries back.
 */
#include "jp/StylesManager.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "tndata/appearance/rendering/RenderingStyleFixture.h"

#include <functional>

namespace {

using RenderingStylePaths = RenderingStyleTest;

// Where the style is created. Only kDocument has a path table.
enum class Home { kDocument, kTransient, kGlobal };

// Gives the four image paths of a style one common form, so that each step is checked for all of
// them with the same loop. The setters differ in their arguments, which the lambdas hide.
struct ImageSlot {
    const char* what;
    std::function<WBxString16(const FWxRenderingStyle&)> get;
    std::function<void(FWxRenderingStyle&, const WBxString16&)> set;
};

const std::vector<ImageSlot>& Slots() {
    static const std::vector<ImageSlot> slots{
        {"texture", [](const FWxRenderingStyle& s) { return s.GetTextureFileName(); },
         [](FWxRenderingStyle& s, const WBxString16& p) { s.SetTextureFileName(p, false); }},
        {"bump", [](const FWxRenderingStyle& s) { return s.GetBumpMapImageFile(); },
         [](FWxRenderingStyle& s, const WBxString16& p) { s.SetBumpMapImageFile(p, false); }},
        {"reflection", [](const FWxRenderingStyle& s) { return s.GetReflectionImageFilename(); },
         [](FWxRenderingStyle& s, const WBxString16& p) { s.SetReflectionImageFilename(p); }},
        {"cutout", [](const FWxRenderingStyle& s) { return s.GetCutoutImageFileName(); },
         [](FWxRenderingStyle& s, const WBxString16& p) { s.SetCutoutImageFileName(p, false); }},
    };
    return slots;
}

// Returns the first rendering style in the segment, or null if there is none. It is meant for
// segments that hold a single one.
FWxRenderingStyle* OnlyStyle(PKeSegment& segment) {
    for (PKeVMeta* object : segment.Objects())
        if (auto* style = dynamic_cast<FWxRenderingStyle*>(object))
            return style;
    return nullptr;
}

// Compares the resolved names and not the stored form, because the stored form rightly changes
// when a style moves between a document and transient memory.
void ExpectPaths(const FWxRenderingStyle* style, const WBxString16& path, const char* step) {
    ASSERT_NE(style, nullptr) << step;
    for (const ImageSlot& slot : Slots())
        EXPECT_EQ(slot.get(*style).ToUtf8(), path.ToUtf8()) << step << ", " << slot.what;
}

} // namespace

TEST_F(RenderingStylePaths, ResolvedNamesSurviveEveryCopyAndThePathTablesEndEmpty) {
    struct Case {
        const wchar_t* path;
        Home home;
    };
    // Covers a path below the texture folder, one outside it and an empty one, since each is
    // stored in a different way.
    const Case cases[] = {
        {L"C:\\Textures\\surfaces\\oak.png", Home::kDocument},
        {L"D:\\images\\wall.png", Home::kDocument},
        {L"", Home::kDocument},
        {L"C:\\Textures\\surfaces\\oak.png", Home::kTransient},
        {L"D:\\images\\wall.png", Home::kTransient},
        {L"D:\\images\\wall.png", Home::kGlobal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WBxString16(c.path).ToUtf8() + " home " + std::to_string(static_cast<int>(c.home)));
        const WBxString16 path = c.path;
        // One document for the original, one for assignment and one for the clone, so that a table
        // entry number carried over from another document would show up as a wrong or empty path.
        PKeDatabase source(L"source"), other(L"other"), third(L"third");
        PKeSegment* home = c.home == Home::kDocument    ? source.GetSegment()
                           : c.home == Home::kTransient ? PKe::TransientSegment(1)
                                                        : JPxGlobalStylesManager::GetInstance()->GetSegment();
        FWxRenderingStyle* style = FWxRenderingStyle::CreateStyle(home, L"Style", 1);
        for (const ImageSlot& slot : Slots())
            slot.set(*style, path);
        ExpectPaths(style, path, "set");
        // In a document the outside path has an entry number as its state, which is not fixed, and
        // an empty path has nothing to classify, so both are left out here.
        if (c.home != Home::kDocument && !path.IsEmpty()) {
            EXPECT_EQ(style->GetBumpPathState(), path.Find(L"Textures") != WBxString16::npos
                                                     ? FWxRenderingStyle::kPathInTextureFolder
                                                     : FWxRenderingStyle::kPathAbsolute);
        }

        // Assignment into another document's style, twice (the second replaces the first's entries).
        FWxRenderingStyle* assigned = FWxRenderingStyle::CreateStyle(other.GetSegment(), L"Assigned", 1);
        *assigned = *style;
        *assigned = *style;
        ExpectPaths(assigned, path, "assign");

        // Clones into another document, into the same segment and into transient memory.
        PKeCloneCommander intoThird(third.GetSegment());
        auto* cloneElsewhere = dynamic_cast<FWxRenderingStyle*>(intoThird.Run(style));
        ExpectPaths(cloneElsewhere, path, "clone into another document");
        // Without a target segment the clone is made beside the original, so in a document both
        // styles need entries of their own in the same table.
        PKeCloneCommander intoSame;
        auto* cloneHere = dynamic_cast<FWxRenderingStyle*>(intoSame.Run(style));
        ExpectPaths(cloneHere, path, "clone beside");
        PKeCloneCommander intoTransient(PKe::TransientSegment(1));
        // Starts from the clone in the third document, so a path held in that document's table has
        // to be turned back into a whole path.
        auto* cloneTransient = dynamic_cast<FWxRenderingStyle*>(intoTransient.Run(cloneElsewhere));
        ExpectPaths(cloneTransient, path, "clone into transient memory");

        // Save and load the document the assigned style lives in.
        std::vector<std::uint8_t> bytes;
        // The assigned style is the only one in this document, which is what lets OnlyStyle find
        // it after loading.
        ASSERT_TRUE(PKe::SaveDatabase(other, bytes).IsOk());
        WBxResult result;
        std::unique_ptr<PKeDatabase> loaded = PKe::LoadDatabase(bytes, &result);
        ASSERT_NE(loaded, nullptr) << result.Describe().ToUtf8();
        ExpectPaths(OnlyStyle(*loaded->GetSegment()), path, "load");

        // The XML form, read back as a new style.
        JPxXmlElement element(L"Style");
        // The returned version is the one the reading side needs, so the same 18 is passed to
        // CreateStyle.
        EXPECT_EQ(assigned->SaveAttributes(element), 18);
        auto* fromXml = dynamic_cast<FWxRenderingStyle*>(FWxRenderingStyle::CreateStyle(element, 18));
        ExpectPaths(fromXml, path, "xml");

        for (FWxRenderingStyle* s : {style, assigned, cloneElsewhere, cloneHere, cloneTransient, fromXml})
            delete s;
        delete OnlyStyle(*loaded->GetSegment());
        // Checked after all styles are gone: an entry left over means that one of the copies took
        // an entry without releasing it, or released another style's.
        for (const PKeDatabase* db : {&source, &other, &third, loaded.get()})
            EXPECT_TRUE(db->ExternalizedPaths().empty()) << WBxString16(db->GetName()).ToUtf8();
    }
}

TEST_F(RenderingStylePaths, SettingAPathReleasesTheEntryItReplaces) {
    PKeDatabase db(L"doc");
    FWxRenderingStyle* style = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"S", 1);
    style->SetTextureFileName(L"D:\\a.png", false);
    const std::int32_t first = style->GetTexturePathState();
    ASSERT_GE(first, 1);
    // An arbitrary mark that shows whether the setter did any work, since a real change of path
    // resets the id to -1.
    style->SetTextureSessionID(7);
    style->SetTextureFileName(L"D:\\a.png", false); // the name it answers already: nothing happens
    EXPECT_EQ(style->GetTextureSessionID(), 7);
    EXPECT_EQ(db.ExternalizedPaths().size(), 1u);
    style->SetTextureFileName(L"D:\\b.png", false);
    EXPECT_EQ(style->GetTextureSessionID(), -1);
    // The replaced entry no longer answers with its path, and the count stays at one because the
    // new path has taken its own entry.
    EXPECT_EQ(db.GetExternalizedPath(static_cast<std::uint32_t>(first)), L"");
    EXPECT_EQ(db.ExternalizedPaths().size(), 1u);
    // Below the texture folder only the relative part is stored, so the style gives up its last
    // table entry.
    style->SetTextureFileName(L"C:\\Textures\\x\\c.png", false);
    EXPECT_EQ(style->GetTexturePathState(), FWxRenderingStyle::kPathInTextureFolder);
    EXPECT_EQ(style->GetStoredTexturePath(), L"x\\c.png");
    EXPECT_TRUE(db.ExternalizedPaths().empty());
    delete style;
}

TEST_F(RenderingStylePaths, AssignmentFromAStyleWithoutTableEntriesReleasesItsOwn) {
    PKeDatabase db(L"doc");
    FWxRenderingStyle* target = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"T", 1);
    target->SetBumpMapImageFile(L"D:\\bump.png", false);
    ASSERT_EQ(db.ExternalizedPaths().size(), 1u);
    FWxRenderingStyle* source = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"S", 1);
    source->SetBumpMapImageFile(L"C:\\Textures\\b.png", false);
    *target = *source;
    // Assignment overwrites the path state that held the entry number, so the target's entry has
    // to be released before that, even though the source brings none.
    EXPECT_TRUE(db.ExternalizedPaths().empty());
    EXPECT_EQ(target->GetBumpMapImageFile(), L"C:\\Textures\\b.png");
    delete target;
    delete source;
}
