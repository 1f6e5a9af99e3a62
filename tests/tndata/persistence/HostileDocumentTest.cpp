// The whole document changed as a damaged or hostile file would be, where a load trusts the file most: every
// stored reference made to name each other object in turn, and every 32-bit word set to the values that
// counts, sizes and indices go wrong with, and every owning field made to name an object that has another
// owner, or that owns its holder, with the second edit a list's item needs to be its own (its parent). Each load ends
// in a loaded document or an error; a failed one leaves the process holding what it held before, and a loaded one can
// be walked, exported and closed.
//
// By default every third reference and every ninth word are changed, which keeps the sanitizer run of the
// tests short; TND_HOSTILE_DOCUMENTS=all runs every case (`./dev hostile`). TND_HOSTILE_SLICE=i/k keeps, of
// the cases chosen, every k-th from the i-th, so that k processes share a run.

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/EllipStrip.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshSilhouettes.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostNodes.h"
#include "graphics/GraphicsContext.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "graphics/client/GraphicsDataSets.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/Visitor.h"
#include "support/StreamSplice.h"
#include "support/pke/RawStream.h"
#include "tndata/persistence/WholeDocument.h"
#include "win/Module.h"
#include "xmlexport/XMLContext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A host's documents take part in its undo and redo.
constexpr std::uint32_t kDocument = PKeSegment::kTerminators | PKeSegment::kTransacted;
constexpr std::size_t kObjectCountAt = 8, kTrailerBytes = 8;
/// Failures described in full; the rest are counted.
constexpr int kFailuresShown = 20;

struct Stored {
    Bytes bytes;
    std::vector<std::size_t> references; ///< offsets of the stored object indices
    std::uint32_t objects = 0;
};

