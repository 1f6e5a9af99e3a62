/*
 * Checks the text that dumps produce, from single attribute values up to a whole indented tree.
 * `PKeDumpAttrs` turns typed values into name and text pairs in the order they are added.
 * `PKeDumper::Write` asks an object for its names, attributes and children and returns one line
 * per entry. The `Node` class supplies the tree, with a null child, a cycle and an optional group
 * level.
 */
#include "pke/Dump.h"

#include "bqge/Matrix3d.h"
#include "pke/IDed.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(DumpAttrs, FormatsEachKindOfValue) {
    PKeDumpAttrs attrs;
    attrs.AddAttr(L"Text", L"abc");
    attrs.AddAttr(L"Signed", std::int32_t{-7});
    // Above 2147483647, the largest signed 32-bit value, so formatting it as signed would print a
    // negative number.
    attrs.AddAttr(L"Unsigned", std::uint32_t{4000000000u});
    attrs.AddAttr(L"Double", 2.0 / 3.0, 3);
    attrs.AddAttr(L"Nan", std::nan(""), 2);
    // The `%FN7` prefix is taken off the name and its number becomes the field hint: the attribute
    // is found as `Visible` with hint 7. Names without a prefix get -1.
    attrs.AddAttrBool(L"%FN7Visible", true);
    attrs.AddAttrPoint(L"Origin", BqGePoint3d(1, -2.5, 0), 2);
    BqGeMatrix3d m;
    m(0, 3) = 5;
    attrs.AddAttrMatrix(L"Matrix", m, 1);
    PKeDumpTableAttr table({L"Name"});
    table.AddRow({L"red"});
    // The table has one column, so the second cell is dropped and the text shows `[blue]` alone.
    table.AddRow({L"blue", L"ignored"});
    attrs.AddAttr(L"ColorStyles", std::move(table));

    const std::vector<std::pair<const wchar_t*, const wchar_t*>> expected{
        {L"Text", L"abc"},
        {L"Signed", L"-7"},
        {L"Unsigned", L"4000000000"},
        {L"Double", L"0.667"},
        {L"Nan", L"nan"},
        {L"Visible", L"true"},
        {L"Origin", L"[X=1.00, Y=-2.50, Z=0.00]"},
        {L"Matrix", L"[1.0, 0.0, 0.0, 5.0] [0.0, 1.0, 0.0, 0.0] [0.0, 0.0, 1.0, 0.0] [0.0, 0.0, 0.0, 1.0]"},
        {L"ColorStyles", L"[red] [blue]"},
    };
    // Stops the test on a mismatch, because the loop below indexes both lists by the same `i`.
    ASSERT_EQ(attrs.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(attrs.Attrs()[i].name, expected[i].first);
        EXPECT_EQ(attrs.Attrs()[i].value, expected[i].second) << attrs.Attrs()[i].name.ToUtf8();
    }
    EXPECT_EQ(attrs.Find(L"Visible")->fieldHint, 7);
    EXPECT_EQ(attrs.Find(L"Text")->fieldHint, -1);
    ASSERT_NE(attrs.Find(L"ColorStyles")->table, nullptr);
    EXPECT_EQ(attrs.Find(L"ColorStyles")->table->RowCount(), 2u);
}

namespace {

/// A node of a small dump tree whose dump calls its base first, as every override must.
class Node : public IDumpObj {
public:
    explicit Node(const wchar_t* name) : m_name(name) {}
    std::vector<IDumpObj*> children;
    bool wrapInGroup = false;

    void Dump_Name(std::vector<WBxString16>& names) const override {
        IDumpObj::Dump_Name(names);
        names.push_back(m_name);
    }
    void Dump_Attributes(PKeDumpAttrs& attrs) const override {
        IDumpObj::Dump_Attributes(attrs);
        attrs.AddAttr(L"Count", static_cast<std::int32_t>(children.size()));
    }
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& out) const override {
        IDumpObj::Dump_Children(type, label, out);
        if (type != eOwnedChildren)
            return;
        // A new group is made at each call and the node keeps no pointer to it, so it is up to the
        // receiver of `out` to free it. The group's children are the node's own and must not be
        // freed with it.
        if (wrapInGroup)
            out.push_back(new PKeDumpGroup(L"Group", children));
        else
            out.insert(out.end(), children.begin(), children.end());
    }

private:
    WBxString16 m_name;
};

} // namespace

TEST(Dumper, WritesTheTreeDeletesTemporariesAndStopsAtCycles) {
    Node root(L"root"), leaf(L"leaf");
    // `Count = 3` includes the null entry and the root itself. The group adds a level, so the
    // children are indented by four spaces; the repeated root gets a single line instead of being
    // walked again.
    root.children = {&leaf, nullptr, &root};
    root.wrapInGroup = true;
    const std::vector<WBxString16> lines = PKeDumper::Write(&root, IDumpObj::eOwnedChildren);
    const std::vector<WBxString16> expected{
        L"root", L"  Count = 3", L"  Group", L"    leaf", L"      Count = 0", L"    [NULL]", L"    root (shown above)",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(PKeDumper::Write(&root, IDumpObj::eReferencedChildren).size(), 2u); // name and attribute only
}

TEST(Dumper, NamesARuntimeObjectByItsMetaType) {
    const PKeIDed object;
    std::vector<WBxString16> names;
    object.Dump_Name(names);
    EXPECT_EQ(names, std::vector<WBxString16>{L"PKeIDed"});
}
