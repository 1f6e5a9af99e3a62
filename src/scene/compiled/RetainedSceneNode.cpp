/*
 * Implements the base behaviour of a retained node: its hold on a spatial-index bridge node, its
 * attributes, and defaults for derived nodes. Compile changes are translated into the narrowest
 * invalidation of the bridge node that the change bits allow. Attributes and other rarely used
 * data sit in a separately allocated block, which is made on first use and dropped once it holds
 * nothing.
 */
#include "scene/compiled/RetainedSceneNode.h"

#include "graphics/GraphicsContext.h"
#include "graphics/ObserverRenderingContext.h"
#include "graphics/SpatialDBBridge.h"
#include "qg/DriverSettings.h"
#include "scene/compiled/CompileContext.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/nodes/SceneNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

TNxRetainedSceneNode::~TNxRetainedSceneNode() {
    // An observer cache that still names the node must not reach it afterwards.
    if (IsPrivateFlagsOn(kInObserverCache))
        TNxGCAttachedObserverRenderingContext::ForgetRetainedNode(this);
    if (m_bridgeNode) {
        // Detach has to come first, because Release gives up this node's reference and the pointer
        // may not be used after it.
        m_bridgeNode->Detach();
        m_bridgeNode->Release();
        m_bridgeNode = nullptr;
    }
}

void TNxRetainedSceneNode::SetSpatialDBBridgeNode(ISpatialDBBridgeNode* node) {
    if (node == m_bridgeNode)
        return;
    // The new node is referenced before the old one is released, so a release that sets off
    // further releases can't free it. Setting the same node again returns above and leaves the
    // counts alone.
    if (node)
        node->AddRef();
    if (m_bridgeNode)
        m_bridgeNode->Release();
    m_bridgeNode = node;
    m_spatialNodeState = node ? eBridgeNodeSet : eNoBridgeNode;
}

void TNxRetainedSceneNode::SetCompiledTransform(const BqGeMatrix3d& matrix) {
    // Without a bridge node the matrix is dropped, not kept for a node set later.
    if (m_bridgeNode)
        m_bridgeNode->SetTransform(matrix);
}

bool TNxRetainedSceneNode::IsExtentFinite(const BBox& box) {
    const BqGePoint3d origin{};
    const BqGePoint3d& lo = box.IsEmpty() ? origin : box.Min();
    const BqGePoint3d& hi = box.IsEmpty() ? origin : box.Max();
    const double values[] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    // Nonzero support narrows the limit to what a float can hold: 1e39 is finite as a double but
    // above FLT_MAX, about 3.4e38, and is then rejected. An empty box counts as the origin and
    // passes.
    const bool singleRange = GetVXRSupport() != 0;
    for (const double v : values) {
        if (!std::isfinite(v))
            return false;
        if (singleRange && (v > static_cast<double>(FLT_MAX) || v < -static_cast<double>(FLT_MAX)))
            return false;
    }
    return true;
}

void TNxRetainedSceneNode::InvalidateBridgeNode(TNxCompileContext* context, TNxCompiledSceneNode* node) {
    if (!m_bridgeNode || !context || !node)
        return;
    const std::uint32_t changes = node->ChangeBits();
    const TNxSceneNode* scene = node->SceneNode().GetTarget();
    if (scene && scene->IsCachedNode()) {
        // The cache step and the rebuild step below are independent, so a node whose content and
        // attributes both changed goes through both.
        if ((changes & TNxCompiledSceneNode::kContentChanged) || m_bridgeNode->NeedsCacheInvalidation())
            m_bridgeNode->InvalidateCache();
        constexpr std::uint32_t kRebuild =
            TNxCompiledSceneNode::kAttributesChanged | TNxCompiledSceneNode::kTransformChanged |
            TNxCompiledSceneNode::kChildrenChanged | TNxCompiledSceneNode::kCachedGraphicsChanged;
        if (changes & kRebuild) {
            // In full-node mode any of the four bits is enough; otherwise only the attribute bit
            // leads to a call.
            if (node->UseFullNodeForCachedGraphcis())
                m_bridgeNode->InvalidateFullNode();
            else if (changes & TNxCompiledSceneNode::kAttributesChanged)
                m_bridgeNode->InvalidateAttributes();
        }
        return;
    }
    const TNxGraphicsContext* graphics = context->GraphicsContext();
    // This is an equality and not a mask test: content together with a transform change takes the
    // full Invalidate, as does any change while slicing.
    if (changes == TNxCompiledSceneNode::kContentChanged && !(graphics && graphics->DoSlicing()))
        m_bridgeNode->InvalidateContent();
    else
        m_bridgeNode->Invalidate();
}

