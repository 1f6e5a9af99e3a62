/*
 * Turns a tree of objects into indented text lines. The walk starts at the root and asks an object
 * for its names, its attributes and its children, and writes them in that order, two spaces deeper
 * per level. Attribute values become text as they are added, so the walk only joins strings. It
 * keeps track of the objects it is inside, which stops it where one leads back to itself.
 */
#include "pke/Dump.h"

#include "bqge/Matrix3d.h"

#include <fmt/format.h>

#include <cmath>
#include <unordered_set>

namespace {

WBxString16 Widen(const std::string& text) { return WBxString16::FromUtf8(text); }

// Infinity and nan get fixed spellings, and the precision is held to 0 to 17: -1 prints no
// decimals, 40 prints 17.
WBxString16 FormatFixed(double value, std::int32_t precision) {
    if (std::isnan(value))
        return L"nan";
    if (std::isinf(value))
        return value > 0 ? L"inf" : L"-inf";
    const int digits = precision < 0 ? 0 : (precision > 17 ? 17 : precision);
    return Widen(fmt::format("{:.{}f}", value, digits));
}

} // namespace

IDumpObj::~IDumpObj() = default;

void IDumpObj::Dump_Name(std::vector<WBxString16>&) const {}

void IDumpObj::Dump_Children(ChildrenType, WBxString16&, std::vector<IDumpObj*>&) const {}

void IDumpObj::Dump_Attributes(PKeDumpAttrs&) const {}

bool IDumpObj::Dump_IsTemporary() const { return false; }

void PKeDumpTableAttr::AddRow(std::vector<WBxString16> cells) {
    // Makes the row as wide as the column list: a short one gains empty cells, and cells past the
    // last column are dropped.
    cells.resize(m_columns.size());
    m_rows.push_back(std::move(cells));
}

WBxString16 PKeDumpTableAttr::Text() const {
    WBxString16 text;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (r != 0)
            text += L" ";
        text += L"[";
        for (std::size_t c = 0; c < m_rows[r].size(); ++c) {
            if (c != 0)
                text += L", ";
            text += m_rows[r][c];
        }
        text += L"]";
    }
    return text;
}

void PKeDumpAttrs::Add(const WBxString16& name, WBxString16 value) {
    Attr attr;
    attr.value = std::move(value);
    const std::wstring& raw = name.str();
    // A leading "%FN" and one digit become the hint and leave the name: "%FN2Width" gives hint 2
    // and name "Width". Only one digit is taken, so "%FN12" gives hint 1 and name "2". The size
    // test keeps raw[3] in range.
    if (raw.size() > 3 && raw.compare(0, 3, L"%FN") == 0 && raw[3] >= L'0' && raw[3] <= L'9') {
        attr.fieldHint = raw[3] - L'0';
        attr.name = WBxString16(raw.substr(4));
    } else {
        attr.name = name;
    }
    m_attrs.push_back(std::move(attr));
}

void PKeDumpAttrs::AddAttr(const WBxString16& name, const WBxString16& value) { Add(name, value); }

void PKeDumpAttrs::AddAttr(const WBxString16& name, const wchar_t* value) {
    Add(name, WBxString16(value ? value : L""));
}

void PKeDumpAttrs::AddAttr(const WBxString16& name, std::int32_t value) { Add(name, Widen(fmt::format("{}", value))); }

void PKeDumpAttrs::AddAttr(const WBxString16& name, std::uint32_t value) { Add(name, Widen(fmt::format("{}", value))); }

void PKeDumpAttrs::AddAttr(const WBxString16& name, double value, std::int32_t precision) {
    Add(name, FormatFixed(value, precision));
}

void PKeDumpAttrs::AddAttr(const WBxString16& name, PKeDumpTableAttr table) {
    // The text is made before the table is moved away below; Add appends, so back() is then the
    // attribute just made.
    WBxString16 text = table.Text();
    Add(name, std::move(text));
    m_attrs.back().table = std::make_shared<const PKeDumpTableAttr>(std::move(table));
}

