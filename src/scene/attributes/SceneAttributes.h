#pragma once

#include "bqge/Plane.h"
#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "pke/SmartPtr.h"
#include "qg/Material.h"
#include "qg/SlicerCapper.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "wbx/String16.h"

#include <cstdint>
#include <functional>
#include <map>

class TNxAttributeStack;
class TNxPrimAttrStack;
class TNxSceneNode;

// The concrete scene attributes that a node's owner puts on a node's attribute stack.

/// Whether the occurrences below are drawn.
class TNxSceneVisibilityAttr : public TNxOccSpecAttribute {
public:
    explicit TNxSceneVisibilityAttr(bool visible) : m_visible(visible) {}
    explicit TNxSceneVisibilityAttr(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    TNxSceneVisibilityAttr(const TNxSceneVisibilityAttr& other) = default;
    TNxSceneVisibilityAttr& operator=(const TNxSceneVisibilityAttr& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    bool IsVisibilityAttr() const override { return true; }
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    virtual void SetVisibility(bool visible) {
        m_visible = visible;
        Changed();
    }
    virtual bool IsVisible() const { return m_visible; }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Io> void Fields(Io& io);
    WBxResult Clone(TNxSceneVisibilityAttr* clone, PKeCloneCommander* commander) const;

protected:
    const wchar_t* DumpTitle() const;

private:
    bool m_visible = true;
};

/// A visibility attribute that also takes part in the light-weight visibility search. Transient.
class TNxLightWeightVisibilityAttr : public TNxSceneVisibilityAttr {
public:
    explicit TNxLightWeightVisibilityAttr(bool visible) : TNxSceneVisibilityAttr(visible) {}
    TNxLightWeightVisibilityAttr(const TNxLightWeightVisibilityAttr& other) = default;
    TNxLightWeightVisibilityAttr& operator=(const TNxLightWeightVisibilityAttr& other) = default;

    PKeMetaType* GetMeta() const override;
    bool IsLightWeightVisibilityAttr() const override { return true; }
    void SetVisibility(bool visible) override { TNxSceneVisibilityAttr::SetVisibility(visible); }
    bool IsVisible() const override { return TNxSceneVisibilityAttr::IsVisible(); }
};

/// Whether the occurrences below can be picked.
class TNxSceneSelectabilityAttr : public TNxOccSpecAttribute {
public:
    explicit TNxSceneSelectabilityAttr(bool selectable) : m_selectable(selectable) {}
    explicit TNxSceneSelectabilityAttr(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    TNxSceneSelectabilityAttr(const TNxSceneSelectabilityAttr& other) = default;
    TNxSceneSelectabilityAttr& operator=(const TNxSceneSelectabilityAttr& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    bool IsSelectabilityAttr() const override { return true; }
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    virtual void SetSelectability(bool selectable) {
        m_selectable = selectable;
        Changed();
    }
    virtual bool IsSelectable() const { return m_selectable; }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Io> void Fields(Io& io);
    WBxResult Clone(TNxSceneSelectabilityAttr* clone, PKeCloneCommander* commander) const;

private:
    bool m_selectable = true;
};

/// Marks a node whose non-local occurrence attributes are left out of the walk. Transient.
class TNxLightWeightSceneAttr : public TNxOccSpecAttribute {
public:
    explicit TNxLightWeightSceneAttr(bool lightWeight) : m_lightWeight(lightWeight) {}
    TNxLightWeightSceneAttr(const TNxLightWeightSceneAttr& other) = default;
    TNxLightWeightSceneAttr& operator=(const TNxLightWeightSceneAttr& other);

    PKeMetaType* GetMeta() const override;
    bool IsLightWeightSceneAttr() const override { return true; }
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    virtual void SetLightWeightScene(bool lightWeight) {
        m_lightWeight = lightWeight;
        Changed();
    }
    virtual bool IsLightWeightScene() const { return m_lightWeight; }

private:
    bool m_lightWeight = false;
};

/// Cuts the occurrences below by one or two planes (given in the space of the reference node).
class TNxSceneSlicingAttr : public TNxOccSpecAttribute {
public:
    enum ESlicingMode : std::uint32_t { eNone = 0, eHalfSpace = 1, eQuarterSpace = 2, eThreeQuarterSpace = 3 };

    TNxSceneSlicingAttr() = default;
    explicit TNxSceneSlicingAttr(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    TNxSceneSlicingAttr(const TNxSceneSlicingAttr& other) = default;
    TNxSceneSlicingAttr& operator=(const TNxSceneSlicingAttr& other);

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    bool IsSlicingAttr() const override { return true; }
    void AddToDump(CStringArray& lines) const override;

    /// Plane 0 for 0, plane 1 for any other index.
    const BqGePlane& GetPlane(int i) const { return i == 0 ? m_plane0 : m_plane1; }
    /// Sets plane 0 or 1; other indexes are ignored.
    void SetPlane(int i, const BqGePlane& plane);
    const PKeRef<TNxSceneNode>& GetRefNode() const { return m_refNode; }
    void SetRefNode(PKeRef<TNxSceneNode> node) {
        m_refNode = std::move(node);
        Changed();
    }
    ESlicingMode GetSlicingMode() const { return m_mode; }
    void SetSlicingMode(ESlicingMode mode) {
        m_mode = mode;
        Changed();
    }
    /// "eNone", "eHalfSpace", …; null for a value outside the enumeration.
    static const wchar_t* ModeName(std::uint32_t mode);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    template <class Io> void Fields(Io& io);
    WBxResult Clone(TNxSceneSlicingAttr* clone, PKeCloneCommander* commander) const;

private:
    friend class TNxSceneSliceCapAttr;
    PKeRef<TNxSceneNode> m_refNode{};
    BqGePlane m_plane0{};
    BqGePlane m_plane1{};
    ESlicingMode m_mode = eNone;
};

/// A slicing attribute whose cut faces are capped with a material.
class TNxSceneSliceCapAttr : public TNxSceneSlicingAttr {
public:
    TNxSceneSliceCapAttr() = default;
    explicit TNxSceneSliceCapAttr(const PKeStream* stream) : TNxSceneSlicingAttr(stream) {}
    TNxSceneSliceCapAttr(const TNxSceneSliceCapAttr& other) = default;
    TNxSceneSliceCapAttr& operator=(const TNxSceneSliceCapAttr& other);

    PKeMetaType* GetMeta() const override;
    const QGxMaterial& GetCapMaterial() const { return m_capMaterial; }
    void SetCapMaterial(const QGxMaterial& material) {
        m_capMaterial = material;
        Changed();
    }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    template <class Io> void Fields(Io& io);
    WBxResult Clone(TNxSceneSliceCapAttr* clone, PKeCloneCommander* commander) const;

private:
    QGxMaterial m_capMaterial{};
};

/// A section view: how many quadrants are cut away, the planes and how the cut is filled.
class TNxSectionViewAttr : public TNxOccSpecAttribute {
public:
    enum ESlicingMode : std::uint32_t { eNone = 0, eHalf = 1, eQuarter = 2, eThreeQuarters = 3 };

    TNxSectionViewAttr() = default;
    explicit TNxSectionViewAttr(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    TNxSectionViewAttr(const TNxSectionViewAttr& other) = default;
    /// Copies capping style, mode and plane descriptions only: priority, flags and paths stay.
    void operator=(const TNxSectionViewAttr& other);
    /// Equal modes, capping styles and plane descriptions (each plane geometrically, with its settings);
    /// two without plane descriptions are never equal.
    bool operator==(const TNxSectionViewAttr& other) const;
    bool operator!=(const TNxSectionViewAttr& other) const { return !(*this == other); }

    PKeMetaType* GetMeta() const override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    const QGxSectionPlaneDescs& GetPlaneDescs() const { return m_planes; }
    void SetPlaneDescs(const QGxSectionPlaneDescs& planes) {
        m_planes = planes;
        Changed();
    }
    const QGxCappingStyle& GetCappingStyle() const { return m_cappingStyle; }
    void SetCappingStyle(const QGxCappingStyle& style) {
        m_cappingStyle = style;
        Changed();
    }
    ESlicingMode GetSlicingMode() const { return m_mode; }
    void SetSlicingMode(ESlicingMode mode) {
        m_mode = mode;
        Changed();
    }
    static const wchar_t* ModeName(std::uint32_t mode);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Io> void Fields(Io& io);
    WBxResult Clone(TNxSectionViewAttr* clone, PKeCloneCommander* commander) const;

private:
    ESlicingMode m_mode = eNone;
    QGxSectionPlaneDescs m_planes{};
    QGxCappingStyle m_cappingStyle{};
};

/// Marks the occurrence being edited.
class TNxEditTargetAttr : public TNxOccSpecAttribute {
public:
    TNxEditTargetAttr() = default;
    explicit TNxEditTargetAttr(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    PKeMetaType* GetMeta() const override;
    bool IsEditTargetAttr() const override { return true; }
    void AddToDump(CStringArray& lines) const override;
};

/// Marks the occurrence whose sketch is being edited.
class TNxSketchEditTargetAttr : public TNxOccSpecAttribute {
public:
    TNxSketchEditTargetAttr() = default;
    TNxSketchEditTargetAttr(const TNxSketchEditTargetAttr& other) = default;
    TNxSketchEditTargetAttr& operator=(const TNxSketchEditTargetAttr& other);
    void AddToDump(CStringArray& lines) const override;
    virtual bool IsSketchEditTargetAttr() const { return true; }
};

/// Draws the occurrences below in a visual style.
class TNxVisualStyleAttr : public TNxOccSpecAttribute {
public:
    static constexpr std::uint32_t kLastStyle = 10;

    explicit TNxVisualStyleAttr(std::uint32_t style) : m_style(style) {}
    explicit TNxVisualStyleAttr(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    TNxVisualStyleAttr(const TNxVisualStyleAttr& other) = default;
    TNxVisualStyleAttr& operator=(const TNxVisualStyleAttr& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    virtual void SetVisualStyle(std::uint32_t style) {
        m_style = style;
        Changed();
    }
    virtual std::uint32_t GetVisualStyle() const { return m_style; }
    /// The style's name ("No Visual Style" past the last one), in one shared string that every call
    /// overwrites.
    const WBxString16& ToString() const;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Io> void Fields(Io& io);
    WBxResult Clone(TNxVisualStyleAttr* clone, PKeCloneCommander* commander) const;

private:
    std::uint32_t m_style = 0;
};

/// Names the design view whose cached attributes the walk adds at this occurrence.
class TNxReferencedDVAttribute : public TNxOccSpecAttribute {
public:
    TNxReferencedDVAttribute() = default;
    TNxReferencedDVAttribute(const TNxReferencedDVAttribute& other) = default;
    TNxReferencedDVAttribute& operator=(const TNxReferencedDVAttribute& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToDump(CStringArray& lines) const override;

    const WBxString16& GetDesignView() const { return m_designView; }
    void SetDesignView(const WBxString16& name) {
        m_designView = name;
        Changed();
    }

private:
    WBxString16 m_designView{};
};

/// Caches, per design-view name, an attribute stack for the node that carries it.
class TNxDVAttribute : public TNxAttribute {
public:
    using Cache = std::map<WBxString16, SmartPtr<TNxAttributeStack>, std::less<WBxString16>,
                           PKeAllocator<std::pair<const WBxString16, SmartPtr<TNxAttributeStack>>>>;

    TNxDVAttribute() = default;
    TNxDVAttribute(const TNxDVAttribute& other);
    TNxDVAttribute& operator=(const TNxDVAttribute& other);
    ~TNxDVAttribute() override;
    void ReleaseHeld() override;

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void AddToDump(CStringArray& lines) const override;

    /// A new empty stack in the transient segment under `name`, replacing what was there.
    SmartPtr<TNxAttributeStack> AddCache(const WBxString16& name);
    /// The stack under `name`, or null.
    SmartPtr<TNxAttributeStack> GetCache(const WBxString16& name) const;
    void RemoveCache(const WBxString16& name);
    const Cache& GetCaches() const { return m_cache; }
    /// Also of the cached stacks.
    std::uint64_t NewestRevision() const override;

private:
    Cache m_cache{};
};

/// Primitive attributes bound to an occurrence: the stack (counted, one use held here) that drawing applies
/// there. Made by the classes that use it and by loading.
class TNxScenePrimAttrStack : public TNxOccSpecAttribute {
public:
    explicit TNxScenePrimAttrStack(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    ~TNxScenePrimAttrStack() override;

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    TNxPrimAttrStack* GetPrimAttrStack() const { return m_primAttrStack; }
    /// Holds a use of the new stack and releases the old one.
    void SetPrimAttrStack(TNxPrimAttrStack* stack);

    template <class Io> void Fields(Io& io);
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxScenePrimAttrStack* clone, PKeCloneCommander* commander) const;

protected:
    TNxScenePrimAttrStack() = default;
    TNxScenePrimAttrStack(const TNxScenePrimAttrStack& other);

private:
    TNxPrimAttrStack* m_primAttrStack = nullptr;
};

PKeMetaType* _InitMeta(const TNxScenePrimAttrStack*);
PKeMetaType* _GetMeta(const TNxScenePrimAttrStack*);
PKeMetaType* _InitMeta(const TNxSceneVisibilityAttr*);
PKeMetaType* _GetMeta(const TNxSceneVisibilityAttr*);
PKeMetaType* _InitMeta(const TNxLightWeightVisibilityAttr*);
PKeMetaType* _GetMeta(const TNxLightWeightVisibilityAttr*);
PKeMetaType* _InitMeta(const TNxSceneSelectabilityAttr*);
PKeMetaType* _GetMeta(const TNxSceneSelectabilityAttr*);
PKeMetaType* _InitMeta(const TNxLightWeightSceneAttr*);
PKeMetaType* _GetMeta(const TNxLightWeightSceneAttr*);
PKeMetaType* _InitMeta(const TNxSceneSlicingAttr*);
PKeMetaType* _GetMeta(const TNxSceneSlicingAttr*);
PKeMetaType* _InitMeta(const TNxSceneSliceCapAttr*);
PKeMetaType* _GetMeta(const TNxSceneSliceCapAttr*);
PKeMetaType* _InitMeta(const TNxSectionViewAttr*);
PKeMetaType* _GetMeta(const TNxSectionViewAttr*);
PKeMetaType* _InitMeta(const TNxEditTargetAttr*);
PKeMetaType* _GetMeta(const TNxEditTargetAttr*);
PKeMetaType* _InitMeta(const TNxVisualStyleAttr*);
PKeMetaType* _GetMeta(const TNxVisualStyleAttr*);
