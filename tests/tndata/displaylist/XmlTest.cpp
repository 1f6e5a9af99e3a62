/*
 * Writes display lists, nodes, containers, text styles and colours into an XML context, then
 * parses the resulting text with pugixml and checks its elements and attributes. Objects write
 * themselves through AddToXML or are passed to the Write functions, and Parse gives the root to
 * read from. The expected strings fix the format itself, such as numbers with six decimals. The
 * colour test also registers a host service in a process-wide set and has to take it out again.
 */
#include "displaylist/nodes/DisplayListNode.h"
#include "pke/HostServices.h"
#include "qg/Color.h"
#include "qg/Point3f.h"
#include "qg/TextStyle.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "wbx/InterfaceIds.h"
#include "xmlexport/ColorScheme.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

#include <pugixml.hpp>

#include <string>

namespace {
// The returned node is a handle into `doc`, which the caller must keep alive while reading. If the
// text does not parse, the handle is empty and lookups on it give empty strings, so later string
// checks fail without reading a null pointer.
pugi::xml_node Parse(const TNxXMLContext& context, pugi::xml_document& doc) {
    const std::string text = context.RootXmlElement().ToXml(false);
    EXPECT_TRUE(doc.load_string(text.c_str()));
    return doc.child("root");
}
} // namespace

TEST_F(DisplayListTest, ListsWriteTheirItemPartAsBaseAndTheirSlotsInOrder) {
    auto* list = Make<TNxDisplayList>();
    list->SetTransform(BqGeMatrix3d::translation({1, 2, 3}));
    list->Add(Line({0, 0, 0}, {1, 2, 3}), 7);
    list->Add(nullptr);
    TNxXMLContext context(nullptr);
    list->AddToXML(&context);
    pugi::xml_document doc;
    const pugi::xml_node xml = Parse(context, doc);
    const pugi::xml_node dl = xml.child("dlitem");
    EXPECT_STREQ(dl.attribute("type").value(), "TNxDisplayList");
    const pugi::xml_node base = dl.child("base");
    // The base's type names the class whose part it holds, while rtti names the object's actual
    // class.
    EXPECT_STREQ(base.attribute("type").value(), "TNxDisplayListItem");
    EXPECT_STREQ(base.attribute("rtti").value(), "class TNxDisplayList");
    EXPECT_TRUE(base.child("primattrstack"));
    const pugi::xml_node member = dl.child("member");
    EXPECT_STREQ(member.attribute("name").value(), "m_pTransform");
    // The translation is the matrix's fourth column, so c3 of rows 0 and 2 holds 1 and 3.
    EXPECT_STREQ(member.child("r0").attribute("c3").value(), "1.000000");
    EXPECT_STREQ(member.child("r2").attribute("c3").value(), "3.000000");
    // The line, then an empty element for the empty slot.
    std::vector<pugi::xml_node> items;
    for (pugi::xml_node item : dl.children("dlitem"))
        items.push_back(item);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].attribute("type").value(), "TNxDisplayListLine");
    EXPECT_STREQ(items[0].child("base").attribute("itemid").value(), "7");
    // An identity transform is written as its type alone.
    EXPECT_STREQ(items[0].child("base").child("transform").attribute("type").value(), "BqGeMatrix3d");
    EXPECT_FALSE(items[0].child("base").child("transform").child("r0"));
    pugi::xml_node end = items[0].find_child_by_attribute("member", "name", "m_end");
    EXPECT_STREQ(end.attribute("type").value(), "BqGePoint3d");
    EXPECT_STREQ(end.attribute("Z").value(), "3.000000");
    EXPECT_FALSE(items[1].first_child());
}

TEST_F(DisplayListTest, ContainersAndDashPatternsWriteIndexedChildren) {
    TNxXMLContext context(nullptr);
    {
        TNxXMLContext::XMLNode node = context.makeNewNode(L"value");
        // A negative length is a gap: the second entry, -0.25, must come out as a gap element with
        // index 1 and the length 0.25.
        const double pattern[] = {0.5, -0.25, 1.0};
        WriteDashPatternToXML(node, pattern);
    }
    {
        TNxXMLContext::XMLNode node = context.makeNewNode(L"points");
        std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>> points{{1, 2, 3}, {4, 5, 6}};
        WriteContainerToXML(node, points);
    }
    pugi::xml_document doc;
    const pugi::xml_node xml = Parse(context, doc);
    const pugi::xml_node dash = xml.child("value");
    EXPECT_STREQ(dash.attribute("type").value(), "QGxDashPattern");
    EXPECT_STREQ(dash.attribute("continuous").value(), "false");
    EXPECT_STREQ(dash.child("gap").text().get(), "0.250000");
    EXPECT_STREQ(dash.child("gap").attribute("index").value(), "1");
    const pugi::xml_node points = xml.child("points");
    EXPECT_STREQ(points.attribute("type").value(), "std::vector");
    EXPECT_STREQ(points.find_child_by_attribute("elem", "index", "1").attribute("Y").value(), "5.000000");
}

