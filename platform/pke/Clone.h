#pragma once

#include "pke/CountedObj.h"
#include "pke/MetaType.h"
#include "pke/Ref.h"
#include "pke/SmartPtr.h"
#include "pke/Stream.h"

#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

/// Deletes the live objects of `objects` that no counted holder keeps, repeating while that frees
/// more; objects still held at the end (cycles of counted holders) are left alone.
void PKeDeleteUnheld(std::vector<PKeRefBase>& objects);
/// Ends every live object of `objects`, which nothing else may keep (what a failed load or copy made):
/// first those that no counted holder keeps, then the counted objects that hold one another. Each of
/// those is held for the while, lets go of what it holds (`PKeCountedObj::ReleaseHeld`), and ends when
/// that hold is dropped: each object is destroyed once, after everything that held it let go.
void PKeDeleteMade(std::vector<PKeRefBase>& objects);

/// Drives one copy: makes one clone per source (so sharing and cycles are kept), runs every `Clone`
/// before any `PostClone`, and maps the references and pointers of the sources to those the clones
/// hold. Iterative: a long chain of objects does not deepen the stack.
class PKeCloneCommander {
public:
    /// Whether a reference leads the copy on to its target.
    enum class Follow : std::uint8_t {
        kFollow, ///< the target is cloned too (children, items, attributes, owned paths)
        kKeep,   ///< the reference takes the target's clone if the copy makes one, else keeps it
    };

    /// Clones go into `destination` (the sources' own segment when null).
    explicit PKeCloneCommander(PKeSegment* destination = nullptr);
    PKeCloneCommander(const PKeCloneCommander&) = delete;
    PKeCloneCommander& operator=(const PKeCloneCommander&) = delete;
    ~PKeCloneCommander();

    /// Copies `source` and everything it follows. Null when the copy failed (the clones this run made
    /// are deleted then; `Result` tells why) or when the source cannot be cloned. Later runs of one
    /// commander share the clones of earlier ones and complete (`PostClone`) only their own.
    PKeVMeta* Run(const PKeVMeta* source);
    template <class T> PKeRef<T> Run(const PKeRef<T>& source) {
        PKeVMeta* clone = Run(static_cast<const PKeVMeta*>(source.GetTarget()));
        return PKeRef<T>(PKeRefBase(clone));
    }
    const WBxResult& Result() const { return m_result; }

    /// Writes into `target` (the place the clone keeps it) the reference the clone is to hold.
    void CloneRef(const PKeRefBase& source, PKeRefBase& target, Follow follow = Follow::kFollow);
    /// A pointer to a persistent object: its clone; a counted target takes exactly one use for the
    /// holder here.
    template <class T> void ClonePtr(const T* source, T*& target) {
        static_assert(std::is_base_of_v<PKeVMeta, T>, "ClonePtr of a persistent object");
        PKeVMeta* c = CloneTarget(static_cast<const PKeVMeta*>(source), Follow::kFollow);
        target = c ? static_cast<T*>(c) : nullptr;
        if constexpr (std::is_base_of_v<PKeCountedObj, T>) {
            if (target)
                target->AddRef();
        }
    }
    /// An owning counted pointer: the clone holds its use through the `SmartPtr`.
    template <class T> void ClonePtr(const SmartPtr<T>& source, SmartPtr<T>& target) {
        PKeVMeta* c = CloneTarget(static_cast<const PKeVMeta*>(source.Get()), Follow::kFollow);
        target = c ? static_cast<T*>(c) : nullptr;
    }
    /// A pointer to plain data: kept.
    void ClonePtr(const void* source, void*& target) { target = const_cast<void*>(source); }

    /// Where clones go; null: each into its source's own segment.
    PKeSegment* Destination() const { return m_destination; }
    /// The clone made of `source` in this copy, or null.
    PKeVMeta* CloneOf(const PKeVMeta* source) const;
    /// Every clone the commander's runs have kept, in order of creation.
    std::vector<PKeVMeta*> Clones() const;
    PKeMetaContext& GetMetaContext() { return m_context; }
    void Fail(const WBxResult& failure) { m_result.Merge(failure); }

    /// Core of the overloads: the clone of a target (made when followed), the target itself when kept
    /// and not cloned (yet), null when a followed target cannot be cloned.
    PKeVMeta* CloneTarget(const PKeVMeta* source, Follow follow);

private:
    struct Pending {
        const PKeVMeta* source = nullptr;
        PKeVMeta* clone = nullptr;
        PKeMetaType* meta = nullptr;
    };
    struct Kept {
        PKeRefBase* slot = nullptr;
        const PKeVMeta* source = nullptr;
    };
    class Context : public PKeMetaContext {
    public:
        explicit Context(PKeCloneCommander* owner) { m_commander = owner; }
    };

    PKeSegment* m_destination = nullptr;
    Context m_context{this};
    std::unordered_map<const PKeVMeta*, PKeVMeta*> m_clones;
    std::vector<Pending> m_made; ///< in order of creation
    std::size_t m_nextToClone = 0;
    std::vector<Kept> m_kept;
    WBxResult m_result;
};
