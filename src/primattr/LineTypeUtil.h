#pragma once

#include <cstdint>

class QGxLineStyle;
class TNxLineStylePrimAttr;

/// The host's line-type service, found in the runtime's static interface set under
/// `WBxGuidForIFxLineTypeUtil()`: a copy of a line-style attribute asks it for the clone's client line type.
class IFxLineTypeUtil {
public:
    virtual ~IFxLineTypeUtil() = default;
    /// Sets the clone's client id and line style from the source's.
    virtual void CloneLineStyle(std::uint32_t sourceClientId, std::uint32_t& cloneClientId, const QGxLineStyle& source,
                                QGxLineStyle& clone, const TNxLineStylePrimAttr* sourceAttr,
                                TNxLineStylePrimAttr* cloneAttr) = 0;
};
