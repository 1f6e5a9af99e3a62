#pragma once

#include <cstdint>

/// The parameters of one retained node attribute, matched and copied by the attribute.
class TNxRetainedAttrParam {
public:
    virtual ~TNxRetainedAttrParam() = default;
    virtual std::int32_t AttrType() const = 0;
};

/// A small setting a retained scene node carries for the graphics system, owned by the node.
class TNxRetainedNodeAttr {
public:
    enum EAttrType : std::int32_t { eVisibility = 1 };

    virtual ~TNxRetainedNodeAttr() = default;
    virtual std::int32_t AttrType() const = 0;
    virtual const TNxRetainedAttrParam* GetParam() const = 0;
    /// Copies what `param` holds when it is of this attribute's type; null changes nothing.
    virtual void SetParam(const TNxRetainedAttrParam* param) = 0;
    /// Whether the attribute is the one `param` names.
    virtual bool IsMatchedAttr(EAttrType type, const TNxRetainedAttrParam* param) const = 0;
};

/// Whether a node shows for one visibility owner: an attribute is named by its visibility type and id.
class TNxRetainedNodeVisiblityAttr : public TNxRetainedNodeAttr {
public:
    enum EVisiblityType : std::int32_t { eDefault = 0 };

    class VAttrParam : public TNxRetainedAttrParam {
    public:
        VAttrParam() = default;
        VAttrParam(EVisiblityType type, int id, bool visible) : m_type(type), m_id(id), m_visible(visible) {}
        std::int32_t AttrType() const override { return eVisibility; }

        EVisiblityType m_type = eDefault;
        int m_id = 0;
        bool m_visible = true;
    };

    std::int32_t AttrType() const override { return m_param.AttrType(); }
    const TNxRetainedAttrParam* GetParam() const override { return &m_param; }
    void SetParam(const TNxRetainedAttrParam* param) override;
    /// Type 1 and a parameter of the same visibility type and id.
    bool IsMatchedAttr(EAttrType type, const TNxRetainedAttrParam* param) const override;

    bool IsVisible() const { return m_param.m_visible; }
    void SetValue(EVisiblityType type, int id, bool visible) { m_param = VAttrParam(type, id, visible); }

private:
    VAttrParam m_param;
};
