/*
 * Checks the XML that scene nodes, shared objects and plain values are exported as. Each test
 * writes into a context, and `Parse` reads the resulting text back with pugixml so that element
 * names, attributes and order can be compared. The number test also calls the text conversions
 * directly, without a context. In the shared object test the sequence of calls matters, because
 * each write can change which ids the context already knows.
 */
#include "tndata/scene/SceneTestSupport.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLContext.h"
#include "xmlexport/XMLObjectId.h"

#include <pugixml.hpp>

#include <map>
#include <string>

namespace {
/// Parses the export with a parser of its own, so the checks do not go through the element class.
pugi::xml_node Parse(const TNxXMLContext& context, pugi::xml_document& doc) {
    const std::string text = context.RootXmlElement().ToXml(false);
    // The parser copies the string, so `text` may go out of scope. If parsing fails, the lookups
    // that follow find empty nodes and the checks on them fail.
    EXPECT_TRUE(doc.load_string(text.c_str()));
    // The returned node is only a handle into `doc`, so the caller must keep `doc` alive while
    // using it.
    return doc.child("root");
}

// These types add no data. They differ in class name, which is part of the written id and has its
// own count: the first `OtherShared` gets number 0 although two `Shared` objects came before it.
struct Shared : PKeIDed {};
struct OtherShared : PKeIDed {};
} // namespace

TEST_F(SceneTest, GroupExportNestsItsBasePartAndItsChildren) {
    ExRootNode* root = Group();
    ExRootNode* inner = Group();
    inner->AddChild(Box());
    root->AddChild(inner);
    // A null child still gets an element, seen below as "node:" with an empty type, so the
    // children keep their places.
    root->AddChild(PKeRef<TNxSceneNode>());
    // The instance refers to the group that is already a child. Only one `ExBoxNode` record is
    // expected, so the group's content is not written a second time.
    root->AddChild(ExMake<ExInstanceNode>(seg(), PKeRef<TNxSceneNode>(inner)));

    TNxXMLContext context(nullptr);
    root->AddToXML(&context);
    pugi::xml_document doc;
    const pugi::xml_node xml = Parse(context, doc);

    // One record per writer called for an object of a class without a writer of its own.
    std::vector<std::string> records;
    for (pugi::xml_node r : xml.child("nothandled").children("type"))
        records.push_back(r.text().get());
    EXPECT_EQ(records, (std::vector<std::string>{"class ExRootNode", "class ExRootNode", "class ExBoxNode",
                                                 "class ExInstanceNode"}));
    EXPECT_EQ(std::string(xml.first_child().name()), "nothandled");

    const pugi::xml_node node = xml.child("node");
    EXPECT_STREQ(node.attribute("type").value(), "TNxGroupNode");
    const pugi::xml_node base = node.first_child();
    EXPECT_STREQ(base.name(), "base");
    EXPECT_STREQ(base.attribute("rtti").value(), "class ExRootNode");
    EXPECT_STREQ(base.attribute("type").value(), "TNxSceneNode");
    EXPECT_STREQ(base.first_child().name(), "attrstack");
    std::vector<std::string> kids;
    // Starts after the base part, so only the group's own children are collected.
    for (pugi::xml_node child = base.next_sibling(); child; child = child.next_sibling())
        kids.push_back(std::string(child.name()) + ":" + child.attribute("type").value());
    EXPECT_EQ(kids, (std::vector<std::string>{"node:TNxGroupNode", "node:", "node:TNxInstanceNode"}));
    EXPECT_EQ(std::distance(xml.children("node").begin(), xml.children("node").end()), 1); // current is root again
}

