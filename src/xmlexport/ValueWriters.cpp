/*
 * Turns scalars and enumeration numbers into the export's text and writes typed values into an
 * element. Each WriteValueToXML overload pairs a type key with the text from its conversion
 * function and hands both to Write, which fills the node. Float values take the double path, so
 * both kinds share its cut to six decimals.
 */
#include "xmlexport/ValueWriters.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
// The buffer holds the longest value used here, the smallest 64-bit integer with 20 characters.
// to_chars adds no terminating null, so the string must end at result.ptr.
template <class T> WBxString16 Decimal(T value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return WBxString16::FromUtf8(std::string(buffer, result.ptr));
}

bool Write(TNxXMLContext::XMLNode& node, const WBxString16& type, const WBxString16& text) {
    node[TNxXMLKeys::kTypeAttr] = type;
    node.setText(text);
    return true;
}
} // namespace

WBxString16 IntToXMLText(int value) { return Decimal(value); }
WBxString16 LongToXMLText(std::int32_t value) { return Decimal(value); }
WBxString16 UInt16ToXMLText(std::uint16_t value) { return Decimal(static_cast<std::uint32_t>(value)); }
WBxString16 UInt32ToXMLText(std::uint32_t value) { return Decimal(value); }
WBxString16 Int64ToXMLText(std::int64_t value) { return Decimal(value); }
// The cut works on the widened value: 0.7f becomes about 0.69999999 and is written as "0.699999".
WBxString16 FloatToXMLText(float value) { return DoubleToXMLText(static_cast<double>(value)); }

WBxString16 DoubleToXMLText(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? WBxString16(L"nan") : WBxString16(value > 0 ? L"inf" : L"-inf");
    // floor, not truncation, so signs differ: 0.1234567 gives "0.123456", but -0.1234567 gives t =
    // -123457 and "-0.123457".
    const double t = std::floor(value * 1e6);
    double w = t / 1e6;
    // Also turns -0.0 into 0.0, which would otherwise print as "-0.000000". A tiny negative such
    // as -0.0000001 was floored to -0.000001 and keeps its sign.
    if (1e-6 > std::fabs(w))
        w = 0.0;
    // Fixed notation writes out every digit: a finite double has at most 309 before the point, so
    // sign, point and six decimals make 317.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, w, std::chars_format::fixed, 6);
    return WBxString16::FromUtf8(std::string(buffer, result.ptr));
}

WBxString16 FontWeightToXMLText(std::int32_t weight) {
    switch (weight) {
    case 100: return L"eThin";
    case 200: return L"eUltraLight";
    case 300: return L"eLight";
    case 400: return L"eNormal";
    case 500: return L"eMedium";
    case 600: return L"eSemiBold";
    case 700: return L"eBold";
    case 800: return L"eUltraBold";
    case 900: return L"eHeavy";
    default: return L"unknown";
    }
}

WBxString16 TextImplementationToXMLText(std::int32_t implementation) {
    static const wchar_t* const names[] = {L"kBitmap", L"kOutlined", L"kFilled", L"kStroked", L"kTextured"};
    // The bound 5 is the length of names and must change with it; the test against 0 keeps
    // negative numbers from indexing the table.
    return implementation >= 0 && implementation < 5 ? WBxString16(names[implementation]) : WBxString16(L"unknown");
}

WBxString16 LineDefinitionToXMLText(std::int32_t definition) {
    static const wchar_t* const names[] = {L"eScreenSpace", L"eModelSpace", L"eHybridSpace"};
    // The fallback's spelling is part of the export's text and stays as it is.
    return definition >= 0 && definition < 3 ? WBxString16(names[definition]) : WBxString16(L"unkown");
}

// The number is compared whole, not bit by bit: 3 gives "none", as 0 does.
WBxString16 FontStyleToXMLText(std::int32_t style) {
    switch (style) {
    case 1: return L"eItalic";
    case 2: return L"eUnderline";
    case 4: return L"eStrikeOut";
    default: return L"none";
    }
}

bool WriteValueToXML(TNxXMLContext::XMLNode& node, const std::uint16_t& value) {
    return Write(node, TNxXMLKeys::kUInt16, UInt16ToXMLText(value));
}
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const int& value) {
    return Write(node, TNxXMLKeys::kInt, IntToXMLText(value));
}
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxXMLLong& value) {
    return Write(node, TNxXMLKeys::kLong, LongToXMLText(value.value));
}
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const std::uint32_t& value) {
    return Write(node, TNxXMLKeys::kUInt32, UInt32ToXMLText(value));
}
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const float& value) {
    return Write(node, TNxXMLKeys::kFloat, FloatToXMLText(value));
}
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const double& value) {
    return Write(node, TNxXMLKeys::kDouble, DoubleToXMLText(value));
}
