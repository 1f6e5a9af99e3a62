#pragma once

#include "qg/Color.h"
#include "wbx/String16.h"
#include "wbx/XmlElement.h"

/// The text forms of values in style elements.
namespace XmlUtil {

/// "r g b a", each the shortest text that reads back as the same float.
WBxString16 ToString(const QGxColor& color);
/// The colour of the attribute `name`; the default colour when it is missing or is not four numbers.
QGxColor GetColor(const JPxXmlElement& element, const WBxString16& name);

} // namespace XmlUtil