TEST(XmlExport, SharedObjectsAreDefinedOnce) {
    TNxXMLContext context(nullptr);
    Shared a, b;
    OtherShared c;
    const Shared* null = nullptr;
    // The parameter is generic so that the static class of the pointer reaches the writer, even
    // for null. The node is local to the lambda, so each call leaves a separate `attr` element
    // under the root.
    const auto write = [&](const auto* object) {
        TNxXMLContext::XMLNode node = context.makeNewNode(TNxXMLKeys::kAttr);
        return WriteXMLObjectReference(&context, node, object);
    };
    EXPECT_TRUE(write(&a));
    EXPECT_FALSE(write(&a));
    EXPECT_TRUE(write(&b));
    EXPECT_TRUE(write(&c));
    EXPECT_FALSE(write(null));
    // Inside a scope: new ids are forgotten afterwards, numbers are not given twice.
    PushXMLIdScope(context.SavedIdMaps(), context.ObjectIds());
    Shared d;
    EXPECT_TRUE(write(&d));
    // The saved ids are copied back before the scope is popped. `d` was number 2 inside the scope
    // and is unknown again afterwards, so it is defined anew as 3, while `a` is still known as 0.
    context.ObjectIds() = context.SavedIdMaps().back();
    PopXMLIdScope(context.SavedIdMaps());
    EXPECT_TRUE(write(&d));
    EXPECT_FALSE(write(&a));

    pugi::xml_document doc;
    const pugi::xml_node xml = Parse(context, doc);
    std::map<std::string, int> defined;
    std::vector<std::string> ids;
    for (pugi::xml_node n : xml.children("attr")) {
        ids.push_back(n.attribute("referenceid").value());
        // Counts definitions, not uses: `Shared_0` appears three times but is defined once.
        if (std::string(n.attribute("definedhere").value()) == "true")
            ++defined[n.attribute("referenceid").value()];
    }
    const std::string s = "class (anonymous namespace)::Shared_", o = "class (anonymous namespace)::OtherShared_";
    EXPECT_EQ(ids, (std::vector<std::string>{s + "0", s + "0", s + "1", o + "0", "NULL", s + "2", s + "3", s + "0"}));
    for (const auto& [id, count] : defined)
        EXPECT_EQ(count, 1) << id;
}

TEST(XmlExport, NumberTexts) {
    // Six decimals are kept and the rest is rounded down, towards minus infinity: 2.5e-7 gives
    // 0.000000 but -2.5e-7 gives -0.000001. The double nearest to 1.005 lies slightly below it,
    // hence 1.004999.
    const std::vector<std::pair<double, const wchar_t*>> doubles = {
        {-0.0, L"0.000000"},  {2.5e-7, L"0.000000"}, {-2.5e-7, L"-0.000001"},  {-1e-300, L"-0.000001"},
        {1.005, L"1.004999"}, {1.5, L"1.500000"},    {-1.0 / 3, L"-0.333334"}, {1e20, L"100000000000000000000.000000"},
    };
    for (const auto& [v, text] : doubles)
        EXPECT_EQ(DoubleToXMLText(v), WBxString16(text)) << v;
    // The float nearest to 0.7 is about 0.69999999, which rounds down to 0.699999.
    EXPECT_EQ(FloatToXMLText(0.7f), WBxString16(L"0.699999"));
    EXPECT_EQ(FloatToXMLText(-0.1f), WBxString16(L"-0.100001"));
    EXPECT_EQ(FloatToXMLText(0.1f), WBxString16(L"0.100000"));
    EXPECT_EQ(UInt16ToXMLText(65535), WBxString16(L"65535"));
    EXPECT_EQ(IntToXMLText(-42), WBxString16(L"-42"));
    // The largest 32-bit value, which would come out as -1 if it passed through a signed type.
    EXPECT_EQ(UInt32ToXMLText(4294967295u), WBxString16(L"4294967295"));
    EXPECT_EQ(FontWeightToXMLText(450), WBxString16(L"unknown"));
    EXPECT_EQ(FontWeightToXMLText(700), WBxString16(L"eBold"));
    EXPECT_EQ(TextImplementationToXMLText(5), WBxString16(L"unknown"));
    EXPECT_EQ(LineDefinitionToXMLText(3), WBxString16(L"unkown"));
    EXPECT_EQ(FontStyleToXMLText(3), WBxString16(L"none"));

    TNxXMLContext context(nullptr);
    {
        // The braces end the life of each node before the next is made, so the two elements become
        // siblings, as the checks below need.
        TNxXMLContext::XMLNode i = context.makeNewNode(TNxXMLKeys::kMember);
        WriteValueToXML(i, 7);
    }
    {
        TNxXMLContext::XMLNode l = context.makeNewNode(TNxXMLKeys::kMember);
        WriteValueToXML(l, TNxXMLLong{7});
    }
    pugi::xml_document doc;
    const pugi::xml_node xml = Parse(context, doc);
    const pugi::xml_node first = xml.child("member");
    EXPECT_STREQ(first.attribute("type").value(), "int");
    EXPECT_STREQ(first.next_sibling().attribute("type").value(), "long");
    EXPECT_STREQ(first.next_sibling().text().get(), "7");
}