std::uint32_t Word(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

/// The objects alive outside the document being loaded: the process's transient segments.
std::size_t TransientObjects() {
    return PKe::TransientSegment(0)->ObjectCount() + PKe::TransientSegment(1)->ObjectCount();
}

/// Which cases run: one in `share` by default or all of them, and of those this process's slice.
struct Selection {
    bool all = false;
    std::size_t slice = 0, slices = 1;

    static const Selection& Get() {
        static const Selection selection = [] {
            Selection s;
            const char* all = std::getenv("TND_HOSTILE_DOCUMENTS");
            s.all = all && std::string(all) == "all";
            if (const char* slice = std::getenv("TND_HOSTILE_SLICE")) {
                const std::string text(slice);
                const std::size_t bar = text.find('/');
                std::size_t i = 0, k = 0;
                const bool read = bar != std::string::npos &&
                                  std::from_chars(text.data(), text.data() + bar, i).ptr == text.data() + bar &&
                                  std::from_chars(text.data() + bar + 1, text.data() + text.size(), k).ptr ==
                                      text.data() + text.size();
                EXPECT_TRUE(read && k > 0 && i < k) << "TND_HOSTILE_SLICE is i/k with i < k: " << text;
                if (read && k > 0 && i < k) {
                    s.slice = i;
                    s.slices = k;
                }
            }
            return s;
        }();
        return selection;
    }
};

/// Whether case `n` of those taken one in `share` by default runs.
bool Runs(std::size_t n, std::size_t share) {
    const Selection& s = Selection::Get();
    if (!s.all && n % share != 0)
        return false;
    return (s.all ? n : n / share) % s.slices == s.slice;
}

class HostileDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(WinAttachModule(GetModuleHandleW(L"TNData.dll")));
        ExRegisterMetaTypes();
    }

    static const Stored& Whole() {
        static const Stored stored = [] {
            Stored s;
            PKeDatabase source(L"hostile-source", kDocument);
            WholeDocument::Build(source.GetSegment());
            EXPECT_TRUE(PKe::SaveSegment(*source.GetSegment(), s.bytes, s.references).IsOk());
            s.objects = Word(s.bytes, kObjectCountAt);
            return s;
        }();
        return stored;
    }

    /// Loads `bytes` (checksum repaired) into a new document and uses what loaded.
    void LoadsOrFailsCleanly(Bytes& bytes, const std::string& what) {
        RawStream::RepairChecksum(bytes);
        const std::size_t transient = TransientObjects();
        {
            PKeDatabase into(L"hostile", kDocument);
            const WBxResult read = PKe::LoadSegment(bytes, *into.GetSegment());
            if (read.IsOk()) {
                ++m_loaded;
                Use(*into.GetSegment());
            } else {
                ++m_failed;
                const std::size_t left = into.GetSegment()->ObjectCount() + into.GetTransientSegment()->ObjectCount();
                if (!read.IsError() || left != 0 || TransientObjects() != transient)
                    Report(
                        what + ": a failed load (" + read.Describe().ToUtf8() + ") left " + std::to_string(left) +
                        " objects in the document and " +
                        std::to_string(static_cast<long long>(TransientObjects()) - static_cast<long long>(transient)) +
                        " more in transient memory");
            }
        }
        if (TransientObjects() != transient)
            Report(what + ": closing the document left " + std::to_string(TransientObjects() - transient) +
                   " objects in transient memory");
    }

    /// A host's first steps with an opened document: bound, export and close it.
    void Use(PKeSegment& segment) {
        TNxGraphicsContext graphics;
        graphics.GetDrawTargetStack().Push(new QGxDrawTarget(), true);
        TNxXMLContext xml(&graphics);
        for (ExRootNode* root : ObjectsOf<ExRootNode>(segment)) {
            TNxBoundsVisitor bounds(&graphics);
            root->Accept(&bounds);
            root->AddToXML(&xml);
        }
    }

    void Report(const std::string& failure) {
        if (++m_faults <= kFailuresShown)
            ADD_FAILURE() << failure;
    }

    void TearDown() override {
        EXPECT_EQ(m_faults, 0) << m_faults << " faulty loads";
        std::printf("%d loads, %d failed cleanly, in %.1f s\n", m_loaded + m_failed, m_failed,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
    }

    int m_loaded = 0, m_failed = 0, m_faults = 0;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

TEST_F(HostileDocument, EveryStoredReferenceNamingAnyOtherObjectLoadsOrFailsCleanly) {
    const Stored& whole = Whole();
    ASSERT_GT(whole.references.size(), 100u);
    for (std::size_t field = 0; field < whole.references.size(); ++field) {
        if (!Runs(field, 3))
            continue;
        const std::size_t at = whole.references[field];
        const std::uint32_t stored = Word(whole.bytes, at);
        // Every object index, null and one past the last.
        for (std::uint32_t index = 0; index <= whole.objects + 1; ++index) {
            if (index == stored)
                continue;
            Bytes bytes = whole.bytes;
            std::memcpy(bytes.data() + at, &index, 4);
            LoadsOrFailsCleanly(bytes, "the reference at byte " + std::to_string(at) + " (object " +
                                           std::to_string(stored) + ") naming object " + std::to_string(index));
        }
    }
}

TEST_F(HostileDocument, EveryWordSetToAnEdgeValueLoadsOrFailsCleanly) {
    const Stored& whole = Whole();
    const std::size_t end = whole.bytes.size() - kTrailerBytes;
    for (std::size_t at = 0; at + 4 <= end; ++at) {
        if (!Runs(at, 9))
            continue;
        const std::uint32_t stored = Word(whole.bytes, at);
        for (const std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x00100000u, stored + 1u, stored - 1u}) {
            if (value == stored)
                continue;
            Bytes bytes = whole.bytes;
            std::memcpy(bytes.data() + at, &value, 4);
            LoadsOrFailsCleanly(bytes, "the word at byte " + std::to_string(at) + " (" + std::to_string(stored) +
                                           ") set to " + std::to_string(value));
        }
    }
}

/// Where each owning field of the whole document lies, and what it may name: a list's item slots (an item is
/// its list's when it also names the list as its parent), a node's list, a mesh's silhouettes, a strip's
/// second arc, a custom-graphics node's text styles, a data-set container's sets and a collection's
/// containers.
struct Owners {
    struct Field {
        std::uint32_t holder = 0;
        std::size_t at = 0;
        bool item = false;                        ///< a list's slot: the item named takes the holder as its parent
        std::function<bool(std::uint32_t)> names; ///< whether the field's class takes the object at an index
    };
    std::vector<const PKeMetaType*> classes; ///< [index - 1]
    std::vector<std::uint32_t> owner;        ///< [index - 1]: the holder that owns it, or 0
    std::vector<Field> fields;
    std::vector<std::size_t> parents; ///< [index - 1]: where an item stores its parent, or 0

