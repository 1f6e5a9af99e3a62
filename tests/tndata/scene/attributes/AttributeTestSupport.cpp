/*
 * Ties the two test node classes to their runtime meta types and supplies nodes with attribute
 * stacks. MakeIn and the GetMeta overrides both go through _GetMeta, which forwards to the
 * _InitMeta overload that names the class's base and library.
 */
#include "AttributeTestSupport.h"

#include "pke/Containers.h"
#include "support/pke/RawStream.h"

#include <xxhash.h>

#include <cstring>

namespace {
/// The tests' own classes are not the library's: they register under a library of their own.
const WBxGUID kTestLibrary{0x7e570000, 0x0001, 0x0002, {0x03, 0, 0, 0, 0, 0, 0, 0x01}};
} // namespace

PKeMetaType* _InitMeta(const TestRootNode*) {
    return PKeMeta<TestRootNode>::InitPersistent<TNxGroupNode>(L"TestRootNode", 0, 0xF18,
                                                               {0x7E570001u, 0x1u, 0x2u, 0x3u}, &kTestLibrary, {});
}
// The null pointer only selects the overload and is never read. Each call runs _InitMeta again, so
// InitPersistent is reached repeatedly for one class.
PKeMetaType* _GetMeta(const TestRootNode*) { return _InitMeta(static_cast<const TestRootNode*>(nullptr)); }
PKeMetaType* TestRootNode::GetMeta() const { return _GetMeta(this); }

PKeMetaType* _InitMeta(const TestInstanceNode*) {
    return PKeMeta<TestInstanceNode>::InitPersistent<TNxInstanceNode>(
        L"TestInstanceNode", 0, 0xF18, {0x7E570002u, 0x1u, 0x2u, 0x3u}, &kTestLibrary, {});
}
PKeMetaType* _GetMeta(const TestInstanceNode*) { return _InitMeta(static_cast<const TestInstanceNode*>(nullptr)); }
PKeMetaType* TestInstanceNode::GetMeta() const { return _GetMeta(this); }

// The fixture's SetUp runs this before each test, so registration repeats within one process.
void RegisterAttributeTestMetas() {
    TNxRegisterMetaTypes();
    _InitMeta(static_cast<const TestRootNode*>(nullptr));
    _InitMeta(static_cast<const TestInstanceNode*>(nullptr));
}

TNxAttributeStack* StackOf(TNxSceneNode* node) {
    // Allocated in the node's own segment, so both belong to one document. Later calls find this
    // stack: three Hide calls on rootA fill one stack.
    if (!node->GetAttributeStack())
        node->SetAttributeStack(SmartPtr<TNxAttributeStack>(MakeIn<TNxAttributeStack>(PKe::SegmentOf(node))), nullptr);
    return node->GetAttributeStack().Get();
}
