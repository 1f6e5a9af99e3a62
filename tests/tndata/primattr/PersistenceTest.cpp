/*
 * Saves stacks of attributes to bytes, loads them into a second database, also clones them, and
 * compares the results with the source. A PaHolder in the segment leads back to the loaded stack,
 * because the load itself returns just a result. The main test runs a table of makers, each
 * filling a stack in a fresh database. It compares what is drawn, the classes, the dumps, the
 * priorities and the use counts. Two further tests cover the entries that saving removes and an
 * attribute that points to a separate table.
 */
#include "appearance/styles/TextStyleManager.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/Device.h"
#include "qg/ValueMetas.h"
#include "support/pke/RawStream.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/primattr/PrimAttrTestSupport.h"
#include "wbx/Result.h"

#include <xxhash.h>

#include <cstring>
#include <functional>
#include <typeinfo>

namespace {

/// The dump lines of a stack without the lines that name addresses.
std::vector<std::wstring> DumpWithoutAddresses(const TNxPrimAttrStack& stack) {
    // Objects of a loaded or cloned stack live at other addresses, so lines naming one would
    // differ even when the contents match.
    CStringArray lines;
    stack.AddToDump(lines);
    std::vector<std::wstring> kept;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const std::wstring line = lines.GetAt(i).GetString();
        // Addresses appear in two spellings, with and without a space after the at sign, and both
        // have to be filtered.
        if (line.find(L"@0x") == std::wstring::npos && line.find(L"@ 0x") == std::wstring::npos)
            kept.push_back(line);
    }
    return kept;
}

// Keeps the stack order and writes "mark" for an empty entry, so a mark that is lost or moved
// changes the list.
std::vector<std::string> Classes(const TNxPrimAttrStack& stack) {
    std::vector<std::string> names;
    for (const auto& e : stack.GetAttrs())
        names.push_back(e ? typeid(*e).name() : "mark");
    return names;
}

BqGePoint3d P(double x, double y, double z) { return {x, y, z}; }
} // namespace

