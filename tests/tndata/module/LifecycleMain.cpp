// Starts the library as a host does, draws, shades off screen, runs every text command, ends the graphics
// system, starts again and exits. Arguments: "server" runs as a server; the environment variable
// TND_NO_GRAPHICS_SYSTEM keeps the graphics-system module from loading. Answers 0 when all went well.

#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/SceneViewer.h"
#include "graphics/SceneViewerFactory.h"
#include "module/ClientContext.h"
#include "qg/DrawTarget.h"
#include "qg/OffScreen.h"
#include "scene/BBox.h"
#include "scene/SceneManager.h"
#include "wbx/Host.h"
#include "wbx/TextCommand.h"
#include "win/Module.h"
#include "win/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Counts failed checks across the whole run; main turns any count above zero into exit code 1.
int g_failures = 0;

// Reports and carries on, so one run can show several failures. Callers must therefore still guard
// a pointer they have just checked before using it.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "lifecycle: %s failed\n", what);
        ++g_failures;
    }
}

// Called once for each round of drawing. The static initialiser registers the window class the
// first time only, since registering the same name again would fail.
HWND MakeWindow() {
    static const bool registered = [] {
        WNDCLASSW view{};
        view.lpfnWndProc = DefWindowProcW;
        view.lpszClassName = L"TNxLifecycleView";
        return RegisterClassW(&view) != 0;
    }();
    Check(registered, "window class");
    return CreateWindowExW(0, L"TNxLifecycleView", nullptr, WS_POPUP, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
}

void DrawOneView(bool server) {
    HWND window = MakeWindow();
    {
        // The inner block makes the context and the viewer go away before the window they were
        // used with is destroyed.
        TNxGraphicsContext gc;
        Check(gc.Attach(window, true) == 1, "attach");
        QGxDrawTarget* target = gc.GetDrawTarget();
        Check(target != nullptr, "draw target");
        if (target) {
            target->BeginDraw();
            target->Clear();
            target->DrawLine(BqGePoint3d(-1, -1, 0), BqGePoint3d(1, 1, 0));
            target->EndDraw();
        }
        QGxColor background(0.1f, 0.2f, 0.3f);
        QGxOffScreen* image = gc.BeginDrawShaded(BBox({-1, -1, -1}, {1, 1, 1}), CRect(0, 0, 16, 16), background, 1.0f);
        Check(image != nullptr, "off-screen shading");
        // During off-screen shading the context answers with a different target on top of its
        // stack. EndDrawShaded has to take it off again, which the comparison with the view's
        // target confirms.
        if (QGxDrawTarget* shaded = gc.GetDrawTarget())
            shaded->DrawLine(BqGePoint3d(-1, 0, 0), BqGePoint3d(1, 0, 0));
        gc.EndDrawShaded(image);
        Check(gc.GetDrawTarget() == target, "the view's target is back on top");
        Check(&TNxDataUtil::GetGlobalGraphicsContext() != nullptr, "global context");
        if (server) {
            TNxSVxClientContext* client = TNxSVxClientContext::Get();
            Check(client != nullptr, "server client context");
            Check(client && client->GetGraphicsContext(0) && client->GetGraphicsContext(0)->GetDrawTarget(),
                  "server graphics context");
        }
        std::unique_ptr<TNxSceneViewerBase> viewer(TNxSceneViewerFactory::Instance()->CreateSceneViewer());
        Check(viewer != nullptr, "scene viewer");
        // Only a non-empty reply is required here, not its wording. The commands run while a
        // context is attached and a viewer exists, so changed settings meet live objects.
        for (const wchar_t* line : {L"mpr off", L"vxrcon lodon", L"vxrcon", L"MultiSampLev 2x",
                                    L"usevxr full dx11 multi", L"usevxr single"}) {
            WBxString16 reply;
            Check(WBxTextCommand::Run(line, reply) && !reply.IsEmpty(), "text command");
        }
        // Ends the graphics system while the context and viewer are still alive. The context must
        // keep its target, and both are destroyed only afterwards, at the end of the block.
        TNxSceneManager::TerminateClass();
        Check(gc.GetDrawTarget() == target, "a view outlives the end of the graphics system");
    }
    DestroyWindow(window);
}

} // namespace

int main(int argc, char** argv) {
    const bool server = argc > 1 && std::strcmp(argv[1], "server") == 0;
    // The mode has to be set before the library loads, because the check after loading expects a
    // client context in server mode and none otherwise.
    WBxUtil::SetServer(server);
    HMODULE library = LoadLibraryW(L"TNData.dll");
    Check(library != nullptr, "load");
    // Nothing further can work without the library, so this failure ends the run at once.
    if (!library)
        return 1;
    Check(server == (TNxSVxClientContext::Get() != nullptr), "client context by mode");
    TNxBridgeUtility::SetModuleOrder(false);

    DrawOneView(server);
    DrawOneView(server); // started again in the same process
    // Only the presence of the variable counts, not its value. When it is not set the check
    // passes, whether or not the module was loaded.
    Check(std::getenv("TND_NO_GRAPHICS_SYSTEM") == nullptr || !TNxBridgeUtility::IsModuleLoaded(),
          "no graphics-system module");
    return g_failures == 0 ? 0 : 1;
}
