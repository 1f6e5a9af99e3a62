#pragma once

#include "pke/Migration.h"
#include "pke/Ref.h"
#include "pke/ufr/RootRef.h"

class TNxInstanceNode;
class TNxSceneNode;

/// Carries an instance node's old plain reference to its instanced node from reading to restoring.
class TNxInstanceNodePacket : public PKeMigrationPacket {
public:
    explicit TNxInstanceNodePacket(const TNxInstanceNode* node) : PKeMigrationPacket(node) {}
    PKeRef<TNxSceneNode> m_oldInstanced{};
};

/// Adds the instances of the later object to a migrated instance node's root reference.
class TNxInstanceNodeMigrator : public UFRxInstanceMigrator {
public:
    TNxInstanceNodeMigrator(TNxInstanceNode* node, PKeRef<PKeIDed> laterObject)
        : UFRxInstanceMigrator(std::move(laterObject)), m_node(node) {}
    void Instance(UFRxInstance* instance) override;

private:
    TNxInstanceNode* m_node = nullptr;
};
