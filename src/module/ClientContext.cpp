/*
 * Holds the process-wide pointer to the client context in force and the two graphics contexts of
 * the server implementation. The base constructor and destructor maintain the pointer, while the
 * server getters go through function-local holders that create on demand and own what they create.
 */
#include "module/ClientContext.h"

#include "graphics/GraphicsContext.h"

#include <memory>

namespace {

TNxSVxClientContext* g_clientContext = nullptr;

/// One of the server context's graphics contexts: made and registered on first request, null while it is
/// being made (its construction may ask for it again).
class ServerGraphicsContext {
public:
    TNxGraphicsContext* Get() {
        // While the constructor runs, `m_context` is still null; `m_making` makes a nested request
        // return null instead of recursing.
        if (!m_context && !m_making) {
            m_making = true;
            auto made = std::make_unique<TNxGraphicsContext>();
            m_making = false;
            TNxGraphicsContext::RegisterGlobalGC(made.get());
            m_context = std::move(made);
        }
        return m_context.get();
    }
    void Destroy() {
        // Emptying the holder first lets the destructor run after an explicit `Destroy` and find
        // nothing. The local keeps the context alive until it has been unregistered.
        std::unique_ptr<TNxGraphicsContext> context = std::move(m_context);
        if (context)
            TNxGraphicsContext::UnregisterGlobalGC(context.get());
    }
    ~ServerGraphicsContext() { Destroy(); }

private:
    std::unique_ptr<TNxGraphicsContext> m_context;
    bool m_making = false;
};

ServerGraphicsContext& PlacementContext() {
    static ServerGraphicsContext context;
    return context;
}

ServerGraphicsContext& ViewerContext() {
    static ServerGraphicsContext context;
    return context;
}

} // namespace

TNxSVxClientContext::TNxSVxClientContext() { g_clientContext = this; }

TNxSVxClientContext::~TNxSVxClientContext() {
    if (g_clientContext == this)
        g_clientContext = nullptr;
}

TNxSVxClientContext* TNxSVxClientContext::Get() { return g_clientContext; }

TNxGraphicsContext* TNxDefaultServerClientContext::GetPlacementGraphicsContext() { return PlacementContext().Get(); }

// The kind is ignored: 0 and 1 give the same context.
TNxGraphicsContext* TNxDefaultServerClientContext::GetGraphicsContext(int) { return ViewerContext().Get(); }

void TNxDefaultServerClientContext::DestroyGraphicsContexts() {
    PlacementContext().Destroy();
    ViewerContext().Destroy();
}
