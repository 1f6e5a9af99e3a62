/*
 * Pushes attributes onto a primitive-attribute stack, has the stack write itself into an XML
 * context and checks the elements that come out. Shape flattens an element and everything below it
 * into one string, so a single comparison covers names, attribute order, text and nesting. The
 * first test compares the complete output; the second only looks for fragments, so other members
 * may appear around them.
 */
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/TextureTypePrimAttr.h"
#include "primattr/VisibilityAttrs.h"
#include "tndata/primattr/PrimAttrTestSupport.h"
#include "xmlexport/XMLContext.h"

namespace {
/// "name[attr=value ...](text){children}" of an element, attributes in their order, ids left out.
std::string Shape(const JPxXmlElement& e) {
    std::string out = e.name().ToUtf8();
    out += '[';
    // Each attribute is followed by a blank, so a filled list ends in " ]" and an empty one reads
    // "[]". Expected strings must keep that blank.
    for (const WBxString16& a : e.attribute_names())
        if (a != L"referenceid" && a != L"rtti")
            out += a.ToUtf8() + "=" + e[a].as_str().ToUtf8() + " ";
    out += ']';
    if (!e.text().IsEmpty())
        out += "(" + e.text().ToUtf8() + ")";
    const auto children = e.children();
    if (!children.empty()) {
        out += '{';
        for (const JPxXmlElement& c : children)
            out += Shape(c);
        out += '}';
    }
    return out;
}
} // namespace

TEST_F(PrimAttrTest, StacksWriteTheirAttributesOnceEach) {
    SmartPtr<TNxPrimAttrStack> stack = Make<TNxPrimAttrStack>();
    // One object pushed twice, on either side of the mark: the first element carries
    // definedhere=true and the members, the second only definedhere=false.
    SmartPtr<TNxPrimitiveAttr> hidden = Make<TNxVisibilityPrimAttr>(false, 2);
    stack->Push(hidden);
    // The mark shows up in the output as the empty "primattr[]".
    stack->Mark();
    // The priority is written as uint16, so -2 comes out as 65536 - 2 = 65534.
    stack->Push(Make<TNxDepthPriorityPrimAttr>(-2, 1));
    stack->Push(hidden);
    // This class gets only a bare TNxPrimitiveAttr element, without its point, plus an entry under
    // "nothandled"; the 3DA variant pushed next writes its Origin.
    stack->Push(Make<TNxBillboardPrimAttr>(BqGePoint3d(1, 2, 3), 1));
    stack->Push(Make<TNx3DABillboardPrimAttr>(BqGePoint3d(1, 2, 3), 1));
    stack->Push(Make<TNxTextureTypePrimAttr>(1)); // writes nothing
    TNxXMLContext context(nullptr);
    stack->AddToXML(&context);
    const auto top = context.RootXmlElement().children();
    // The "nothandled" element comes first and the stack last, which is why the second test reads
    // top.back().
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(Shape(top[1]), "primattrstack[type=TNxPrimAttrStack definedhere=true ]{"
                             "primattr[type=TNxVisibilityPrimAttr definedhere=true ]{base[type=TNxPrimitiveAttr ]"
                             "member[name=m_bVisible type=bool ](false)}"
                             "primattr[]"
                             "primattr[type=TNxDepthPriorityPrimAttr definedhere=true ]{base[type=TNxPrimitiveAttr ]"
                             "member[name=m_depthPriority type=uint16 ](65534)}"
                             "primattr[type=TNxVisibilityPrimAttr definedhere=false ]"
                             "primattr[type=TNxPrimitiveAttr ]"
                             "primattr[type=TNx3DABillboardPrimAttr definedhere=true ]{"
                             "member[name=Origin type=BqGePoint3d X=1.000000 Y=2.000000 Z=3.000000 ]}}");
    // Only the catch-all writer's object is recorded as not handled.
    EXPECT_EQ(Shape(top[0]), "nothandled[]{type[](class TNxBillboardPrimAttr)}");
}

TEST_F(PrimAttrTest, ColourAndLineStyleMembersUseTheTypedWriters) {
    SmartPtr<TNxPrimAttrStack> stack = Make<TNxPrimAttrStack>();
    QGxLineStyle dashed(2.0f, QGxLineStyle::eClientDefined);
    dashed.SetDashPattern({2.0, 1.0});
    stack->Push(Make<TNxLineStylePrimAttr>(dashed, 1));
    stack->Push(Make<TNxColorMaterialPrimAttr>(QGxColor(0.25f, 0.5f, 0.75f, 1.0f), 1));
    TNxXMLContext context(nullptr);
    stack->AddToXML(&context);
    const auto top = context.RootXmlElement().children();
    ASSERT_FALSE(top.empty());
    const std::string xml = Shape(top.back());
    // The fragment runs on into the first child, so it also fixes ELineDefinition as the first
    // member of the line style.
    EXPECT_NE(xml.find("member[name=m_lineStyle type=QGxLineStyle ]{member[name=ELineDefinition type=enum ]"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("member[name=width "), std::string::npos) << xml;
    EXPECT_NE(xml.find("member[name=dashPattern "), std::string::npos) << xml;
    // The components are exact binary fractions, so the six printed decimals involve no rounding.
    EXPECT_NE(xml.find("member[name=m_color type=QGxColor red=0.250000 green=0.500000 blue=0.750000 alpha=1.000000 ]"),
              std::string::npos)
        << xml;
}