void PKeDumpAttrs::AddAttrBool(const WBxString16& name, bool value) { Add(name, value ? L"true" : L"false"); }

void PKeDumpAttrs::AddAttrPoint(const WBxString16& name, const BqGePoint3d& p, std::int32_t precision) {
    Add(name, L"[X=" + FormatFixed(p.x, precision) + L", Y=" + FormatFixed(p.y, precision) + L", Z=" +
                  FormatFixed(p.z, precision) + L"]");
}

void PKeDumpAttrs::AddAttrMatrix(const WBxString16& name, const BqGeMatrix3d& matrix, std::int32_t precision) {
    WBxString16 text;
    for (int r = 0; r < 4; ++r) {
        if (r != 0)
            text += L" ";
        text += L"[";
        for (int c = 0; c < 4; ++c) {
            if (c != 0)
                text += L", ";
            text += FormatFixed(matrix(r, c), precision);
        }
        text += L"]";
    }
    Add(name, std::move(text));
}

const PKeDumpAttrs::Attr* PKeDumpAttrs::Find(const WBxString16& name) const {
    for (const Attr& attr : m_attrs)
        if (attr.name == name)
            return &attr;
    return nullptr;
}

void PKeDumpGroup::Dump_Name(std::vector<WBxString16>& names) const {
    IDumpObj::Dump_Name(names);
    names.push_back(m_name);
}

void PKeDumpGroup::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    IDumpObj::Dump_Children(type, label, children);
    children.insert(children.end(), m_children.begin(), m_children.end());
}

namespace {

struct DumpWalk {
    IDumpObj::ChildrenType type;
    std::vector<WBxString16> lines{};
    // Holds the objects from the root down to the one being visited, not all those seen: an object
    // shared by two branches is written in full under both.
    std::unordered_set<const IDumpObj*> onPath{};

    static WBxString16 Indent(std::size_t depth) { return WBxString16(std::wstring(depth * 2, L' ')); }

    void Visit(const IDumpObj* object, std::size_t depth) {
        std::vector<WBxString16> names;
        object->Dump_Name(names);
        WBxString16 title;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i != 0)
                title += L" ";
            title += names[i];
        }
        if (names.empty())
            title = L"(unnamed)";
        if (!onPath.insert(object).second) {
            lines.push_back(Indent(depth) + title + L" (shown above)");
            return;
        }
        lines.push_back(Indent(depth) + title);

        PKeDumpAttrs attrs;
        object->Dump_Attributes(attrs);
        for (const PKeDumpAttrs::Attr& attr : attrs.Attrs())
            lines.push_back(Indent(depth + 1) + attr.name + L" = " + attr.value);

        WBxString16 label;
        std::vector<IDumpObj*> children;
        object->Dump_Children(type, label, children);
        // A label takes a level of its own: for an object at depth 1 it stands at depth 2 and the
        // children at 3; without a label they stand at 2.
        std::size_t childDepth = depth + 1;
        if (!label.IsEmpty()) {
            lines.push_back(Indent(depth + 1) + label + L":");
            ++childDepth;
        }
        for (IDumpObj* child : children) {
            if (child == nullptr) {
                lines.push_back(Indent(childDepth) + L"[NULL]");
                continue;
            }
            // Owns a temporary child for this turn of the loop, so it is deleted after its subtree
            // is written, also when the visit throws. Other children are left alone.
            const std::unique_ptr<IDumpObj> temporary(child->Dump_IsTemporary() ? child : nullptr);
            Visit(child, childDepth);
        }
        // Must happen before the caller deletes a temporary object, or a later one at the same
        // address would be taken for a repeat.
        onPath.erase(object);
    }
};

} // namespace

std::vector<WBxString16> PKeDumper::Write(const IDumpObj* root, IDumpObj::ChildrenType type) {
    DumpWalk walk{type};
    if (root != nullptr)
        walk.Visit(root, 0);
    // The lines are a member of a local, which a plain return would copy.
    return std::move(walk.lines);
}
