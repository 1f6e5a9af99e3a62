#pragma once

class QGxColor;

/// The host's colour scheme, found in the runtime's static interface set under `WBxGuidForIFxColorScheme()`:
/// the XML export hands it placeholder colours (red, green and blue all -2) to resolve.
class IFxColorScheme {
public:
    virtual ~IFxColorScheme() = default;
    /// Replaces a placeholder colour by the scheme's colour, in place.
    virtual bool ResolveColor(QGxColor& color) = 0;
};
