// Stored form and meta type of the image node.

#include "graphics/ImageNode.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"

PKeMetaType* _InitMeta(const TNxImageNode*) {
    return PKeMeta<TNxImageNode>::InitPersistent<TNxSceneNode>(
        L"TNxImageNode", 0, 0xF18, {3839178546u, 3777514443u, 2989103446u, 2825299209u}, GetLibraryGUID(), {});
}
PKeMetaType* _GetMeta(const TNxImageNode*) { return _InitMeta(static_cast<const TNxImageNode*>(nullptr)); }

void TNxImageNode::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Height comes before width, and Load reads them in that order. Both go through the same
    // calls, so swapping them on one side would exchange the two sizes without an error.
    s.Write(m_height);
    s.Write(m_width);
    s.Write(m_priority);
    PKeSaveData(m_matrix, s);
}

void TNxImageNode::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_height);
    s.Read(m_width);
    s.Read(m_priority);
    PKeLoadData(m_matrix, s);
}

WBxResult TNxImageNode::PostRestore(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    // The provider and the requested size are not stored. They are reset here, after the base
    // step, so a restored node holds no request from before.
    m_provider = nullptr;
    m_requestedWidth = m_requestedHeight = 0.0;
    return result;
}

WBxResult TNxImageNode::Clone(TNxImageNode* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    clone->m_height = m_height;
    clone->m_width = m_width;
    clone->m_priority = m_priority;
    clone->m_matrix = m_matrix;
    // The copy takes the real size but not the requested one.
    clone->m_requestedWidth = clone->m_requestedHeight = 0.0;
    return result;
}

WBxResult TNxImageNode::PostClone(TNxImageNode* source, PKeCloneCommander* commander) {
    const WBxResult result = PKePostCloneBase(this, source, commander);
    // Clone leaves the provider alone; this step makes sure the copy ends up without one.
    m_provider = nullptr;
    return result;
}
