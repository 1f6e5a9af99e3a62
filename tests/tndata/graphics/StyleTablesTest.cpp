/*
 * Exercises a table of text styles keyed by integer id and a table of marker styles fed by a
 * source object. The text table stores templates and binds them through the scene manager's font
 * manager, so several tests reset or take away that manager and check that the table recovers with
 * fresh bindings. The marker table borrows styles from its source and must hand them back on
 * removal. The last test writes the text table into an XML context and searches the resulting
 * string.
 */
#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "graphics/DataUtil.h"
#include "qg/FontManager.h"
#include "qg/ImageStyle.h"
#include "tndata/graphics/GraphicsTest.h"

namespace {

using StyleTables = GraphicsTest;

QGxTextStyleTemplate Template(float height, const wchar_t* face = L"DejaVu Sans") {
    QGxTextStyleTemplate style;
    style.SetHeight(height);
    style.SetFaceName(face);
    return style;
}

// The answer is the highest positive id plus one, and gaps are not filled: ids 3 and 7 give 8
// although 1 is free. A table holding only -5 answers 1, the same as an empty one, and not -4.
TEST_F(StyleTables, AvailableIdIgnoresNegativeIds) {
    TNxTextStyleManager table;
    EXPECT_EQ(table.GetAvailableId(), 1);
    table.AddStyle(3, Template(1));
    table.AddStyle(7, Template(2));
    EXPECT_EQ(table.GetAvailableId(), 8);
    TNxTextStyleManager negative;
    negative.AddStyle(-5, Template(1));
    EXPECT_EQ(negative.GetAvailableId(), 1);
}

// Adding under an id already in use compares the templates: height 2 over height 1 replaces, and
// height 2 again reports no change.
TEST_F(StyleTables, AddStyleAnswersAddedReplacedSame) {
    TNxDataUtil::GetSceneManager();
    TNxTextStyleManager table;
    EXPECT_EQ(table.AddStyle(1, Template(1.0f)), TNxTextStyleManager::eAdded);
    QGxTextStyle* before = table.GetStyle(1);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(table.AddStyle(1, Template(2.0f)), TNxTextStyleManager::eReplaced);
    EXPECT_EQ(table.AddStyle(1, Template(2.0f)), TNxTextStyleManager::eSame);
    QGxTextStyleTemplate stored;
    ASSERT_TRUE(table.GetStyleTemplate(1, stored));
    EXPECT_EQ(stored.GetHeight(), 2.0f);
    EXPECT_FALSE(table.GetStyleTemplate(2, stored));
}

TEST_F(StyleTables, FindToleratesSmallHeightDifferences) {
    TNxTextStyleManager table;
    table.AddStyle(1, Template(1.0f));
    table.AddStyle(2, Template(1.0f + 0.0003f));
    table.AddStyle(3, Template(2.0f));
    table.AddStyle(4, Template(2.0f));
    // Has the height of id 1 but another face. The lookups below use the default face, so this id
    // must never be their answer.
    table.AddStyle(5, Template(1.0f, L"Other"));
    struct Case {
        float height;
        std::int32_t id; // 0: none
    };
    for (const Case& c :
         {Case{1.0003f, 2}, Case{1.0f + 0.00025f, 2}, Case{3.0006f, 0}, Case{2.000001f, 3}, Case{1.0f - 0.0006f, 0}}) {
        std::int32_t id = 0;
        EXPECT_EQ(table.Exists(Template(c.height), &id), c.id != 0) << c.height;
        if (c.id) {
            EXPECT_EQ(id, c.id) << c.height;
        }
    }
}

TEST_F(StyleTables, DeleteKeepsOrderAndResetsTheCache) {
    TNxTextStyleManager table;
    for (std::int32_t id : {1, 2, 3})
        table.AddStyle(id, Template(static_cast<float>(id)));
    // These lookups make the table remember a position before the deletion. Removing id 2 moves id
    // 3 from index 2 to index 1, so a position kept from here would point at the wrong place.
    table.Find(3);
    table.Find(2);
    EXPECT_TRUE(table.DeleteStyle(2));
    EXPECT_FALSE(table.DeleteStyle(2));
    ASSERT_EQ(table.GetEntries().size(), 2u);
    EXPECT_EQ(table.GetEntries()[0].m_id, 1);
    EXPECT_EQ(table.GetEntries()[1].m_id, 3);
    ASSERT_NE(table.Find(3), table.end());
    EXPECT_EQ(table.Find(3)->m_id, 3);
}

TEST_F(StyleTables, GenerationChangeRebindsEveryEntry) {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    TNxTextStyleManager table;
    table.AddStyle(1, Template(1.0f));
    table.AddStyle(2, Template(2.0f));
    ASSERT_NE(table.GetStyle(1), nullptr);
    manager->GetFontManager()->Reset();
    // Asking for one style after the reset has to renew the whole table: the loop below also
    // expects a working binding for id 1, which was not asked for.
    QGxTextStyle* style = table.GetStyle(2);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetHeight(), 2.0f);
    for (const TNxTextStyleMapItem& entry : table.GetEntries())
        EXPECT_EQ(manager->GetFontManager()->GetStyle(entry.m_binding) != nullptr, true) << entry.m_id;

