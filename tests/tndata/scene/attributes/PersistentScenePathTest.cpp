#include "scene/paths/PersistentScenePath.h"

#include "AttributeTestSupport.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "pke/ufr/Rep.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/traversal/SceneContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

namespace {

using IndexPath = std::vector<std::size_t>;

/// An assembly document A whose root places part document B through an instance:
/// A: rootA (groupA (leafA), instNode -> rootB); B: rootB (partB (leafB)).
class TwoDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAttributeTestMetas();
        docB = std::make_unique<PKeDatabase>(L"part-B");
        rootB = MakeIn<TestRootNode>(docB->GetSegment());
        partB = MakeIn<TNxGroupNode>(docB->GetSegment());
        leafB = MakeIn<TNxGroupNode>(docB->GetSegment());
        rootB->AddChild(partB);
        partB->AddChild(leafB);
        UFRx::RepOf(docB.get())->SetRoot(1, PKeRefBase(rootB));
        docA = std::make_unique<PKeDatabase>(L"asm-A");
        BuildA(docA.get());
    }
    void BuildA(PKeDatabase* doc) {
        PKeSegment* seg = doc->GetSegment();
        rootA = MakeIn<TestRootNode>(seg);
        groupA = MakeIn<TNxGroupNode>(seg);
        leafA = MakeIn<TNxGroupNode>(seg);
        rootA->AddChild(groupA);
        groupA->AddChild(leafA);
        UFRxRep* rep = UFRx::RepOf(doc);
        instance = rep->Component()->AddInstance(L"i1", docB->GetName());
        instNode = MakeIn<TestInstanceNode>(seg, instance, PKeRef<TNxSceneNode>(rootB));
        rootA->AddChild(instNode);
        rep->SetRoot(1, PKeRefBase(rootA));
    }
    /// The occurrences below `root` that are hidden, by child positions.
    static std::set<IndexPath> Hidden(TNxSceneNode* root) {
        return Occurrences(root, [](TNxSceneContext& context) { return !context.IsVisible(); });
    }
    /// The occurrences below `root` where an attribute of exactly `type` is in force.
    static std::set<IndexPath> AppliesAt(TNxSceneNode* root, const std::type_info& type) {
        return Occurrences(root, [&](TNxSceneContext& context) {
            const TNxAttributeStack* stack = context.GetAttributeStack();
            return stack && stack->Find(type);
        });
    }
    static std::set<IndexPath> Occurrences(TNxSceneNode* root, const std::function<bool(TNxSceneContext&)>& test) {
        std::set<IndexPath> hidden;
        TNxSceneContext context(nullptr);
        IndexPath at;
        std::function<void(TNxSceneNode*)> visit = [&](TNxSceneNode* node) {
            context.Push(PKeRef<TNxSceneNode>(node));
            if (test(context))
                hidden.insert(at);
            std::vector<TNxSceneNode*> children;
            if (node->IsGroup())
                for (const auto& child : static_cast<TNxGroupNode*>(node)->GetChildren())
                    children.push_back(child.GetTarget());
            else if (auto* placed = dynamic_cast<TNxInstanceNode*>(node))
                children.push_back(placed->InstancedNode().GetTarget());
            for (std::size_t i = 0; i < children.size(); ++i) {
                at.push_back(i);
                if (children[i])
                    visit(children[i]);
                at.pop_back();
            }
            context.Pop();
        };
        visit(root);
        return hidden;
    }
    TNxSceneVisibilityAttr* Hide(TNxSceneNode* holder, const TNxScenePath& occurrence) {
        auto* attribute = MakeIn<TNxSceneVisibilityAttr>(PKe::SegmentOf(holder), false);
        attribute->SetPendingPath(occurrence);
        StackOf(holder)->Push(SmartPtr<TNxAttribute>(attribute));
        return attribute;
    }

    std::unique_ptr<PKeDatabase> docB, docA;
    TestRootNode *rootB = nullptr, *rootA = nullptr;
    TNxGroupNode *partB = nullptr, *leafB = nullptr, *groupA = nullptr, *leafA = nullptr;
    TestInstanceNode* instNode = nullptr;
    UFRxInstance* instance = nullptr;
};

