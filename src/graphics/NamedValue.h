#pragma once

#include "qg/NamedObject.h"
#include "wbx/Registry.h"
#include "wbx/String16.h"

#include <sstream>
#include <string>
#include <type_traits>

namespace Corvane::Graphics::Utility {

/// A named setting of one kind (bool, int or float): its value lives in memory and is loaded from the
/// registry when it is made; `NamedObject::Save` stores it. Setting the value does not write anything.
template <class T> class NamedValue : public NamedObject {
public:
    NamedValue(const wchar_t* name, T value) : NamedObject(name), m_name(name), m_value(value) { Serialize(); }
    ~NamedValue() override {
        Destory();
        m_name = WBxString16();
    }

    const WBxString16& GetName() const override { return m_name; }
    T GetValue() const { return m_value; }
    void SetValue(T value) { m_value = value; }
    operator T() const { return m_value; }
    NamedValue& operator=(T value) {
        m_value = value;
        return *this;
    }

    /// A switch is true exactly for "true", any case, and answers its new value; a number is read in the
    /// C form (0 when there is none) and answers whether there was one.
    bool FromString(const wchar_t* text) override {
        const std::wstring_view view(text ? text : L"");
        if constexpr (std::is_same_v<T, bool>) {
            m_value = WBxString16(std::wstring(view)).EqualsNoCase(L"true");
        } else {
            std::wistringstream in{std::wstring(view)};
            in.imbue(std::locale::classic());
            T parsed{};
            const bool read = static_cast<bool>(in >> parsed);
            m_value = read ? parsed : T{};
            return read;
        }
        return m_value;
    }
    WBxString16 ToString() const override {
        if constexpr (std::is_same_v<T, bool>) {
            return WBxString16(m_value ? L"true" : L"false");
        } else {
            std::wostringstream out;
            out.imbue(std::locale::classic());
            out << m_value;
            return WBxString16(out.str());
        }
    }
    bool Read(HKEY key) override {
        if constexpr (std::is_same_v<T, int>) {
            LONG stored = 0;
            if (!WBxPref_Reg::Read(key, m_name.c_str(), stored).IsOk())
                return false;
            m_value = stored;
            return true;
        } else {
            return WBxPref_Reg::Read(key, m_name.c_str(), m_value).IsOk();
        }
    }
    bool Write(HKEY key) override {
        if constexpr (std::is_same_v<T, int>)
            return WBxPref_Reg::Write(key, m_name.c_str(), LONG{m_value}).IsOk();
        else
            return WBxPref_Reg::Write(key, m_name.c_str(), m_value).IsOk();
    }

private:
    WBxString16 m_name;
    T m_value{};
};

} // namespace Corvane::Graphics::Utility
