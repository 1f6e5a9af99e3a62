/*
 * Implements the handles that identify a client-graphics node, alone or narrowed to a body and an
 * entity. Database, segment and target questions are answered through the node reference. The
 * plain handle compares only nodes, while the extended one also weighs its body and entity.
 */
#include "graphics/client/CGxJPxObject.h"

#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "pke/Segment.h"
#include "pke/ufr/Rep.h"

#include <tuple>

CGxJPxObject::CGxJPxObject(PKeRef<TNxCustomGraphicsGroupDLNode> node)
    : m_node(std::move(node)), m_type(static_cast<JPx::ObjectTypeEnum>(TNxCustomGraphicsGroupDLNode::kObjectType)) {}

CGxJPxObject::CGxJPxObject(PKeRef<TNxCustomGraphicsGroupDLNode> node, JPx::ObjectTypeEnum type)
    : m_node(std::move(node)), m_type(type) {}

PKeDatabase* CGxJPxObject::Database() const { return PKe::DatabaseOf(m_node); }

UFRxRep* CGxJPxObject::Rep() const { return UFRx::RepOf(m_node); }

TNxCustomGraphicsGroupDLNode* CGxJPxObject::Object() const { return m_node.GetTarget(); }

bool CGxJPxObject::Equals(const JPxObjectBase* other) const {
    // CGxObj also answers for an extended handle, so a plain handle equals one on the same node
    // whatever its body and entity.
    const CGxJPxObject* o = other ? other->CGxObj() : nullptr;
    return o && m_node == o->m_node;
}

bool CGxJPxObject::Less(const JPxObjectBase* other) const {
    const CGxJPxObject* o = other ? other->CGxObj() : nullptr;
    return o && m_node < o->m_node;
}

CGxJPxObjectEx::CGxJPxObjectEx(PKeRef<TNxCustomGraphicsGroupDLNode> node, PKeRef<TNxCustomBodyNode> body,
                               PKeRef<TNxBodyDLEntity> entity, JPx::ObjectTypeEnum type)
    : CGxJPxObject(std::move(node), type), m_body(std::move(body)), m_entity(std::move(entity)) {}

bool CGxJPxObjectEx::Equals(const JPxObjectBase* other) const {
    const auto* o = dynamic_cast<const CGxJPxObjectEx*>(other);
    if (!o)
        return false;
    // Only this side's null is a wildcard. A handle without a body equals one with body X on the
    // same node, but not the other way round.
    if (m_body.IsNotNull() && m_body != o->m_body)
        return false;
    if (m_entity.IsNotNull() && m_entity != o->m_entity)
        return false;
    return ObjectRef() == o->ObjectRef();
}

bool CGxJPxObjectEx::Less(const JPxObjectBase* other) const {
    const auto* o = dynamic_cast<const CGxJPxObjectEx*>(other);
    if (!o)
        return false;
    // A null handle orders before every other: the runtime's order keys a null handle lowest.
    const auto key = [](const CGxJPxObjectEx& h) {
        // The node decides only when body and entity tie. Null is an ordinary lowest key here, not
        // a wildcard, so handles that Equals accepts may still be ordered apart.
        return std::make_tuple(static_cast<const PKeRefBase&>(h.m_body), static_cast<const PKeRefBase&>(h.m_entity),
                               static_cast<const PKeRefBase&>(h.ObjectRef()));
    };
    return key(*this) < key(*o);
}