    explicit Owners(const Stored& whole) {
        PKeDatabase scratch(L"hostile-owners", kDocument);
        PKe::LoadSession session;
        session.Add(whole.bytes, *scratch.GetSegment());
        EXPECT_TRUE(session.Run().IsOk());
        const std::vector<PKeVMeta*> objects = session.Objects(0);
        std::vector<std::size_t> begin, end;
        for (std::size_t i = 0, at = 40; i < objects.size(); ++i) {
            begin.push_back(at);
            at += 8 + Word(whole.bytes, at + 4);
            end.push_back(at);
            classes.push_back(objects[i]->GetMeta());
        }
        owner.assign(objects.size(), 0);
        parents.assign(objects.size(), 0);
        const auto index = [&](const PKeVMeta* object) -> std::uint32_t {
            for (std::size_t i = 0; i < objects.size(); ++i)
                if (objects[i] == object)
                    return static_cast<std::uint32_t>(i + 1);
            return 0;
        };
        const auto of = [&](const PKeMetaType* base) {
            return [this, base](std::uint32_t i) {
                return i >= 1 && i <= classes.size() && base->IsMetaBaseOf(classes[i - 1]);
            };
        };
        const PKeMetaType* itemMeta = _GetMeta(static_cast<const TNxDisplayListItem*>(nullptr));
        // Adds the fields of `holder` that name `target`, owning it.
        const auto add = [&](std::uint32_t holder, const PKeVMeta* target, bool item,
                             std::function<bool(std::uint32_t)> names) {
            const std::uint32_t t = index(target);
            if (!holder || !t)
                return;
            for (const std::size_t at : whole.references)
                if (at >= begin[holder - 1] && at < end[holder - 1] && Word(whole.bytes, at) == t)
                    fields.push_back({holder, at, item, names});
            owner[t - 1] = holder;
        };
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const auto h = static_cast<std::uint32_t>(i + 1);
            PKeVMeta* object = objects[i];
            if (dynamic_cast<TNxDisplayListItem*>(object)) {
                // The item's own fields: its id, attribute stack, proxy and parent.
                int depth = 0;
                for (const PKeMetaType* m = classes[i]; m && m != itemMeta; m = m->GetParent())
                    ++depth;
                parents[i] = StreamSplice::OwnFieldsAt(whole.bytes, depth, static_cast<int>(i)) + 12;
            }
            if (auto* list = dynamic_cast<TNxDisplayList*>(object)) {
                for (std::size_t k = 0; k < list->Size(); ++k)
                    if (TNxDisplayListItem* item = list->ItemAt(k); item && item->GetParent().GetLoadedTarget() == list)
                        add(h, item, true, of(itemMeta));
            }
            if (auto* node = dynamic_cast<TNxDisplayListNode*>(object))
                add(h, node->GetDisplayList().GetLoadedTarget(), false,
                    of(_GetMeta(static_cast<const TNxDisplayList*>(nullptr))));
            if (auto* mesh = dynamic_cast<TNxDisplayListMesh*>(object); mesh && mesh->GetSilhouettes())
                add(h, mesh->GetSilhouettes(), false, of(mesh->GetSilhouettes()->GetMeta()));
            if (auto* strip = dynamic_cast<TNxDisplayListEllipStrip*>(object); strip && strip->GetArc2Item())
                add(h, strip->GetArc2Item(), false, of(strip->GetArc2Item()->GetMeta()));
            if (auto* custom = dynamic_cast<TNxCustomGraphicsNode*>(object))
                add(h, custom->GetTextStyleManager().GetLoadedTarget(), false,
                    of(_GetMeta(static_cast<const TNxTextStyleManager*>(nullptr))));
            if (auto* sets = dynamic_cast<TNxGraphicsDataSets*>(object)) {
                for (const PKeRef<PKeIDed>& set : sets->Sets())
                    add(h, set.GetLoadedTarget(), false, of(_GetMeta(static_cast<const PKeIDed*>(nullptr))));
            }
            if (auto* collection = dynamic_cast<TNxGraphicsDataSetsCollection*>(object)) {
                for (std::int32_t k = 1; k <= collection->Size(); ++k)
                    add(h, collection->Get(k).GetLoadedTarget(), false,
                        of(_GetMeta(static_cast<const TNxGraphicsDataSets*>(nullptr))));
            }
        }
    }

    /// The edits that make field `f` name the object at `index`, with that object naming the holder as its
    /// parent where the field is a list's slot.
    void Name(Bytes& bytes, const Field& f, std::uint32_t index) const {
        std::memcpy(bytes.data() + f.at, &index, 4);
        if (f.item && index >= 1 && index <= parents.size() && parents[index - 1] != 0)
            std::memcpy(bytes.data() + parents[index - 1], &f.holder, 4);
    }
    /// Whether the object at `index` owns `of`, directly or through its owners.
    bool Owns(std::uint32_t index, std::uint32_t of) const {
        for (std::uint32_t up = owner[of - 1], steps = 0; up != 0 && steps <= owner.size(); up = owner[up - 1], ++steps)
            if (up == index)
                return true;
        return false;
    }
};

