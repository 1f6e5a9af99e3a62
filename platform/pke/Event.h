#pragma once

#include "pke/IDed.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/// A change announced through `PKeNotifier`: what changed (the subject) and how (the code).
///
/// The subject is an object, or a plain tag value (such as 1) that no object has; observers subscribe
/// to either alike. An event is usually made on the stack of the code that posts it and must outlive the
/// `PKeNotifyOf` scope it was posted in.
class PKeEvent {
public:
    /// Sent by the runtime to every observer of an object that is being deleted, before `Erased`.
    static constexpr std::uint32_t kSubjectDeleted = 0x10001;

    PKeEvent(PKeIDed* subject, std::uint32_t code) noexcept;
    /// Any runtime object as subject (the runtime's deletion events name the dying object so).
    PKeEvent(PKeVMeta* subject, std::uint32_t code) noexcept;
    /// A subject that is a tag, not an object: `SubjectObject` answers null.
    PKeEvent(const void* subjectTag, std::uint32_t code) noexcept;
    PKeEvent(const PKeEvent& other) noexcept;
    PKeEvent& operator=(const PKeEvent& other) noexcept;
    virtual ~PKeEvent();

    std::uint32_t Event() const { return m_code; }
    /// The identity observers subscribe under: the object's address, or the tag.
    const void* SubjectKey() const { return m_subjectKey; }
    /// The subject object; null for a tag. During `kSubjectDeleted` the object's handles still reach
    /// it, but only its `PKeVMeta` part is left.
    PKeVMeta* SubjectObject() const { return m_object; }
    /// A handle to the subject object; null for a tag. Convert it with `PKeRefCast`.
    PKeRef<PKeIDed> SubjectRef() const { return PKeRef<PKeIDed>(PKeRefBase(m_object)); }

    /// Same subject and code. Derived events add their own conditions.
    virtual bool Equal(const PKeEvent& other) const;
    /// A copy of the same class, made through the event allocator.
    virtual std::unique_ptr<PKeEvent> Clone() const;

    static void* operator new(std::size_t size);
    /// Allocation for a copy of `like`; events share one allocator, so `like` only documents intent.
    static void* operator new(std::size_t size, const PKeEvent& like);
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const PKeEvent& like) noexcept;

private:
    const void* m_subjectKey = nullptr;
    PKeVMeta* m_object = nullptr;
    std::uint32_t m_code = 0;
};