TEST_F(TwoDocuments, LocalPathsStayPathsAndCrossingPathsBecomeReferences) {
    const TNxScenePath inside = PathOf({groupA, leafA});
    TNxPersistentScenePath local(inside);
    EXPECT_TRUE(local.IsLocal());
    EXPECT_TRUE(local.IsNull());
    EXPECT_EQ(local.ScenePath(false), inside);
    local.Invalidate(); // nothing could rebuild a local path: it stays
    EXPECT_EQ(local.ScenePath(false), inside);
    EXPECT_TRUE(TNxPersistentScenePath(PathOf({partB})).IsLocal());

    const TNxScenePath crossing = PathOf({instNode, rootB, partB});
    TNxPersistentScenePath cross(crossing);
    EXPECT_FALSE(cross.IsLocal());
    ASSERT_FALSE(cross.IsNull());
    ASSERT_NE(cross.Occurrence(), nullptr);
    EXPECT_EQ(cross.Occurrence()->PassivePath().InstanceIds(), std::vector<std::uint32_t>{instance->GetId()});
    EXPECT_NE(cross.Key(), WBxString16(L"Root"));
    cross.Invalidate();
    EXPECT_FALSE(cross.HasValidPath());
    EXPECT_EQ(cross.ScenePath(false), crossing); // rebuilt from the reference
    EXPECT_TRUE(cross.HasValidPath());
    const TNxScenePath withRoot = PathOf({rootA, instNode, rootB, partB});
    cross.Invalidate();
    EXPECT_EQ(cross.ScenePath(true), withRoot);

    TNxPersistentScenePath toRoot(PathOf({instNode, rootB}));
    EXPECT_EQ(toRoot.Key(), WBxString16(L"Root"));
    toRoot.Invalidate();
    EXPECT_EQ(toRoot.ScenePath(false), PathOf({instNode, rootB}));

    // Assigning a local path drops the reference to the earlier one.
    cross = inside;
    EXPECT_TRUE(cross.IsLocal());
    EXPECT_TRUE(cross.IsNull());
    EXPECT_EQ(cross.ScenePath(false), inside);

    // A path for which no reference can be built keeps none of the earlier one's, and is stored as nodes.
    TNxPersistentScenePath reassigned(crossing);
    TNxScenePath broken = PathOf({instNode, rootB});
    broken.Push(PKeRef<TNxSceneNode>());
    reassigned = broken;
    EXPECT_TRUE(reassigned.IsNull());
    EXPECT_TRUE(reassigned.StoresLocalForm());

    TNxPersistentScenePath transient(crossing, true);
    EXPECT_TRUE(transient.IsNull());
    transient.Invalidate();
    EXPECT_EQ(transient.ScenePath(false), crossing);
    transient = PathOf({leafB});
    EXPECT_EQ(transient.TransientScenePath(), PathOf({leafB}));
}

TEST_F(TwoDocuments, ValidityOfPathsThatLeaveTheirDocument) {
    EXPECT_TRUE(TNxPersistentScenePath::IsValid(PathOf({instNode, rootB, partB})));
    EXPECT_FALSE(TNxPersistentScenePath::IsValid(PathOf({groupA, rootB})));   // not through an instance
    EXPECT_FALSE(TNxPersistentScenePath::IsValid(PathOf({instNode, partB}))); // not into a root
    EXPECT_FALSE(TNxPersistentScenePath::IsValid(PathOf({partB, rootB})));    // a root inside its document
    EXPECT_TRUE(TNxPersistentScenePath::EndsInRoot(PathOf({instNode, rootB})));
    EXPECT_FALSE(TNxPersistentScenePath::EndsInRoot(PathOf({instNode, rootB, partB})));
    EXPECT_FALSE(TNxPersistentScenePath::EndsInRoot(TNxScenePath()));
    EXPECT_FALSE(TNxPersistentScenePath::_IsLocal(PathOf({instNode, rootB})));
}

