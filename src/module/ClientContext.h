#pragma once

#include "pke/Ref.h"

class PKeIDed;
class TNxGraphicsContext;

/// The process-wide interface through which scene code asks the host for services. Constructing an
/// implementation makes it the one in force; destroying it clears that only when it still is.
class TNxSVxClientContext {
public:
    virtual ~TNxSVxClientContext();
    TNxSVxClientContext(const TNxSVxClientContext&) = delete;
    TNxSVxClientContext& operator=(const TNxSVxClientContext&) = delete;

    /// The client context in force, or null.
    static TNxSVxClientContext* Get();

    /// Host notifications this library does not send.
    virtual void OnViewCreated() = 0;
    virtual void OnViewDestroyed() = 0;
    virtual void OnDocumentActivated() = 0;
    virtual void OnDocumentDeactivated() = 0;
    /// The model tolerance of the host.
    virtual double GetTolerance() = 0;
    /// The context whose draw target view-placed attributes compute their transforms with.
    virtual TNxGraphicsContext* GetPlacementGraphicsContext() = 0;
    /// The host's active object.
    virtual PKeRef<PKeIDed> GetActiveObject() = 0;
    virtual bool IsInteractive() = 0;
    /// A global graphics context of the host; `kind` 0 is the one viewers use.
    virtual TNxGraphicsContext* GetGraphicsContext(int kind) = 0;
    virtual bool IsPrinting() = 0;

protected:
    TNxSVxClientContext();
};

/// The client context of a host that runs as a server without its user interface. Its two graphics
/// contexts are made and registered as global contexts on first request.
class TNxDefaultServerClientContext : public TNxSVxClientContext {
public:
    TNxDefaultServerClientContext() = default;
    void OnViewCreated() override {}
    void OnViewDestroyed() override {}
    void OnDocumentActivated() override {}
    void OnDocumentDeactivated() override {}
    double GetTolerance() override { return 1e-6; }
    TNxGraphicsContext* GetPlacementGraphicsContext() override;
    PKeRef<PKeIDed> GetActiveObject() override { return nullptr; }
    bool IsInteractive() override { return false; }
    TNxGraphicsContext* GetGraphicsContext(int kind) override;
    bool IsPrinting() override { return false; }

    /// Destroys both graphics contexts (each is made anew on request).
    static void DestroyGraphicsContexts();
};