    // Without a font manager nothing is produced, and nothing breaks.
    QGxFontManager* own = manager->PopFontManager();
    EXPECT_EQ(table.GetStyle(1), nullptr);
    EXPECT_EQ(table.GetDrawTarget(), nullptr);
    // The popped manager goes back, so the shared scene manager is not left without one.
    manager->PushFontManager(own);
}

TEST_F(StyleTables, MarkerTableAsksTheSourceOnceAndGivesStylesBack) {
    // Declared before the table, which keeps a pointer to it, so that it is destroyed after the
    // table.
    QGxMarkerSource source;
    TNxMarkerStyleManager table(&source);
    EXPECT_EQ(table.AddStyle(7), TNxMarkerStyleManager::eAdded);
    QGxMarkerStyle* style = table.GetStyle(7);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(table.AddStyle(7), TNxMarkerStyleManager::eSame);
    EXPECT_EQ(table.GetStyle(7), style);
    EXPECT_EQ(source.GetStyle(2), nullptr) << "no second style was made";
    EXPECT_TRUE(table.RemoveStyle(7));
    EXPECT_EQ(source.GetStyle(1), nullptr) << "the style went back to the source";
    EXPECT_FALSE(table.RemoveStyle(7));
    EXPECT_EQ(table.GetStyle(7), nullptr);
}

} // namespace

#include "wbx/XmlElement.h"
#include "xmlexport/XMLContext.h"

namespace {

TEST_F(StyleTables, XmlFormListsStylesByIdWithCurrentBindings) {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    TNxTextStyleManager table;
    // Id 9 goes in before id 2, so output in insertion order would fail the ordering check below.
    table.AddStyle(9, Template(3.0f, L"C"));
    table.AddStyle(2, Template(1.0f, L"A"));
    manager->GetFontManager()->Reset(); // bindings made before are stale now
    // These two take up bindings in the freshly reset manager. If the table wrote through its old
    // bindings, it could pick up faces Z or Y instead of its own.
    manager->GetFontManager()->Bind(Template(5.0f, L"Z"));
    manager->GetFontManager()->Bind(Template(6.0f, L"Y"));
    TNxXMLContext context(nullptr);
    table.AddToXML(&context);
    // Writing the same table twice into one context must not repeat its content, so face C may
    // occur only once.
    table.AddToXML(&context);
    const std::string xml = context.RootXmlElement().ToXml(false);
    ASSERT_NE(xml.find("<textstylemanager"), std::string::npos) << xml;
    const auto two = xml.find(">A<");
    const auto nine = xml.find(">C<");
    ASSERT_NE(two, std::string::npos) << xml;
    ASSERT_NE(nine, std::string::npos);
    EXPECT_LT(two, nine) << "ordered by id";
    EXPECT_NE(xml.find("<textstyle type=\"QGxTextStyle\" TNxId=\"2\"><base"), std::string::npos)
        << "each style is written by the shared text-style writer: " << xml;
    EXPECT_EQ(xml.find(">Z<"), std::string::npos) << "no stale binding";
    EXPECT_EQ(xml.find(">Y<"), std::string::npos) << "no stale binding";
    EXPECT_EQ(xml.find(">C<", nine + 1), std::string::npos) << "the second write is only a reference";
}

} // namespace