TEST_F(TwoDocuments, RestructuringAndDeactivationRebuildThePath) {
    TNxPersistentScenePath cross(PathOf({instNode, rootB, partB}));
    TNxGroupNode* between = MakeIn<TNxGroupNode>(docA->GetSegment());
    rootA->RemoveChild(instNode);
    rootA->AddChild(between);
    between->AddChild(instNode);
    EXPECT_EQ(cross.ScenePath(false), PathOf({instNode, rootB, partB})); // cached until told
    UFRx::NotifyRestructure(UFRx::RepOf(docA.get()));
    EXPECT_FALSE(cross.HasValidPath());
    EXPECT_EQ(cross.ScenePath(false), PathOf({between, instNode, rootB, partB}));

    instance->SetSuppressed(true);
    EXPECT_FALSE(cross.HasValidPath());
    EXPECT_TRUE(cross.ScenePath(false).Empty());
    PKeRef<PKeIDed> target;
    EXPECT_EQ(cross.ResolveTarget(target), UFRxRef::eNoOccurrence);
    EXPECT_TRUE(target.IsNull());
    instance->SetSuppressed(false);
    EXPECT_EQ(cross.ScenePath(false), PathOf({between, instNode, rootB, partB}));

    UFRx::RepOf(docA.get())->Component()->RemoveInstance(instance);
    EXPECT_TRUE(cross.ScenePath(false).Empty());
}

TEST_F(TwoDocuments, AttributesHideTheSameOccurrencesAfterSaveLoadCloneAndRestructuring) {
    Hide(rootA, PathOf({instNode, rootB, partB}));
    TNxSceneVisibilityAttr* local = Hide(rootA, PathOf({groupA}));
    local->AddExceptionPath(PathOf({leafA}));
    TNxSceneVisibilityAttr* transient = Hide(rootA, TNxScenePath());
    transient->SetTransient(true);
    transient->SetPendingPath(PathOf({groupA, leafA}));
    const std::set<IndexPath> expected{{0}, {0, 0}, {1, 0, 0}, {1, 0, 0, 0}};
    ASSERT_EQ(Hidden(rootA), expected);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(*docA, bytes).IsOk());
    docA.reset();
    WBxResult result;
    std::unique_ptr<PKeDatabase> loaded = PKe::LoadDatabase(bytes, &result, L"asm-A");
    ASSERT_TRUE(loaded) << result.Describe().ToUtf8();
    auto* root = static_cast<TNxSceneNode*>(UFRx::RepOf(loaded.get())->Root(1).GetTarget());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Hidden(root), expected);
    for (const auto& entry : root->GetAttributeStack()->GetStack())
        EXPECT_FALSE(static_cast<const TNxOccSpecAttribute*>(entry.Get())->IsTransient());

    // A copy of the tree: local paths name the copied nodes, the crossing one the same occurrence.
    PKeCloneCommander commander(loaded->GetSegment());
    auto* copy = static_cast<TNxGroupNode*>(commander.Run(root));
    ASSERT_NE(copy, nullptr);
    const auto& copied = copy->GetAttributeStack()->GetStack();
    ASSERT_EQ(copied.size(), 3u);
    const auto* copiedLocal = static_cast<const TNxOccSpecAttribute*>(copied[1].Get());
    EXPECT_EQ(copiedLocal->GetOccurrencePath()->Top(), copy->GetChildren()[0]);
    const auto* original = static_cast<const TNxOccSpecAttribute*>(root->GetAttributeStack()->GetStack()[0].Get());
    const auto* copiedCross = static_cast<const TNxOccSpecAttribute*>(copied[0].Get());
    EXPECT_EQ(*copiedCross->GetOccurrencePath(), *original->GetOccurrencePath());
    std::set<IndexPath> local2 = Hidden(copy);
    local2.erase({1, 0, 0});
    local2.erase({1, 0, 0, 0});
    EXPECT_EQ(local2, (std::set<IndexPath>{{0}, {0, 0}}));

    // Restructuring the assembly: the crossing path follows its occurrence.
    auto* group = static_cast<TNxGroupNode*>(root);
    const PKeRef<TNxSceneNode> placed = group->GetChildren()[1];
    TNxGroupNode* between = MakeIn<TNxGroupNode>(loaded->GetSegment());
    group->RemoveChild(placed);
    group->AddChild(between);
    between->AddChild(placed);
    UFRx::NotifyRestructure(UFRx::RepOf(loaded.get()));
    EXPECT_EQ(Hidden(root), (std::set<IndexPath>{{0}, {0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0, 0}}));
}

