#pragma once

#include "wbx/String16.h"

#include <cstdint>
#include <memory>
#include <vector>

class BqGeMatrix3d;
class BqGePoint3d;

class PKeDumpAttrs;

/// An object that can show itself in the runtime's debug dump: a name, named attributes and children.
/// Every override calls its base version first, so that base entries come before the derived ones.
class IDumpObj {
public:
    /// Which children a dump asks for: the objects this one holds, or those it only refers to.
    enum ChildrenType : std::int32_t { eOwnedChildren = 0, eReferencedChildren = 1 };

    IDumpObj() = default;
    IDumpObj(const IDumpObj&) = default;
    IDumpObj& operator=(const IDumpObj&) = default;
    virtual ~IDumpObj();

    /// Appends the lines that name this object; the first is the title.
    virtual void Dump_Name(std::vector<WBxString16>& names) const;
    /// Appends the children of the given kind. `label` may be set to title the group of children. The
    /// objects stay owned by whoever holds them, except temporary ones (`Dump_IsTemporary`), which pass to
    /// the caller.
    virtual void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const;
    virtual void Dump_Attributes(PKeDumpAttrs& attrs) const;
    /// True for an object made only to appear in a dump; the dumper deletes it once shown.
    virtual bool Dump_IsTemporary() const;
};

/// A named table shown as one attribute of a dump: column titles, then rows of cells.
class PKeDumpTableAttr {
public:
    PKeDumpTableAttr() = default;
    explicit PKeDumpTableAttr(std::vector<WBxString16> columns) : m_columns(std::move(columns)) {}

    /// A row shorter than the table is padded with empty cells; a longer one is cut to the columns.
    void AddRow(std::vector<WBxString16> cells);

    std::size_t RowCount() const { return m_rows.size(); }
    const WBxString16& Column(std::size_t c) const { return m_columns[c]; }

    /// One line: the rows in brackets, cells separated by ", ": "[a, b] [c, d]".
    WBxString16 Text() const;

private:
    std::vector<WBxString16> m_columns{};
    std::vector<std::vector<WBxString16>> m_rows{};
};

/// The named attributes of one dumped object, in the order they were added.
///
/// A name may begin with a field hint "%FN" and a digit (e.g. "%FN7Visible"): the hint asks a dump viewer
/// to give the field that many columns; it is kept apart from the name.
class PKeDumpAttrs {
public:
    struct Attr {
        WBxString16 name{};
        WBxString16 value{};
        std::int32_t fieldHint = -1; ///< the digit of a "%FN" prefix; -1 without one
        std::shared_ptr<const PKeDumpTableAttr> table{};
    };

    void AddAttr(const WBxString16& name, const WBxString16& value);
    void AddAttr(const WBxString16& name, const wchar_t* value);
    void AddAttr(const WBxString16& name, std::int32_t value);
    void AddAttr(const WBxString16& name, std::uint32_t value);
    /// Fixed notation with `precision` decimals; NaN and infinities are written "nan", "inf", "-inf".
    void AddAttr(const WBxString16& name, double value, std::int32_t precision = 6);
    void AddAttr(const WBxString16& name, PKeDumpTableAttr table);
    void AddAttr(const WBxString16& name, bool) = delete; // use AddAttrBool
    void AddAttrBool(const WBxString16& name, bool value);
    /// "[X=x, Y=y, Z=z]", each with `precision` decimals.
    void AddAttrPoint(const WBxString16& name, const BqGePoint3d& point, std::int32_t precision = 6);
    /// The four rows "[a, b, c, d]" joined by spaces.
    void AddAttrMatrix(const WBxString16& name, const BqGeMatrix3d& matrix, std::int32_t precision = 6);

    const std::vector<Attr>& Attrs() const { return m_attrs; }
    std::size_t Count() const { return m_attrs.size(); }
    /// The first attribute of that name (hint removed), or null.
    const Attr* Find(const WBxString16& name) const;

private:
    void Add(const WBxString16& name, WBxString16 value);

    std::vector<Attr> m_attrs{};
};

/// A dump node made only to group children under a title; it deletes nothing it shows.
class PKeDumpGroup final : public IDumpObj {
public:
    PKeDumpGroup(WBxString16 name, std::vector<IDumpObj*> children)
        : m_name(std::move(name)), m_children(std::move(children)) {}

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    bool Dump_IsTemporary() const override { return true; }

private:
    WBxString16 m_name{};
    std::vector<IDumpObj*> m_children{};
};

/// Writes the dump of an object tree as indented text, one line per name and attribute.
class PKeDumper {
public:
    /// Walks `root` and the children of `type` below it. An object that is its own ancestor is shown by name
    /// only, so that cycles end the walk. Temporary children are deleted after use.
    static std::vector<WBxString16> Write(const IDumpObj* root, IDumpObj::ChildrenType type);
};
