#pragma once

#include <cstdint>

class PKeDatabase;
class UFRxRep;
class CGxJPxObject;

namespace JPx {
/// What kind of thing a framework object stands for; values are the framework's.
enum ObjectTypeEnum : std::int32_t { kNoObjectType = 0 };
} // namespace JPx

/// The framework's handle of a selectable thing: a counted object with equality, an order, the database
/// that holds the thing and that database's persistent representation. Handles are value-like: a copy
/// starts uncounted.
class JPxObjectBase {
public:
    JPxObjectBase() = default;
    JPxObjectBase(const JPxObjectBase&) {}
    JPxObjectBase& operator=(const JPxObjectBase&) { return *this; }
    virtual ~JPxObjectBase() = default;

    virtual JPx::ObjectTypeEnum Type() const = 0;
    virtual std::int32_t MajorType() const = 0;
    /// Null for transient things.
    virtual PKeDatabase* Database() const = 0;
    virtual UFRxRep* Rep() const = 0;
    /// False for null and for objects of another kind.
    virtual bool Equals(const JPxObjectBase* other) const = 0;
    /// A strict weak order among objects of one kind; false for null and for objects of another kind.
    virtual bool Less(const JPxObjectBase* other) const = 0;
    /// The client-graphics handle this object is, or null.
    virtual CGxJPxObject* CGxObj() { return nullptr; }
    virtual const CGxJPxObject* CGxObj() const { return nullptr; }

    void AddRef() const { ++m_uses; }
    /// Deletes the object at its last use.
    void Release() const {
        if (--m_uses == 0)
            delete this;
    }
    std::int32_t UseCount() const { return m_uses; }

private:
    mutable std::int32_t m_uses = 0;
};