TEST_F(TwoDocuments, NodesWithoutAReferenceNeverWidenToTheSubtree) {
    // A child that lives in another document without an instance: no reference can name it.
    TNxGroupNode* otherB = MakeIn<TNxGroupNode>(docB->GetSegment());
    groupA->AddChild(otherB);
    TNxSceneVisibilityAttr* hide = Hide(rootA, PathOf({groupA, otherB}));
    const SmartPtr<TNxAttribute> keep(hide);
    const std::set<IndexPath> once{{0, 1}};
    ASSERT_TRUE(hide->GetPersistentOccurrencePath()->IsNull());
    ASSERT_EQ(Hidden(rootA), once);
    hide->InvalidatePaths();
    EXPECT_EQ(Hidden(rootA), once);
    EXPECT_EQ(*hide->GetOccurrencePath(), PathOf({groupA, otherB}));

    // Copies of the attribute alone, in its own segment and in another document's, hold it in its place.
    PKeDatabase elsewhere(L"elsewhere");
    for (PKeSegment* destination : {static_cast<PKeSegment*>(nullptr), elsewhere.GetSegment()}) {
        PKeCloneCommander commander(destination);
        auto* copy = static_cast<TNxSceneVisibilityAttr*>(commander.Run(hide));
        ASSERT_NE(copy, nullptr);
        SmartPtr<TNxAttribute> held(copy);
        StackOf(rootA)->Remove(hide);
        StackOf(rootA)->Push(held);
        EXPECT_EQ(Hidden(rootA), once);
        copy->InvalidatePaths();
        EXPECT_EQ(Hidden(rootA), once);
        EXPECT_FALSE(copy->HasBadPendingPathTarget());
        StackOf(rootA)->Remove(copy);
        StackOf(rootA)->Push(SmartPtr<TNxAttribute>(hide));
    }
}

TEST_F(TwoDocuments, ASaveFailsOnAReferenceItCannotBringBack) {
    // The instance node's reference into part-B is kept by key: that document saves.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(*docA, bytes).IsOk());
    // A child that lives in part-B without an instance would load back as nothing.
    TNxGroupNode* otherB = MakeIn<TNxGroupNode>(docB->GetSegment());
    groupA->AddChild(otherB);
    WBxResult result = PKe::SaveDatabase(*docA, bytes);
    EXPECT_EQ(result.Code(), PKeStreamError::kForeignObject);
    EXPECT_NE(
        result.Describe().ToUtf8().find("class TNxGroupNode of the document part-B, referred to by class TNxGroupNode"),
        std::string::npos)
        << result.Describe().ToUtf8();
    EXPECT_TRUE(bytes.empty());
    // Nor can the document be unloaded: it stays as it is.
    EXPECT_EQ(docA->Unload().Code(), PKeStreamError::kForeignObject);
    EXPECT_FALSE(docA->IsUnloaded());
    EXPECT_EQ(groupA->GetChildren().back(), PKeRef<TNxSceneNode>(otherB));
    ASSERT_TRUE(docB->Unload().IsOk());
    result = PKe::SaveDatabase(*docA, bytes);
    EXPECT_EQ(result.Code(), PKeStreamError::kForeignObject);
    EXPECT_NE(result.Describe().ToUtf8().find("an unloaded object of the document part-B"), std::string::npos)
        << result.Describe().ToUtf8();
}

TEST_F(TwoDocuments, ATransientReassignmentIsWhatIsSavedAndJudged) {
    TNxSceneVisibilityAttr* hide = Hide(rootA, PathOf({instNode, rootB, partB}));
    ASSERT_FALSE(hide->GetPersistentOccurrencePath()->IsNull());
    hide->SetTransient(true);
    hide->SetPendingPath(PathOf({groupA, leafA}));
    const std::set<IndexPath> expected{{0, 0}};
    ASSERT_EQ(Hidden(rootA), expected);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(*docA, bytes).IsOk());
    WBxResult result;
    std::unique_ptr<PKeDatabase> loaded = PKe::LoadDatabase(bytes, &result, L"asm-A-again");
    ASSERT_TRUE(loaded) << result.Describe().ToUtf8();
    auto* root = static_cast<TNxSceneNode*>(UFRx::RepOf(loaded.get())->Root(1).GetTarget());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Hidden(root), expected);

    // The earlier occurrence going away says nothing about the path the attribute holds now.
    UFRx::RepOf(docA.get())->Component()->RemoveInstance(instance);
    EXPECT_FALSE(hide->HasBadPendingPathTarget());
    EXPECT_EQ(Hidden(rootA), expected);
}