bool TNxRetainedSceneNode::QualifyForRender(TNxRenderContext*, TNxRenderParams::ERetainedRenderingType, int) {
    return IsVisible();
}

// Ignores both arguments and drops only the attributes; the bridge node stays.
void TNxRetainedSceneNode::Clear(EClearType, int) { ClearAllAttribute(); }

// The caller owns the result. With a null or mismatched parameter the new attribute keeps its
// defaults: type 0, id 0, visible.
TNxRetainedNodeAttr* TNxRetainedSceneNode::AcquireAttribue(TNxRetainedNodeAttr::EAttrType type,
                                                           const TNxRetainedAttrParam* param) {
    if (type != TNxRetainedNodeAttr::eVisibility)
        return nullptr;
    auto* attribute = new TNxRetainedNodeVisiblityAttr();
    attribute->SetParam(param);
    return attribute;
}

TNxRetainedSceneNode::Extras& TNxRetainedSceneNode::MakeExtras() {
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

// Keeps the block only while some field differs from its default. A field added to Extras must be
// tested here too, or its value would be lost with the block.
void TNxRetainedSceneNode::TrimExtras() {
    if (m_extras && m_extras->attributes.empty() && !m_extras->linkedBridgeNode && m_extras->belongedTxnId == 0)
        m_extras.reset();
}

void TNxRetainedSceneNode::ClearAllAttribute() {
    if (m_extras) {
        // The temporary takes the attributes and destroys them at the end of the statement, which
        // also frees the vector's storage.
        Attributes().swap(m_extras->attributes);
        TrimExtras();
    }
}

void TNxRetainedSceneNode::LinkedSpatialDBBridgeNode(ISpatialDBBridgeNode* node) {
    // Clearing a link on a node without extras allocates nothing. The link is stored without
    // adding a reference.
    if (node || m_extras) {
        MakeExtras().linkedBridgeNode = node;
        TrimExtras();
    }
}

void TNxRetainedSceneNode::AddAttribute(TNxRetainedNodeAttr* attribute) {
    if (!attribute)
        return;
    // The list takes ownership and isn't searched for duplicates; lookups return the first match.
    MakeExtras().attributes.emplace_back(attribute);
}

void TNxRetainedSceneNode::PushAndSetAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param) {
    // An unsupported type yields null, which AddAttribute ignores.
    AddAttribute(AcquireAttribue(type, param));
}

TNxRetainedNodeAttr* TNxRetainedSceneNode::GetAttribute(TNxRetainedNodeAttr::EAttrType type,
                                                        const TNxRetainedAttrParam* param) const {
    if (m_extras)
        for (const auto& attribute : m_extras->attributes)
            if (attribute->IsMatchedAttr(type, param))
                return attribute.get();
    return nullptr;
}

void TNxRetainedSceneNode::UpdateAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param) {
    // Changes an existing attribute only; a missing one isn't added.
    if (TNxRetainedNodeAttr* attribute = GetAttribute(type, param))
        attribute->SetParam(param);
}

void TNxRetainedSceneNode::RemoveAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param) {
    if (!m_extras)
        return;
    Attributes& attributes = m_extras->attributes;
    const auto it = std::find_if(attributes.begin(), attributes.end(),
                                 [&](const auto& attribute) { return attribute->IsMatchedAttr(type, param); });
    // Removes the first match only. The reference to the list must not be used after TrimExtras,
    // which may free the block holding it.
    if (it != attributes.end())
        attributes.erase(it);
    TrimExtras();
}

bool TNxRetainedSceneNode::QualifyDerivedNode(int, std::uint32_t, const PKeCountedObj*) { return false; }
void TNxRetainedSceneNode::ReleaseDerivedNode(int, const PKeCountedObj*) {
    // The three selection and pass bits are cleared together, so no stale state survives for the
    // next derived node.
    SetPrivateFlags(kSelectionGone | kSelectionCached | kInCurrentPass, false);
}
bool TNxRetainedSceneNode::RealizeDerivedNode(const TNxDerivedNodeRealizationContext&, const PKeCountedObj*) {
    return false;
}
void TNxRetainedSceneNode::BindToDrawTarget(QGxDrawTarget*, std::uint32_t, const PKeCountedObj*) {}
int TNxRetainedSceneNode::DerivedState(const PKeCountedObj*, int) const { return 0; }
void TNxRetainedSceneNode::ResetDerivedNode(const PKeCountedObj*) {
    SetPrivateFlags(kSelectionGone | kSelectionCached | kInCurrentPass, false);
}
