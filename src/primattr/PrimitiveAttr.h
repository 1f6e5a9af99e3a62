#pragma once

#include "pke/CountedObj.h"
#include "pke/Dump.h"
#include "pke/SmartPtr.h"
#include "wbx/Result.h"
#include "win/String.h"

#include <cstdint>
#include <type_traits>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class QGxDrawTarget;
class TNxPrimAttrCtx;
class TNxXMLContext;

/// The kinds of primitive attribute: each names one slot of the attribute context. Classes that share a
/// kind compete for its slot.
struct TNxPrimitiveAttrType {
    enum EPrimitiveAttrType : std::int32_t {
        eBackfaceMaterial = 0,
        eColorMaterial = 2,
        eDepthPriority = 3,
        eFaceCulling = 4,
        eLineStyle = 5,
        eMarkerStyle = 6,
        eSlicingPlane = 7,
        eTextStyle = 8,
        eTexture = 9,
        eNonScalable = 10,
        eDepthRange = 11,
        eVisibility = 12,
        eSelectable = 13,
        eSwitchCase = 14,
        eTextStyleManager = 15,
        eMeshAspects = 16,
        eBillboard = 17,
        eMultiPass = 18,
        eViewPlacement = 19,
        eNXDExport = 20,
        eLayer = 21,
        ePrintable = 22,
        eTransparencyOverride = 23,
        e3DAAlwaysReadable = 24,
        eEnableDepthModify = 25,
        eTextureType = 26,
        eChildrenAreSelectable = 27,
        eWorkplaneLabel = 28,
        eRelativePosition = 29,
        e2dRetainedCurve = 30,
    };
    /// The number of slots of the attribute context.
    static constexpr int kKindCount = 33;
};

/// One piece of draw state (a colour, a line style, a visibility…) with a priority, shared by the
/// stacks that hang it on items, lists and nodes. While a traversal applies it, it holds the slot of its
/// kind in the attribute context if its priority is at least that of the one in force there.
class TNxPrimitiveAttr : public PKeCountedObj {
public:
    using EPrimitiveAttrType = TNxPrimitiveAttrType::EPrimitiveAttrType;

    explicit TNxPrimitiveAttr(int priority = 1) : m_priority(priority) {}
    explicit TNxPrimitiveAttr(const PKeStream*) {}
    /// A copy starts with no use.
    TNxPrimitiveAttr(const TNxPrimitiveAttr& other) : PKeCountedObj(other), m_priority(other.m_priority) {}
    /// Keeps this attribute's use count.
    TNxPrimitiveAttr& operator=(const TNxPrimitiveAttr& other) {
        m_priority = other.m_priority;
        return *this;
    }
    ~TNxPrimitiveAttr() override = default;

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    /// Takes the slot of this kind when the priority allows, then `OnApply`. Allocates nothing.
    virtual void Apply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx);
    /// Undoes `Apply` when this attribute is the one in force for its kind; else does nothing.
    virtual void UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx);
    virtual void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx);
    /// Pops the draw-target state that most `OnApply`s push.
    virtual void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx);
    virtual void SetPriority(int priority) { m_priority = priority; }
    virtual int GetPriority() const { return m_priority; }
    virtual EPrimitiveAttrType GetPrimitiveType() const = 0;
    virtual void AddToDump(CStringArray& lines) const;
    virtual void AddToXML(TNxXMLContext* context) const;
    /// Same kind and same drawn value; the priority is never compared. Call it as `a.IsEqual(b)` or
    /// `a == b`: the left operand's override decides.
    virtual bool operator==(TNxPrimitiveAttr& other) = 0;
    bool IsEqual(const TNxPrimitiveAttr& other) const {
        return const_cast<TNxPrimitiveAttr*>(this)->operator==(const_cast<TNxPrimitiveAttr&>(other));
    }

    template <class Io> void Fields(Io& io) { io(m_priority); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxPrimitiveAttr* clone, PKeCloneCommander* commander) const;

protected:
    /// The common start of a subclass's `operator==`.
    bool SameKind(const TNxPrimitiveAttr& other) const { return GetPrimitiveType() == other.GetPrimitiveType(); }
    /// The two lines every dump ends with.
    void AddBaseDumpLines(CStringArray& lines) const;

private:
    std::int32_t m_priority = 1;
};

PKeMetaType* _InitMeta(const TNxPrimitiveAttr*);
PKeMetaType* _GetMeta(const TNxPrimitiveAttr*);

/// Declares the meta operations every concrete attribute class answers.
#define TNX_PRIMATTR_META(Class)                                                                                       \
    PKeMetaType* _InitMeta(const Class*);                                                                              \
    PKeMetaType* _GetMeta(const Class*)

/// The stored-field declarations every attribute class with fields of its own has.
#define TNX_PRIMATTR_STORED(Class)                                                                                     \
    void Save(PKeStream& stream) const;                                                                                \
    void Load(PKeStream& stream);                                                                                      \
    WBxResult Clone(Class* clone, PKeCloneCommander* commander) const

/// `other` as a `T` when it is of the same kind as `self` (the start of every `operator==`), else null.
template <class T> const T* TNxSameKindAs(const TNxPrimitiveAttr& self, const TNxPrimitiveAttr& other) {
    return self.GetPrimitiveType() == other.GetPrimitiveType() ? dynamic_cast<const T*>(&other) : nullptr;
}

/// `a == b` for attributes of any two classes: the left operand's override decides. Without this the
/// members of two different classes would both match (one of them reversed) and neither would win.
template <class L, class R>
requires std::is_base_of_v<TNxPrimitiveAttr, std::remove_cv_t<L>> &&
    std::is_base_of_v<TNxPrimitiveAttr, std::remove_cv_t<R>> &&
    (!std::is_same_v<std::remove_cv_t<L>, TNxPrimitiveAttr> ||
     !std::is_same_v<std::remove_cv_t<R>, TNxPrimitiveAttr>)bool
    operator==(L& left, R& right) {
    return static_cast<const TNxPrimitiveAttr&>(left).IsEqual(right);
}

/// An empty base of debug data views.
class TnDataViewBase : public IDumpObj {
public:
    TnDataViewBase() = default;
    TnDataViewBase(const TnDataViewBase&) = default;
    TnDataViewBase& operator=(const TnDataViewBase&) = default;
    ~TnDataViewBase() override = default;
};