// For every class that stores a scene path and every kind of path it can hold: the occurrences it applies
// to after invalidation, after copies (alone and with its holder's tree, into its own document and another
// one) and after a save and load are those it applied to when set. A save that cannot keep what the path
// names fails, and says which object it could not store.
TEST_F(TwoDocuments, StoredPathsApplyToTheSameOccurrencesThroughInvalidationCopiesAndSaves) {
    using Make = std::function<TNxOccSpecAttribute*(PKeSegment*)>;
    const std::pair<const char*, Make> kinds[] = {
        {"visibility", [](PKeSegment* s) { return MakeIn<TNxSceneVisibilityAttr>(s, false); }},
        {"selectability", [](PKeSegment* s) { return MakeIn<TNxSceneSelectabilityAttr>(s, false); }},
        {"visual style", [](PKeSegment* s) { return MakeIn<TNxVisualStyleAttr>(s, 7u); }},
        {"slicing", [](PKeSegment* s) { return MakeIn<TNxSceneSlicingAttr>(s); }},
        {"slice cap", [](PKeSegment* s) { return MakeIn<TNxSceneSliceCapAttr>(s); }},
        {"section view", [](PKeSegment* s) { return MakeIn<TNxSectionViewAttr>(s); }},
        {"edit target", [](PKeSegment* s) { return MakeIn<TNxEditTargetAttr>(s); }},
        {"part role", [](PKeSegment* s) { return MakeIn<PMxPartRoleAttr>(s, PMxPartRole::eBackground); }},
        {"primitive attributes",
         [](PKeSegment* s) { return MakeIn<TNxScenePrimAttrStack>(s, static_cast<const PKeStream*>(nullptr)); }},
    };
    enum Trait : unsigned {
        kReference = 1,    // held as a reference: a copy of the tree names the original occurrence
        kStaysInside = 2,  // its nodes lie in its document: they can be stored once the attribute is elsewhere
        kForeignChild = 4, // the scene itself holds a child of another document: no save can store it
        kCopyRunsThroughOriginal = 8, // in a copy of the tree its nodes run through the original's instance
    };
    struct PathCase {
        const char* name;
        std::function<void(TNxOccSpecAttribute&)> set;
        std::set<IndexPath> applies;
        unsigned traits;
    };
    TNxGroupNode* otherB = nullptr;
    const PathCase cases[] = {
        {"local, with an exception",
         [&](TNxOccSpecAttribute& a) {
             a.SetPendingPath(PathOf({groupA}));
             a.AddExceptionPath(PathOf({leafA})); // below the occurrence
         },
         {{0}},
         0},
        {"through an instance",
         [&](TNxOccSpecAttribute& a) {
             a.SetPendingPath(PathOf({instNode, rootB, partB}));
         },
         {{1, 0, 0}, {1, 0, 0, 0}},
         kReference | kStaysInside},
        {"through an instance, transient",
         [&](TNxOccSpecAttribute& a) {
             a.SetTransient(true);
             a.SetPendingPath(PathOf({instNode, rootB, partB}));
         },
         {{1, 0, 0}, {1, 0, 0, 0}},
         kStaysInside | kCopyRunsThroughOriginal},
        {"transient, reassigned",
         [&](TNxOccSpecAttribute& a) {
             a.SetPendingPath(PathOf({instNode, rootB, partB}));
             a.SetTransient(true);
             a.SetPendingPath(PathOf({groupA, leafA}));
         },
         {{0, 0}},
         0},
        {"nodes without a reference",
         [&](TNxOccSpecAttribute& a) {
             otherB = MakeIn<TNxGroupNode>(docB->GetSegment());
             groupA->AddChild(otherB);
             a.SetPendingPath(PathOf({groupA, otherB}));
         },
         {{0, 1}},
         kForeignChild},
    };
    const auto occSpec = [](TNxSceneNode* holder) {
        return static_cast<TNxOccSpecAttribute*>(holder->GetAttributeStack()->GetStack()[0].Get());
    };
    const auto expectForeign = [](const WBxResult& result, const wchar_t* what) {
        EXPECT_EQ(result.Code(), PKeStreamError::kForeignObject);
        EXPECT_NE(result.Describe().ToUtf8().find(WBxString16(what).ToUtf8()), std::string::npos)
            << result.Describe().ToUtf8();
    };
    const auto reload = [](PKeDatabase& doc, const wchar_t* name, std::unique_ptr<PKeDatabase>& loaded) {
        std::vector<std::uint8_t> bytes;
        WBxResult result = PKe::SaveDatabase(doc, bytes);
        if (result.IsOk())
            loaded = PKe::LoadDatabase(bytes, &result, name);
        return result;
    };
    for (const auto& [kind, make] : kinds) {
        for (const PathCase& c : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + c.name);
            docA.reset();
            docA = std::make_unique<PKeDatabase>(L"asm-A");
            BuildA(docA.get());
            TNxOccSpecAttribute* original = make(docA->GetSegment());
            StackOf(rootA)->Push(SmartPtr<TNxAttribute>(original));
            c.set(*original);
            const std::type_info& type = typeid(*original);
            ASSERT_EQ(AppliesAt(rootA, type), c.applies);
            original->InvalidatePaths();
            EXPECT_EQ(AppliesAt(rootA, type), c.applies);

            // Copies of the attribute alone take its place on the holder.
            PKeDatabase docC(L"doc-C");
            const auto heldInstead = [&](TNxOccSpecAttribute* copy) {
                const SmartPtr<TNxAttribute> keep(original);
                StackOf(rootA)->Remove(original);
                StackOf(rootA)->Push(SmartPtr<TNxAttribute>(copy));
                std::set<IndexPath> applies = AppliesAt(rootA, type);
                copy->InvalidatePaths();
                EXPECT_EQ(AppliesAt(rootA, type), applies);
                StackOf(rootA)->Remove(copy);
                StackOf(rootA)->Push(keep);
                return applies;
            };
            for (PKeSegment* destination : {static_cast<PKeSegment*>(nullptr), docC.GetSegment()}) {
                PKeCloneCommander commander(destination);
                const SmartPtr<TNxAttribute> copy(static_cast<TNxAttribute*>(commander.Run(original)));
                ASSERT_TRUE(copy);
                EXPECT_EQ(heldInstead(static_cast<TNxOccSpecAttribute*>(copy.Get())), c.applies);
            }
            {
                PKeCloneCommander commander(docC.GetSegment());
                auto* holder = MakeIn<TestRootNode>(docC.GetSegment());
                UFRx::RepOf(&docC)->SetRoot(1, PKeRefBase(holder));
                StackOf(holder)->Push(SmartPtr<TNxAttribute>(static_cast<TNxAttribute*>(commander.Run(original))));
                std::unique_ptr<PKeDatabase> loaded;
                const WBxResult saved = reload(docC, L"doc-C-again", loaded);
                if (c.traits & kStaysInside) {
                    ASSERT_TRUE(saved.IsOk()) << saved.Describe().ToUtf8();
                    auto* root = static_cast<TNxSceneNode*>(UFRx::RepOf(loaded.get())->Root(1).GetTarget());
                    EXPECT_EQ(heldInstead(occSpec(root)), c.applies);
                } else {
                    expectForeign(saved, L"TNxGroupNode of the document asm-A");
                }
            }

            // Copies of the holder's tree: nodes copied with it name the copies, a reference the original; so
            // does the copy in another document once that is saved and loaded.
            const auto sameAsOriginal = [&](TNxSceneNode* copy) {
                if (c.traits & kReference)
                    EXPECT_EQ(*occSpec(copy)->GetOccurrencePath(), *original->GetOccurrencePath());
                else
                    EXPECT_EQ(AppliesAt(copy, type), c.applies);
            };
            PKeDatabase docD(L"doc-D");
            for (PKeDatabase* into : {docA.get(), &docD}) {
                PKeCloneCommander commander(into->GetSegment());
                auto* copy = static_cast<TNxSceneNode*>(commander.Run(rootA));
                ASSERT_NE(copy, nullptr);
                sameAsOriginal(copy);
                if (into == &docD)
                    UFRx::RepOf(&docD)->SetRoot(1, PKeRefBase(copy));
            }
            {
                std::unique_ptr<PKeDatabase> loaded;
                const WBxResult saved = reload(docD, L"doc-D-again", loaded);
                if (c.traits & kCopyRunsThroughOriginal) {
                    // The copied instance node places part-B through the original's instance: the transient
                    // path through it is an occurrence of no document, and its nodes are part-B's.
                    expectForeign(saved, L"of the document part-B");
                } else {
                    ASSERT_TRUE(saved.IsOk()) << saved.Describe().ToUtf8();
                    sameAsOriginal(static_cast<TNxSceneNode*>(UFRx::RepOf(loaded.get())->Root(1).GetTarget()));
                }
            }

            // The document itself, loaded in its place: references name it by its name.
            std::vector<std::uint8_t> bytes;
            WBxResult saved = PKe::SaveDatabase(*docA, bytes);
            if (c.traits & kForeignChild) {
                expectForeign(saved, L"TNxGroupNode of the document part-B");
                continue;
            }
            ASSERT_TRUE(saved.IsOk()) << saved.Describe().ToUtf8();
            docA.reset();
            docA = PKe::LoadDatabase(bytes, &saved, L"asm-A");
            ASSERT_TRUE(docA) << saved.Describe().ToUtf8();
            auto* root = static_cast<TNxSceneNode*>(UFRx::RepOf(docA.get())->Root(1).GetTarget());
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(AppliesAt(root, type), c.applies);
            occSpec(root)->InvalidatePaths();
            EXPECT_EQ(AppliesAt(root, type), c.applies);
        }
    }
}

