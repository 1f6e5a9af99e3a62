#include "wbx/Format.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace WBx {

WBxString16 MakeQuorelString(const char* text) { return text ? WBxString16::FromUtf8(text) : WBxString16(); }

WBxString16 GetRuntimeTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    WBxString16 out = L"class " + MakeQuorelString(status == 0 && name ? name : type.name());
    std::free(name);
    return out;
}

} // namespace WBx
