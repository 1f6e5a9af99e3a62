#pragma once

#include "xmlexport/XMLContext.h"

#include <cstdint>

/// Number texts of the export. Integers in plain decimal; floating-point values cut towards minus infinity
/// at the sixth decimal and printed with exactly six. Never by the process's locale.
WBxString16 IntToXMLText(int value);
WBxString16 LongToXMLText(std::int32_t value);
WBxString16 UInt16ToXMLText(std::uint16_t value);
WBxString16 UInt32ToXMLText(std::uint32_t value);
WBxString16 Int64ToXMLText(std::int64_t value);
WBxString16 FloatToXMLText(float value);
WBxString16 DoubleToXMLText(double value);
/// "eThin" … "eHeavy", else "unknown".
WBxString16 FontWeightToXMLText(std::int32_t weight);
/// "kBitmap" … "kTextured", else "unknown".
WBxString16 TextImplementationToXMLText(std::int32_t implementation);
/// "eScreenSpace", "eModelSpace", "eHybridSpace", else "unkown".
WBxString16 LineDefinitionToXMLText(std::int32_t definition);
/// "eItalic", "eUnderline", "eStrikeOut", else "none".
WBxString16 FontStyleToXMLText(std::int32_t style);

/// `int` and the 32-bit `long` of interfaces are one C++ type here; a `long` value is written through this
/// wrapper so that it exports as "long".
struct TNxXMLLong {
    std::int32_t value = 0;
};

/// Each sets "type" and the element's text; always true.
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const std::uint16_t& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const int& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const TNxXMLLong& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const std::uint32_t& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const float& value);
bool WriteValueToXML(TNxXMLContext::XMLNode& node, const double& value);
