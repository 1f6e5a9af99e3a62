#pragma once

#include "wbx/String16.h"
#include "win/Types.h"

namespace Corvane::Graphics::Utility {

/// A setting with a name that the graphics library keeps in the registry: made objects hand themselves
/// over with `Serialize`, which loads the value stored in an earlier run, and are stored only on request
/// (`Save`). Values lie in the "NamedSettings" key below the system-preferences key.
class NamedObject {
public:
    explicit NamedObject(const wchar_t* name);
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;
    virtual ~NamedObject();

    virtual const WBxString16& GetName() const = 0;
    /// Sets the value from its text: a switch answers its new value, a number whether the text held one.
    virtual bool FromString(const wchar_t* text) = 0;
    virtual WBxString16 ToString() const = 0;
    /// Read and write the value under the setting's name in `key`; true on success.
    virtual bool Read(HKEY key) = 0;
    virtual bool Write(HKEY key) = 0;

    /// Registers the finished object by name and loads its stored value. A later object of the same
    /// name takes the name over.
    void Serialize();
    /// Forgets the object: `Save` and `Find` no longer reach it.
    void Destory();

    /// Stores the current value of the setting of that name; false when there is none or the write fails.
    static bool Save(const wchar_t* name);
    /// The registered setting of that name (compared ignoring case), or null.
    static NamedObject* Find(const wchar_t* name);

    static constexpr const wchar_t* kKeyName = L"NamedSettings";
};

} // namespace Corvane::Graphics::Utility
