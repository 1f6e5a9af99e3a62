#pragma once

#include "appearance/styles/TextStyleManager.h"
#include "scene/nodes/GroupNode.h"

#include <cstdint>

/// Gathers the custom-graphics group nodes of one client (application) and gives them a shared text style
/// table, which the nodes below apply while they draw.
class TNxCustomGraphicsNode : public TNxGroupNode {
public:
    static constexpr std::int32_t kNodeType = 6;

    TNxCustomGraphicsNode() = default;
    explicit TNxCustomGraphicsNode(const PKeStream* stream) : TNxGroupNode(stream) {}
    /// Deletes the text style table it made.
    ~TNxCustomGraphicsNode() override;

    PKeMetaType* GetMeta() const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    ENodeType NodeType() const override { return static_cast<ENodeType>(kNodeType); }
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    void SetClientID(const WBxString16& id) { m_clientID = id; }
    WBxString16 GetClientID() const { return m_clientID; }
    std::int32_t GetID() const { return m_id; }
    /// Made in the node's segment on first request and kept.
    PKeRef<TNxTextStyleManager> GetTextStyleManager();

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxCustomGraphicsNode* clone, PKeCloneCommander* commander) const;
    template <class Io> void Fields(Io& io) { io(m_clientID, m_id, m_textStyles); }

private:
    WBxString16 m_clientID{};
    std::int32_t m_id = 0;
    PKeRef<TNxTextStyleManager> m_textStyles{};
};

PKeMetaType* _InitMeta(const TNxCustomGraphicsNode*);
PKeMetaType* _GetMeta(const TNxCustomGraphicsNode*);