// A path through nested and shared instances names one occurrence, through a save and load too; while that
// occurrence cannot be reached (an instance on the way suppressed or removed, the target moved out of its
// part) the attribute applies nowhere, not to its holder's whole subtree.
TEST_F(TwoDocuments, AnOccurrenceThatCannotBeReachedAppliesNowhere) {
    // C: rootC (partC). B gains instB placing C; A gains a second instance of B.
    PKeDatabase docC(L"part-C");
    auto* rootC = MakeIn<TestRootNode>(docC.GetSegment());
    auto* partC = MakeIn<TNxGroupNode>(docC.GetSegment());
    rootC->AddChild(partC);
    UFRx::RepOf(&docC)->SetRoot(1, PKeRefBase(rootC));
    UFRxInstance* nested = UFRx::RepOf(docB.get())->Component()->AddInstance(L"j1", docC.GetName());
    auto* instB = MakeIn<TestInstanceNode>(docB->GetSegment(), nested, PKeRef<TNxSceneNode>(rootC));
    rootB->AddChild(instB);
    UFRxInstance* second = UFRx::RepOf(docA.get())->Component()->AddInstance(L"i2", docB->GetName());
    auto* instNode2 = MakeIn<TestInstanceNode>(docA->GetSegment(), second, PKeRef<TNxSceneNode>(rootB));
    rootA->AddChild(instNode2);
    const TNxScenePath throughSecond = PathOf({instNode2, rootB, instB, rootC, partC});
    const std::set<IndexPath> once{{2, 0, 1, 0, 0}};
    const std::set<IndexPath> nowhere;

    TNxSceneVisibilityAttr* hide = Hide(rootA, throughSecond);
    ASSERT_EQ(Hidden(rootA), once);
    const std::pair<const char*, std::function<void(bool)>> unreachable[] = {
        {"nested instance suppressed", [&](bool on) { nested->SetSuppressed(on); }},
        {"outer instance suppressed", [&](bool on) { second->SetSuppressed(on); }},
        {"target moved out of its part",
         [&](bool on) {
             if (on)
                 rootC->RemoveChild(partC);
             else
                 rootC->AddChild(partC);
             UFRx::NotifyRestructure(UFRx::RepOf(&docC));
             hide->InvalidatePaths();
         }},
    };
    for (const auto& [name, make] : unreachable) {
        SCOPED_TRACE(name);
        make(true);
        EXPECT_EQ(Hidden(rootA), nowhere);
        hide->InvalidatePaths();
        EXPECT_EQ(Hidden(rootA), nowhere);
        make(false);
        EXPECT_EQ(Hidden(rootA), once);
    }

    // Loaded in the document's place, the path names the same occurrence.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(*docA, bytes).IsOk());
    UFRx::RepOf(docA.get())->Component()->RemoveInstance(second);
    EXPECT_EQ(Hidden(rootA), nowhere);
    docA.reset();
    WBxResult result;
    docA = PKe::LoadDatabase(bytes, &result, L"asm-A");
    ASSERT_TRUE(docA) << result.Describe().ToUtf8();
    auto* root = static_cast<TNxSceneNode*>(UFRx::RepOf(docA.get())->Root(1).GetTarget());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Hidden(root), once);
    static_cast<TNxOccSpecAttribute*>(root->GetAttributeStack()->GetStack()[0].Get())->InvalidatePaths();
    EXPECT_EQ(Hidden(root), once);
}

} // namespace
