#pragma once

#include <cstdint>

/// A typed record that drawing code hangs on a graphics context for the length of a draw and finds again
/// by id. Attachments form a singly linked chain below a head entry (id 0) that the context embeds.
///
/// `Clone` of a concrete attachment class does not allocate: it hands out the class's one process-wide
/// instance, overwritten with this attachment's id and data. So a chain holds at most one attachment of
/// each class; pushing a second one of a class moves the shared instance to the front.
class TNxGCAttachment {
public:
    TNxGCAttachment() = default;
    explicit TNxGCAttachment(std::uint32_t id) : m_id(id) {}
    virtual ~TNxGCAttachment() = default;
    /// The class's shared instance carrying this attachment's id and data, or null (the base). The
    /// instance's place in a chain is left as it is.
    virtual TNxGCAttachment* Clone() const { return nullptr; }
    /// Takes `other`'s data when the classes and ids agree; false (the base) otherwise.
    virtual bool Copy(const TNxGCAttachment* other) {
        (void)other;
        return false;
    }

    std::uint32_t GetID() const { return m_id; }
    void SetID(std::uint32_t id) { m_id = id; }

    /// The next attachment of the chain.
    TNxGCAttachment* Attachment() const { return m_next; }
    /// The first attachment after this one with the id, or null.
    TNxGCAttachment* Attachment(std::uint32_t id) const;
    /// Puts `a.Clone()` first after this entry (nothing when it is null). A clone that is linked in the chain
    /// already is unlinked first, so the chain never loops.
    void Push(const TNxGCAttachment& a);
    /// Unlinks the first attachment after this entry; it is not deleted (it is a shared instance).
    void Pop();
    /// The first attachment after this entry with `a`'s id copies `a` and answers whether it did; without
    /// one, `a` is pushed and the answer is true.
    bool UpdateAttachment(const TNxGCAttachment& a);
    /// The first attachment after this entry copies `a`; false without one.
    bool UpdateCurrentAttachment(const TNxGCAttachment& a);

protected:
    void SetAttachment(TNxGCAttachment* next) { m_next = next; }

private:
    std::uint32_t m_id = 0;
    TNxGCAttachment* m_next = nullptr; ///< not owned
};

/// An attachment that carries one integer.
class TNxGCAttachedInt : public TNxGCAttachment {
public:
    TNxGCAttachedInt() = default;
    TNxGCAttachedInt(std::uint32_t id, std::int32_t value) : TNxGCAttachment(id), m_value(value) {}

    TNxGCAttachment* Clone() const override;
    /// Takes the value of an integer attachment of the same id.
    bool Copy(const TNxGCAttachment* other) override;

    std::int32_t GetData() const { return m_value; }
    void SetData(std::int32_t value) { m_value = value; }
    /// Answers the value and stores `value` in its place.
    std::int32_t GetAndClear(std::int32_t value) {
        const std::int32_t previous = m_value;
        m_value = value;
        return previous;
    }

private:
    std::int32_t m_value = 0;
};
