/*
 * Turns colours into attribute text and back, using the standard character conversions, which
 * ignore the locale, so the decimal separator is a point on every system.
 */
#include "jp/XmlUtil.h"

#include <charconv>
#include <string>
#include <system_error>

namespace XmlUtil {

WBxString16 ToString(const QGxColor& c) {
    std::string text;
    for (float v : {c.r, c.g, c.b, c.a}) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        if (!text.empty())
            text += ' ';
        text.append(buffer, end);
    }
    return WBxString16::FromUtf8(text);
}

QGxColor GetColor(const JPxXmlElement& element, const WBxString16& name) {
    const std::string text = element[name].as_str().ToUtf8();
    float v[4] = {};
    const char* p = text.data();
    const char* end = p + text.size();
    for (float& component : v) {
        while (p < end && (*p == ' ' || *p == ','))
            ++p;
        const auto [next, error] = std::from_chars(p, end, component);
        // One bad component discards the whole colour: "1 0.5 0" fails at the fourth read, where
        // no text is left. Text after the fourth number is ignored.
        if (error != std::errc{})
            return QGxColor();
        p = next;
    }
    return QGxColor(v[0], v[1], v[2], v[3]);
}

} // namespace XmlUtil
