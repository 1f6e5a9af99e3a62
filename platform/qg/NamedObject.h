#pragma once

#include "wbx/String16.h"
#include "win/Types.h"

namespace Corvane::Graphics::Utility {

/// The base of a named setting: a value with a name that lives in the registry (the "NamedValues" key below
/// the system preferences) and converts to and from text. A subclass calls `Serialize` once constructed,
/// which registers it by name and loads a stored value, and `Destory` first thing in its destructor.
class NamedObject {
public:
    explicit NamedObject(const wchar_t* name);
    virtual ~NamedObject();
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;

    virtual const WBxString16& GetName() const = 0;
    /// Sets the value from text; answers the subclass's result (the new value for switches).
    virtual bool FromString(const wchar_t* text) = 0;
    virtual WBxString16 ToString() const = 0;
    /// Reads and writes the value under the setting's name; false when the registry refuses.
    virtual bool Read(HKEY key) = 0;
    virtual bool Write(HKEY key) = 0;

    /// Registers the object by name and loads its stored value, when there is one.
    void Serialize();
    /// Forgets the object; it is no longer found or saved.
    void Destory();
    /// Stores the named object's current value; false for an unknown name or a refused write.
    static bool Save(const wchar_t* name);
    /// The registered object of a name (names ignore case), or null.
    static NamedObject* Find(const wchar_t* name);

private:
    WBxString16 m_baseName;
};

} // namespace Corvane::Graphics::Utility