TEST_F(DisplayListTest, ANodeWithoutAListIsStillWritten) {
    auto* node = Make<TNxDisplayListNode>();
    // Leaves the node with a null list reference; the base part must still be written and the
    // list's element left out.
    node->SetDisplayList(PKeRef<TNxDisplayList>());
    TNxXMLContext context(nullptr);
    node->AddToXML(&context);
    pugi::xml_document doc;
    const pugi::xml_node xml = Parse(context, doc).child("node");
    EXPECT_STREQ(xml.attribute("type").value(), "TNxDisplayListNode");
    EXPECT_TRUE(xml.child("base"));
    EXPECT_FALSE(xml.child("dlitem"));
}

TEST_F(DisplayListTest, TextStylesWriteTheirTemplateAsBaseAndMetricsOnlyWhenTheyHaveThem) {
    QGxTextStyleTemplate plain;
    plain.SetFaceName(L"Sans");
    QGxTextStyleTemplate spaced = plain;
    // Spacing is set on the copy alone, so it must be missing from the XML of `plain` and present
    // in the style's base.
    spaced.SetSpacing(1.5f);
    QGxTextStyle style(spaced, nullptr);
    QGxTextStyleMetrics metrics;
    metrics.m_ascent = 7.5;
    TNxXMLContext context(nullptr);
    WriteValueToXML(&context, L"plain", plain);
    WriteValueToXML(&context, L"metrics", metrics);
    {
        TNxXMLContext::XMLNode node = context.makeNewNode(L"textstyle");
        // The id has its top bit set and is written as a signed 32-bit number: 0x80000001 becomes
        // -2147483647.
        WriteValueToXML(node, &style, 0x80000001u);
    }
    pugi::xml_document doc;
    const pugi::xml_node xml = Parse(context, doc);
    const pugi::xml_node p = xml.child("plain");
    EXPECT_STREQ(p.attribute("type").value(), "QGxTextStyleTemplate");
    EXPECT_STREQ(p.find_child_by_attribute("member", "name", "FaceName").text().get(), "Sans");
    EXPECT_FALSE(p.find_child_by_attribute("member", "name", "Spacing"));
    EXPECT_STREQ(xml.child("metrics").find_child_by_attribute("member", "name", "Ascent").text().get(), "7.500000");
    const pugi::xml_node s = xml.child("textstyle");
    EXPECT_STREQ(s.attribute("type").value(), "QGxTextStyle");
    EXPECT_STREQ(s.attribute("TNxId").value(), "-2147483647");
    const pugi::xml_node spacing = s.child("base").find_child_by_attribute("member", "name", "Spacing");
    EXPECT_STREQ(spacing.attribute("type").value(), "float");
    EXPECT_STREQ(spacing.text().get(), "1.500000");
    QGxTextStyleMetrics own;
    const pugi::xml_node written = s.find_child_by_attribute("member", "name", "textstylemetrics");
    // Whether the style has metrics is not fixed here; the test asks the style and requires the
    // element exactly when GetMetrics succeeds.
    EXPECT_EQ(bool(written), style.GetMetrics(own));
    if (written) {
        EXPECT_STREQ(written.attribute("type").value(), "QGxTextStyleMetrics");
    }
}

namespace {
/// Resolves every placeholder to opaque red and counts the calls.
class RedScheme : public IFxColorScheme {
public:
    bool ResolveColor(QGxColor& color) override {
        ++calls;
        color = QGxColor(1, 0, 0, 1);
        return true;
    }
    int calls = 0;
};
} // namespace

TEST_F(DisplayListTest, PlaceholderColoursAreResolvedByTheHostsScheme) {
    // The first has -2 in all three colour channels. The second has it in two, and must be written
    // as it stands even with a scheme registered.
    const QGxColor placeholder(-2, -2, -2, 1), partial(-2, -2, 0.5f, 1);
    const auto write = [](const QGxColor& color) {
        TNxXMLContext context(nullptr);
        WriteValueToXML(&context, L"c", color);
        pugi::xml_document doc;
        const pugi::xml_node c = Parse(context, doc).child("c");
        // The strings are copied out because value() points into `doc`, which is destroyed when
        // the lambda returns.
        return std::string(c.attribute("red").value()) + " " + c.attribute("blue").value();
    };
    EXPECT_EQ(write(placeholder), "-2.000000 -2.000000"); // no scheme: as it stands
    RedScheme scheme;
    // The set is shared by the process and is given a pointer to a local, so the entry must be
    // removed before the test ends. The checks in between are EXPECT, not ASSERT, so a failed one
    // still reaches Unregister.
    PKe::StaticInterfaceSet().Register<IFxColorScheme>(WBxGuidForIFxColorScheme(), &scheme);
    EXPECT_EQ(write(placeholder), "1.000000 0.000000");
    EXPECT_EQ(write(partial), "-2.000000 0.500000");
    PKe::StaticInterfaceSet().Unregister(WBxGuidForIFxColorScheme());
    // One call for four writes would be wrong to expect from the number of writes alone: the first
    // ran before the scheme was registered, and the partial colour did not ask it.
    EXPECT_EQ(scheme.calls, 1);
}
