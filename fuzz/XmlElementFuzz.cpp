// Any document that parses prints a text that parses to the same tree, and printing is stable.
#include "wbx/XmlElement.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JPxXmlElement first;
    if (!JPxXmlElement::Parse(std::string_view(reinterpret_cast<const char*>(data), size), first).IsOk())
        return 0;
    for (bool indent : {false, true}) {
        const std::string printed = first.ToXml(indent);
        JPxXmlElement second;
        if (!JPxXmlElement::Parse(printed, second).IsOk() || second.ToXml(indent) != printed)
            std::abort();
    }
    return 0;
}
