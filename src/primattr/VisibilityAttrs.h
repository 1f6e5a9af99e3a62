/*
 * Declares four on/off attributes and one numeric one, each a TNxPrimitiveAttr holding a single
 * value. GetPrimitiveType names the slot an attribute competes for, and its priority is handed to
 * the base. Fields passes the value to whatever Io object visits it, while the stream constructors
 * hand the stream to the base alone. Apply is inherited except in the printable attribute, which
 * filters by device.
 */
#pragma once

#include "primattr/PrimitiveAttr.h"

// Attributes that only occupy their slot: drawing and picking ask the context whether what they draw is
// shown, selectable or printed, and which switch case is drawn. None touches the draw target.

/// Whether what it covers is shown.
class TNxVisibilityPrimAttr : public TNxPrimitiveAttr {
public:
    // The first argument is the flag: a lone integer converts to bool, so passing 5 gives a
    // visible attribute of priority 1, not one of priority 5.
    explicit TNxVisibilityPrimAttr(bool visible = true, int priority = 1)
        : TNxPrimitiveAttr(priority), m_bVisible(visible) {}
    // Only the base receives the stream; the flag keeps its initializer, true, until something
    // such as Fields sets it.
    explicit TNxVisibilityPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxVisibilityPrimAttr(const TNxVisibilityPrimAttr&) = default;
    TNxVisibilityPrimAttr& operator=(const TNxVisibilityPrimAttr&) = default;

    // Changes the member only and does not reapply anything. TNxWorkplaneLabelPrimAttr calls this
    // before applying its own visibility and puts the old value back after undoing it.
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsVisible() const { return m_bVisible; }

    /// Touches no draw state.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    // The same type is what the workplane label passes to the context to learn the priority of the
    // visibility in force.
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eVisibility; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    // Names the members an Io object gets to see; a member added to the class but not listed here
    // would be missed by it.
    template <class Io> void Fields(Io& io) { io(m_bVisible); }
    TNX_PRIMATTR_STORED(TNxVisibilityPrimAttr);

private:
    bool m_bVisible = true;
};

/// Whether what it covers can be picked (unless the context forces everything selectable).
class TNxSelectablePrimAttr : public TNxPrimitiveAttr {
public:
    // As with visibility, a single argument sets the flag and leaves the priority at 1.
    explicit TNxSelectablePrimAttr(bool selectable = true, int priority = 1)
        : TNxPrimitiveAttr(priority), m_bSelectable(selectable) {}
    explicit TNxSelectablePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxSelectablePrimAttr(const TNxSelectablePrimAttr&) = default;
    TNxSelectablePrimAttr& operator=(const TNxSelectablePrimAttr&) = default;

    void SetSelectable(bool selectable) { m_bSelectable = selectable; }
    bool IsSelectable() const { return m_bSelectable; }

    /// Touches no draw state.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eSelectable; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_bSelectable); }
    TNX_PRIMATTR_STORED(TNxSelectablePrimAttr);

private:
    // The initializer matters for the stream constructor, which does not set the flag itself.
    bool m_bSelectable = true;
};

/// Whether what it covers is printed. It enters the context only while drawing on a printing device.
class TNxPrintablePrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxPrintablePrimAttr(bool printable = true, int priority = 1)
        : TNxPrimitiveAttr(priority), m_bVisible(printable) {}
    explicit TNxPrintablePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxPrintablePrimAttr(const TNxPrintablePrimAttr&) = default;
    TNxPrintablePrimAttr& operator=(const TNxPrintablePrimAttr&) = default;

    // Stores into m_bVisible, the name that also appears in the XML and, as Visible, in the
    // attribute dump.
    void SetPrintable(bool printable) { m_bVisible = printable; }
    bool IsPrintable() const { return m_bVisible; }

    // Overrides Apply itself and not OnApply, so that off a printing device the base's work is
    // skipped altogether.
    void Apply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    // Must make the same decision as Apply, or an application would be undone that never took
    // place, or left in force.
    void UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    /// Touches no draw state.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::ePrintable; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_bVisible); }
    TNX_PRIMATTR_STORED(TNxPrintablePrimAttr);

private:
    // Whether the covered items are printed, despite the name; it is unrelated to the flag of
    // TNxVisibilityPrimAttr.
    bool m_bVisible = true;
};

/// Whether the children of what it covers can be picked.
class TNxChildrenAreSelectablePrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxChildrenAreSelectablePrimAttr(bool selectable = true, int priority = 1)
        : TNxPrimitiveAttr(priority), m_bChildrenAreSelectable(selectable) {}
    explicit TNxChildrenAreSelectablePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxChildrenAreSelectablePrimAttr(const TNxChildrenAreSelectablePrimAttr&) = default;
    TNxChildrenAreSelectablePrimAttr& operator=(const TNxChildrenAreSelectablePrimAttr&) = default;

    void SetChildrenAreSelectable(bool selectable) { m_bChildrenAreSelectable = selectable; }
    bool IsChildrenAreSelectable() const { return m_bChildrenAreSelectable; }

    /// Touches no draw state.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    // Has a slot of its own, so it does not compete with TNxSelectablePrimAttr, which uses
    // eSelectable.
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eChildrenAreSelectable; }
    bool operator==(TNxPrimitiveAttr& other) override;
    // This class declares no Dump_Attributes, so that call goes to the inherited version and the
    // flag shows only in this dump and the XML.
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_bChildrenAreSelectable); }
    TNX_PRIMATTR_STORED(TNxChildrenAreSelectablePrimAttr);

private:
    bool m_bChildrenAreSelectable = true;
};

/// The case a switch display list draws and picks.
class TNxSwitchCasePrimAttr : public TNxPrimitiveAttr {
public:
    // Here a lone integer is the priority, unlike in the boolean attributes, and the case stays 0;
    // giving a case takes the two-argument constructor.
    explicit TNxSwitchCasePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    /// Keeps the low 16 bits of the case.
    TNxSwitchCasePrimAttr(int switchCase, int priority)
        : TNxPrimitiveAttr(priority), m_iCase(static_cast<std::uint16_t>(switchCase)) {}
    explicit TNxSwitchCasePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxSwitchCasePrimAttr(const TNxSwitchCasePrimAttr&) = default;
    TNxSwitchCasePrimAttr& operator=(const TNxSwitchCasePrimAttr&) = default;

    // Returns 0 to 65535, which need not be the number that was passed in.
    int GetCase() const { return m_iCase; }
    // Truncates as the constructor does: 65536 becomes 0 and -1 becomes 65535.
    void SetCase(int switchCase) { m_iCase = static_cast<std::uint16_t>(switchCase); }

    /// Touches no draw state.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eSwitchCase; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    // No AddToXML is declared in this class, so XML export uses the inherited version.
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_iCase); }
    TNX_PRIMATTR_STORED(TNxSwitchCasePrimAttr);

private:
    // Unsigned and 16 bits wide, so negative cases cannot be represented.
    std::uint16_t m_iCase = 0;
};

// The five classes above have one entry each here, matching their TNX_PRIMATTR_STORED lines.
TNX_PRIMATTR_META(TNxVisibilityPrimAttr);
TNX_PRIMATTR_META(TNxSelectablePrimAttr);
TNX_PRIMATTR_META(TNxPrintablePrimAttr);
TNX_PRIMATTR_META(TNxChildrenAreSelectablePrimAttr);
TNX_PRIMATTR_META(TNxSwitchCasePrimAttr);