// Every class with fields of its own, made with values other than its defaults: what is drawn under it,
// its class, its priority and its dump come back the same from a save and load, and from a copy.
TEST_F(PrimAttrTest, EveryAttributeSurvivesSaveLoadAndClone) {
    using Maker = std::function<void(TNxPrimAttrStack&)>;
    // Copies the maker into the returned function, because the lambda passed in is a temporary
    // while the function runs later, in the loop. The makers themselves capture by reference,
    // which works since the locals they use live until the end of the test.
    auto one = [this](auto make) -> Maker { return [make](TNxPrimAttrStack& s) { s.Push(make()); }; };
    // Sets pattern, definition, dashes, scale and custom pattern away from plain values, so a
    // field that is dropped can show up in the comparison.
    QGxLineStyle dashed(3.0f, QGxLineStyle::eClientDefined);
    dashed.SetLineDefinition(QGxLineStyle::eModelSpace);
    dashed.SetDashPattern({2.0, 1.0, 0.5, 1.0});
    dashed.SetScale(1.5f);
    dashed.SetCustomPattern(4, 9);
    const BqGePlane plane(P(0, 0, 0.5), BqGeVector3d(0.3, 0.4, 0.5));
    const QGxMaterial material(QGxColor(0.1f, 0.2f, 0.3f, 1), QGxColor(0.5f, 0.6f, 0.7f, 0.5f),
                               QGxColor(0.9f, 0.8f, 0.7f, 1), QGxColor(0.05f, 0, 0, 1), 20.0f);
    using CS = TNxColorSchemeColorMaterialPrimAttr;
    const std::vector<std::pair<const char*, Maker>> table = {
        {"visibility", one([&] { return Make<TNxVisibilityPrimAttr>(false, 5); })},
        {"selectable", one([&] { return Make<TNxSelectablePrimAttr>(false, 6); })},
        {"printable", one([&] { return Make<TNxPrintablePrimAttr>(false, 7); })},
        {"children selectable", one([&] { return Make<TNxChildrenAreSelectablePrimAttr>(false, 3); })},
        {"switch case", one([&] { return Make<TNxSwitchCasePrimAttr>(9, 2); })},
        {"line style", one([&] {
             // Narrowed aspects and a client id are set afterwards because the constructor call
             // takes just the style and the priority.
             auto* a = Make<TNxLineStylePrimAttr>(dashed, 4);
             a->SetAspects(TNxLineStylePrimAttr::eWidth | TNxLineStylePrimAttr::ePattern);
             a->SetClientId(77);
             return a;
         })},
        {"colour-scheme line style", one([&] {
             return Make<TNxColorSchemeLineStylePrimAttr>(dashed, TNxColorSchemeLineStylePrimAttr::eThickLineWidth, 3);
         })},
        {"marker style", one([&] { return Make<TNxMarkerStylePrimAttr>(std::int64_t{0x1234}, 2); })},
        {"text style", one([&] {
             auto* a = Make<TNxTextStylePrimAttr>(2);
             a->SetFontID(42);
             return a;
         })},
        {"depth priority", one([&] { return Make<TNxDepthPriorityPrimAttr>(-12, 4); })},
        {"depth range", one([&] { return Make<TNxDepthRangePrimAttr>(0.25, 0.75, 2); })},
        {"depth modify", one([&] { return Make<TNxEnableDepthModifyPrimAttr>(3); })},
        {"face culling", one([&] { return Make<TNxFaceCullingPrimAttr>(QGxDrawTarget::eCullCCW, 2); })},
        {"slicing", one([&] { return Make<TNxSlicingPlanePrimAttr>(plane, 2); })},
        {"export mark", one([&] { return Make<TNxNXDExportPrimAttr>(0xABCu, 2); })},
        {"multi-pass", one([&] {
             // The inner stack is not held by the PaHolder. It is reached through the attribute
             // alone, so saving and cloning must follow that reference.
             auto* a = Make<TNxMultiPassPrimAttr>(2);
             SmartPtr<TNxPrimAttrStack> pass = Make<TNxPrimAttrStack>();
             pass->Push(Make<TNxDepthPriorityPrimAttr>(5, 1));
             a->GetAttrStacks().push_back(pass);
             a->GetAttrStacks().push_back(pass); // shared between passes
             a->SetSuppressMasking(1);
             return a;
         })},
        {"view placement", one([&] {
             return Make<TNxViewPlacementPrimAttr>(BqGePoint2d(10, 20), P(1, 2, 3),
                                                   TNxViewPlacementPrimAttrType::eRightBottom, 2);
         })},
        {"disabled view placement", one([&] {
             auto* a = Make<TNxViewPlacementPrimAttr>(BqGePoint2d(10, 20), P(1, 2, 3));
             a->SetEnabled(false);
             return a;
         })},
        {"relative view placement", one([&] {
             // Uses fractions as its position, a negative anchor coordinate and a corner other
             // than that of the row above.
             return Make<TNxRelativeViewPlacementPrimAttr>(BqGePoint2d(0.25, 0.75), P(-1, 0, 2),
                                                           TNxViewPlacementPrimAttrType::eRightTop, 2);
         })},
        {"relative position", one([&] {
             // Constructed without arguments, so the priority is set separately to give the
             // comparison a chosen value.
             auto* a = Make<TNxRelativePositionPrimAttr>();
             a->SetPriority(5);
             return a;
         })},
        {"billboard", one([&] { return Make<TNxBillboardPrimAttr>(P(0.5, -1, 2), 3); })},
        {"annotation billboard", one([&] { return Make<TNx3DABillboardPrimAttr>(P(0.5, -1, 2), 3); })},
        {"non-scalable", one([&] {
             auto* a = Make<TNxNonScalablePrimAttr>(15.0, P(1, 1, 0), 0.5, 2);
             a->SetScaleIndex(1);
             return a;
         })},
        {"annotation non-scalable", one([&] { return Make<TNx3DANonScalablePrimAttr>(15.0, P(1, 1, 0), 0.5, 2); })},
        {"always readable",
         one([&] { return Make<TNx3DAAlwaysReadablePrimAttr>(P(1, 0, 0), BqGeVector3d(0, 1, 0), 2); })},
        {"colour", one([&] { return Make<TNxColorMaterialPrimAttr>(QGxColor(0.2f, 0.4f, 0.6f, 0.8f), 2); })},
        {"material", one([&] { return Make<TNxColorMaterialPrimAttr>(material, 2); })},
        {"scheme colour", one([&] { return Make<CS>(CS::eGetHighlightColor, 2); })},
        {"scheme material", one([&] {
             // Three components come from the scheme and the second, the diffuse colour, stays
             // stored. Both kinds must survive side by side in one attribute.
             return Make<CS>(material, CS::eGetScreenColor, CS::eNoColorItem, CS::eGetGridColor, CS::eGetTriadXColor,
                             2);
         })},
        {"transparency over a colour",
         [&](TNxPrimAttrStack& s) {
             // Two attributes that work together: a relative override of 0.3 scales the colour's
             // alpha of 0.8 to 0.24, so losing the value or the relative flag changes what is
             // drawn.
             s.Push(Make<TNxTransparencyOverridePrimAttr>(0.3f, true, 2));
             s.Push(Make<TNxColorMaterialPrimAttr>(QGxColor(0.2f, 0.4f, 0.6f, 0.8f), 2));
         }},
    };
    QGxDevice printer(QGxDevice::ePrinter);
    for (const auto& [what, make] : table) {
        // A new database for each row keeps the segment down to one holder, which is checked after
        // the load. It has to be set before the maker runs, since Make creates the objects in the
        // current one.
        doc = std::make_unique<PKeDatabase>(L"primattr-source");
        auto* holder = Make<PaHolder>();
        auto* stack = Make<TNxPrimAttrStack>();
        // Connects the stack to an object that can be found by class after the load.
        holder->Hold(stack);
        make(*stack);
        // Recorded before saving, because saving may change the live stack by removing entries.
        const std::string drawn = DrawnUnder(stack, &printer);

        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk()) << what;
        PKeDatabase copy(L"primattr-copy");
        const WBxResult loaded = PKe::LoadSegment(bytes, *copy.GetSegment());
        ASSERT_TRUE(loaded.IsOk()) << what << ": " << loaded.Describe().ToUtf8();
        const auto holders = ObjectsOfExactly<PaHolder>(*copy.GetSegment());
        ASSERT_EQ(holders.size(), 1u) << what;
        ASSERT_EQ(holders[0]->stacks.size(), 1u) << what;
        // Belongs to the copy database, which lives until the end of this pass through the loop.
        TNxPrimAttrStack* back = holders[0]->stacks[0];

        PKeCloneCommander commander;
        // Run returns a general object, so the cast gives null both for a failed clone and for a
        // wrong class. The commander's own result then supplies the reason.
        SmartPtr<TNxPrimAttrStack> cloned(dynamic_cast<TNxPrimAttrStack*>(commander.Run(stack)));
        ASSERT_TRUE(cloned) << what << ": " << commander.Result().Describe().ToUtf8();

        // The loaded and the cloned stack go through the same checks, and the text in how tells
        // them apart in a failure message.
        for (TNxPrimAttrStack* other : {back, cloned.Get()}) {
            const char* how = other == back ? "loaded" : "cloned";
            EXPECT_EQ(DrawnUnder(other, &printer), drawn) << what << ", " << how;
            EXPECT_EQ(Classes(*other), Classes(*stack)) << what << ", " << how;
            EXPECT_EQ(DumpWithoutAddresses(*other), DumpWithoutAddresses(*stack)) << what << ", " << how;
            // Asserted because the loop below uses one index for both stacks.
            ASSERT_EQ(other->GetStackSize(), stack->GetStackSize());
            for (std::size_t i = 0; i < stack->GetStackSize(); ++i) {
                EXPECT_EQ(other->GetAttrs()[i]->GetPriority(), stack->GetAttrs()[i]->GetPriority())
                    << what << ", " << how;
                // The copy must own separate attributes; sharing the source's objects would pass
                // the comparisons above.
                EXPECT_NE(other->GetAttrs()[i].Get(), stack->GetAttrs()[i].Get());
                // A reference that a load or clone takes too many, or forgets, shows up as a
                // different use count.
                EXPECT_EQ(other->GetAttrs()[i]->GetUseCount(), stack->GetAttrs()[i]->GetUseCount())
                    << what << ", " << how;
            }
        }
    }
}

