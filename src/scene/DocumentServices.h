#pragma once

#include <cstdint>

class TNxSceneNode;
class TNxTextStyleManager;

/// The host's view of one document, found in the document's interface set under `WBxGuidForIFxDocument()`.
class IFxDocument {
public:
    /// The host's kinds of document; `kOwnTextStyles` keeps a text style table of its own.
    enum EType : std::int32_t { kOwnTextStyles = 4 };
    virtual ~IFxDocument() = default;
    virtual EType GetType() const = 0;
    /// The root of the document's scene; null when it has none.
    virtual TNxSceneNode* GetRootSceneNode() const { return nullptr; }
};

/// Host utilities found under `WBxGuidForIFxStandardUtil()`.
class IFxStandardUtil {
public:
    virtual ~IFxStandardUtil() = default;
    /// The text style table of `document`, or null.
    virtual TNxTextStyleManager* GetTextStyleManager(IFxDocument* document) = 0;
};
