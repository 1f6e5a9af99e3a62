/*
 * Checks that a text style table survives both ways of copying it: saving a database to bytes and
 * loading them again, and running a clone commander over the table. Each test fills a table
 * through AddStyle, makes the copy, then compares ids and templates by position with the source
 * table, which stays alive for the comparison. The load test also compares each binding with what
 * the current font manager gives.
 */
#include "appearance/styles/TextStyleManager.h"
#include "graphics/DataUtil.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "qg/FontManager.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/graphics/GraphicsTest.h"

namespace {

using StylePersistence = GraphicsTest;

// The spacing is the same for every style, so the load test can expect 1.5 from whichever one it
// looks up.
QGxTextStyleTemplate Template(float height, const wchar_t* face) {
    QGxTextStyleTemplate style;
    style.SetHeight(height);
    style.SetFaceName(face);
    style.SetSpacing(1.5f);
    return style;
}

TEST_F(StylePersistence, TextStyleTableRoundTripsAndRebinds) {
    ASSERT_NE(PKeMeta<TNxTextStyleManager>::Get(), nullptr) << "registered when the library starts";
    TNxDataUtil::GetSceneManager();
    PKeDatabase db(L"styles");
    auto* table = new (PKeMeta<TNxTextStyleManager>::Get(), db.GetSegment()) TNxTextStyleManager();
    table->AddStyle(4, Template(1.0f, L"A"));
    table->AddStyle(2, Template(2.0f, L"B"));
    table->AddStyle(9, Template(3.0f, L"C"));
    new (PKeMeta<TNxTextStyleManager>::Get(), db.GetSegment()) TNxTextStyleManager(); // empty

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(db, bytes).IsOk());
    WBxResult result;
    auto loaded = PKe::LoadDatabase(bytes, &result);
    ASSERT_NE(loaded, nullptr) << result.Describe().ToUtf8();
    std::vector<TNxTextStyleManager*> tables = ObjectsOf<TNxTextStyleManager>(*loaded->GetSegment());
    ASSERT_EQ(tables.size(), 2u);
    // The order of the loaded objects is not relied on: the table that has entries is taken as the
    // full one, wherever it stands.
    TNxTextStyleManager* full = tables[0]->GetEntries().empty() ? tables[1] : tables[0];
    TNxTextStyleManager* empty = full == tables[0] ? tables[1] : tables[0];
    EXPECT_TRUE(empty->GetEntries().empty());
    ASSERT_EQ(full->GetEntries().size(), 3u);
    QGxFontManager* fonts = TNxDataUtil::GetSceneManager()->GetFontManager();
    // The ids are in the order they were added, not sorted, so entries must keep their insertion
    // order.
    const std::int32_t ids[] = {4, 2, 9};
    for (std::size_t i = 0; i < 3; ++i) {
        const TNxTextStyleMapItem& entry = full->GetEntries()[i];
        EXPECT_EQ(entry.m_id, ids[i]);
        EXPECT_EQ(entry.m_template, table->GetEntries()[i].m_template);
        EXPECT_EQ(entry.m_binding, fonts->Bind(entry.m_template)) << "bound to the current font manager";
    }
    ASSERT_NE(full->GetStyle(9), nullptr);
    EXPECT_EQ(full->GetStyle(9)->GetSpacing(), 1.5f);
}

TEST_F(StylePersistence, CloneCopiesEveryEntry) {
    PKeDatabase db(L"styles");
    auto* table = new (PKeMeta<TNxTextStyleManager>::Get(), db.GetSegment()) TNxTextStyleManager();
    table->AddStyle(1, Template(1.0f, L"A"));
    table->AddStyle(5, Template(2.0f, L"B"));
    // This lookup runs before the clone is made, so the copy comes from a table already searched
    // for 5, and must still find 1.
    table->Find(5);
    PKeCloneCommander commander;
    auto* clone = dynamic_cast<TNxTextStyleManager*>(commander.Run(table));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetEntries().size(), 2u);
    EXPECT_EQ(clone->GetEntries()[1].m_id, 5);
    EXPECT_EQ(clone->GetEntries()[1].m_template, table->GetEntries()[1].m_template);
    ASSERT_NE(clone->Find(1), clone->end());
    EXPECT_EQ(clone->Find(1)->m_id, 1);

    TNxTextStyleMapItem entry(7, Template(3.0f, L"C"), 2);
    TNxTextStyleMapItem copy;
    ASSERT_TRUE(entry.Clone(&copy, &commander).IsOk());
    EXPECT_EQ(copy.m_id, 7);
    EXPECT_EQ(copy.m_template, entry.m_template);
}

} // namespace