// Marks and attributes that cannot be stored leave the stack when it is saved, the live one included.
TEST_F(PrimAttrTest, SavingAStackCompactsIt) {
    auto* holder = Make<PaHolder>();
    auto* stack = Make<TNxPrimAttrStack>();
    holder->Hold(stack);
    // Created with new and not with Make, so it is not put into the segment. The local pointer
    // keeps it alive after the stack drops it.
    SmartPtr<TNxPrimitiveAttr> aspects(new TNxMeshAspectsPrimAttr(true, false, 1));
    // One mark stands first and one last, so removal is tested at both ends, with the attribute
    // that is not stored between them.
    stack->Mark();
    stack->Push(Make<TNxVisibilityPrimAttr>(false, 1));
    stack->Push(aspects);
    stack->Mark();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    // Four entries shrink to one: both marks and the mesh aspects go, and the visibility attribute
    // stays.
    ASSERT_EQ(stack->GetStackSize(), 1u);
    EXPECT_EQ(typeid(*stack->GetAttrs()[0]), typeid(TNxVisibilityPrimAttr));
    // The stack's reference has been released, which leaves the local pointer as the sole user.
    EXPECT_EQ(aspects->GetUseCount(), 1u);
    PKeDatabase copy(L"primattr-compacted");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    const auto holders = ObjectsOfExactly<PaHolder>(*copy.GetSegment());
    ASSERT_EQ(holders.size(), 1u);
    // The live stack was already compacted by the save, so both sides hold the single visibility
    // attribute.
    EXPECT_EQ(Classes(*holders[0]->stacks[0]), Classes(*stack));
}

