#pragma once

#include "graphics/client/CustomBody.h"
#include "jp/ObjectBase.h"
#include "pke/Ref.h"

class TNxCustomGraphicsGroupDLNode;

/// The framework's handle of a client-graphics node. Value-like: copies compare equal; it holds a
/// reference to the node and owns nothing.
class CGxJPxObject : public JPxObjectBase {
public:
    static constexpr std::int32_t kMajorType = 4;

    /// The node's own object type.
    explicit CGxJPxObject(PKeRef<TNxCustomGraphicsGroupDLNode> node);
    CGxJPxObject(PKeRef<TNxCustomGraphicsGroupDLNode> node, JPx::ObjectTypeEnum type);
    CGxJPxObject(const CGxJPxObject& other) = default;
    CGxJPxObject& operator=(const CGxJPxObject& other) = default;
    ~CGxJPxObject() override = default;

    JPx::ObjectTypeEnum Type() const override { return m_type; }
    std::int32_t MajorType() const override { return kMajorType; }
    PKeDatabase* Database() const override;
    UFRxRep* Rep() const override;
    /// The same node; false for null and for other kinds of object.
    bool Equals(const JPxObjectBase* other) const override;
    /// The node order of the object runtime; false for null and for other kinds of object.
    bool Less(const JPxObjectBase* other) const override;
    CGxJPxObject* CGxObj() override { return this; }
    const CGxJPxObject* CGxObj() const override { return this; }

    TNxCustomGraphicsGroupDLNode* Object() const;
    PKeRef<TNxCustomGraphicsGroupDLNode> ObjectRef() const { return m_node; }

private:
    PKeRef<TNxCustomGraphicsGroupDLNode> m_node{};
    JPx::ObjectTypeEnum m_type = JPx::kNoObjectType;
};

/// A client-graphics handle narrowed to one body and one entity of the node; either may be null, and a null
/// one on this side matches any in `Equals`.
class CGxJPxObjectEx : public CGxJPxObject {
public:
    CGxJPxObjectEx(PKeRef<TNxCustomGraphicsGroupDLNode> node, PKeRef<TNxCustomBodyNode> body,
                   PKeRef<TNxBodyDLEntity> entity, JPx::ObjectTypeEnum type);
    CGxJPxObjectEx(const CGxJPxObjectEx& other) = default;
    CGxJPxObjectEx& operator=(const CGxJPxObjectEx& other) = default;

    bool Equals(const JPxObjectBase* other) const override;
    /// Lexicographic over body, entity and node, each in the runtime's reference order with null first:
    /// a strict weak order, so extended handles can be sorted and kept in ordered containers.
    bool Less(const JPxObjectBase* other) const override;

    PKeRef<TNxCustomBodyNode> BodyRef() const { return m_body; }
    PKeRef<TNxBodyDLEntity> EntityRef() const { return m_entity; }

private:
    PKeRef<TNxCustomBodyNode> m_body{};
    PKeRef<TNxBodyDLEntity> m_entity{};
};