/// Every owning field made to name, with the edits that a list's slot needs (the item names the list as its
/// parent): the holder itself, an object that already has another owner, one of the holder's own owners and
/// an object that nothing owns. Then every two owners made to own each other. A load that would have an
/// object destroyed twice fails, and a failed one ends each object it made once.
TEST_F(HostileDocument, EveryOwnerNamingAnObjectOwnedElsewhereLoadsOrFailsCleanly) {
    const Stored& whole = Whole();
    const Owners owners(whole);
    ASSERT_GT(owners.fields.size(), 50u);
    {
        std::set<std::uint32_t> objects;
        std::set<const PKeMetaType*> classes;
        for (const Owners::Field& f : owners.fields) {
            objects.insert(f.holder);
            classes.insert(owners.classes[f.holder - 1]);
        }
        std::printf("%zu owning fields of %zu objects of %zu classes\n", owners.fields.size(), objects.size(),
                    classes.size());
    }
    const PKeMetaType* listMeta = _GetMeta(static_cast<const TNxDisplayList*>(nullptr));
    // The first owning field of each holder is tried against every object it may name, the others against the
    // lists and the objects of their own target's class. Rings of two are tried through the first fields.
    std::vector<const Owners::Field*> firsts;
    std::set<std::uint32_t> holders;
    std::size_t n = 0;
    for (const Owners::Field& f : owners.fields) {
        const bool first = holders.insert(f.holder).second;
        if (first)
            firsts.push_back(&f);
        const std::uint32_t stored = Word(whole.bytes, f.at);
        for (std::uint32_t index = 1; index <= whole.objects; ++index) {
            const PKeMetaType* named = owners.classes[index - 1];
            if (index == stored || !f.names(index) ||
                (!first && !listMeta->IsMetaBaseOf(named) && named != owners.classes[stored - 1]))
                continue;
            if (!Runs(n++, 3))
                continue;
            Bytes bytes = whole.bytes;
            owners.Name(bytes, f, index);
            const char* kind = index == f.holder              ? " (itself)"
                               : owners.Owns(index, f.holder) ? " (one of its owners)"
                               : owners.owner[index - 1] != 0 ? " (owned elsewhere)"
                                                              : " (owned by nothing)";
            LoadsOrFailsCleanly(bytes, "the owning field at byte " + std::to_string(f.at) + " of object " +
                                           std::to_string(f.holder) + " naming object " + std::to_string(index) + kind);
        }
    }
    for (const Owners::Field* a : firsts) {
        for (const Owners::Field* b : firsts) {
            if (a->holder >= b->holder || !a->names(b->holder) || !b->names(a->holder))
                continue;
            if (!Runs(n++, 3))
                continue;
            Bytes bytes = whole.bytes;
            owners.Name(bytes, *a, b->holder);
            owners.Name(bytes, *b, a->holder);
            LoadsOrFailsCleanly(bytes, "objects " + std::to_string(a->holder) + " and " + std::to_string(b->holder) +
                                           " owning each other (fields at bytes " + std::to_string(a->at) + " and " +
                                           std::to_string(b->at) + ")");
        }
    }
}

} // namespace