// The text-style manager attribute points at a table stored beside it: a load points it at the loaded
// table, a copy at the copied one.
TEST_F(PrimAttrTest, TextStyleManagerAttributesFollowTheirTable) {
    auto* holder = Make<PaHolder>();
    auto* stack = Make<TNxPrimAttrStack>();
    holder->Hold(stack);
    // The stack does not contain the table. It is an object of its own in the segment, and the
    // attribute merely points to it.
    auto* table = Make<TNxTextStyleManager>();
    stack->Push(Make<TNxTextStyleManagerPrimAttr>(table, 4));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"primattr-text-styles");
    const WBxResult loaded = PKe::LoadSegment(bytes, *copy.GetSegment());
    ASSERT_TRUE(loaded.IsOk()) << loaded.Describe().ToUtf8();
    const auto holders = ObjectsOfExactly<PaHolder>(*copy.GetSegment());
    const auto tables = ObjectsOfExactly<TNxTextStyleManager>(*copy.GetSegment());
    ASSERT_EQ(holders.size(), 1u);
    // Exactly one table shows that following the attribute's pointer did not create a second one.
    ASSERT_EQ(tables.size(), 1u);
    auto* back = dynamic_cast<TNxTextStyleManagerPrimAttr*>(holders[0]->stacks[0]->GetAttrs()[0].Get());
    ASSERT_NE(back, nullptr);
    // Pointer equality matters here: an equal table at another address would mean that the
    // reference was not connected to the loaded object.
    EXPECT_EQ(back->GetTextStyleManager(), tables[0]);
    EXPECT_EQ(back->GetPriority(), 4);

    PKeCloneCommander commander;
    SmartPtr<TNxPrimAttrStack> cloned(dynamic_cast<TNxPrimAttrStack*>(commander.Run(stack)));
    ASSERT_TRUE(cloned);
    auto* clone = dynamic_cast<TNxTextStyleManagerPrimAttr*>(cloned->GetAttrs()[0].Get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetTextStyleManager(), nullptr);
    // Together with the null check this shows that the commander copied the table as well. A clone
    // still pointing at the source's table would depend on an object it does not belong with.
    EXPECT_NE(clone->GetTextStyleManager(), table);
}
