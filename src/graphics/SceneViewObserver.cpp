/*
 * Supplies the inert base behaviour of a scene observer: highlight, colour and render hooks do
 * nothing, and the bounds are empty. Real work is limited to dumping, which reports the dynamic
 * class name and the scene root, and to destruction, which removes the observer from the rendering
 * caches. Derived observers override just the hooks they need.
 */
#include "graphics/SceneViewObserver.h"

#include "graphics/ObserverRenderingContext.h"
#include "scene/BBox.h"

#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace {

/// The dynamic class name, demangled.
WBxString16 ClassName(const std::type_info& type) {
    const char* name = type.name();
#if defined(__GNUG__)
    int status = 0;
    // `__cxa_demangle` allocates its result with malloc, so it must be released with `free`, not
    // `delete`. It turns "20TNxSceneViewObserver" into "TNxSceneViewObserver"; on failure the raw
    // name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled)
        return WBxString16::FromUtf8(demangled.get());
#endif
    return WBxString16::FromUtf8(name);
}

} // namespace

TNxSceneViewObserver::~TNxSceneViewObserver() { TNxGCAttachedObserverRenderingContext::ForgetObserver(this); }

void TNxSceneViewObserver::Dump_Name(std::vector<WBxString16>& names) const {
    IDumpObj::Dump_Name(names);
    // `typeid` on the dereferenced object yields the most derived class, so subclasses are named
    // correctly without overriding this.
    names.push_back(ClassName(typeid(*this)));
}

void TNxSceneViewObserver::Dump_Children(ChildrenType type, WBxString16& label,
                                         std::vector<IDumpObj*>& children) const {
    IDumpObj::Dump_Children(type, label, children);
    if (type == eOwnedChildren)
        if (IDumpObj* root = m_root.PKeRefBase::GetTarget())
            children.push_back(root);
}

void TNxSceneViewObserver::AddHighlight(const TNxScenePath&) {}
void TNxSceneViewObserver::RemoveHighlight(int) {}
void TNxSceneViewObserver::ClearHighlights() {}
void TNxSceneViewObserver::SetDocRoot(const PKeRef<TNxGroupNode>&) {}
void TNxSceneViewObserver::SetHighlightColor(const QGxColor&) {}
void TNxSceneViewObserver::SetNoColor(bool) {}
void TNxSceneViewObserver::SetNoLineWeight(bool) {}
void TNxSceneViewObserver::BeginInteractive() {}
void TNxSceneViewObserver::EndInteractive() {}
void TNxSceneViewObserver::OnPreRenderScene(TNxGraphicsContext*) {}
BBox TNxSceneViewObserver::BoundingBox(TNxGraphicsContext*) { return BBox(); }
// Goes through the virtual call, so a subclass that overrides only `BoundingBox` changes both
// answers.
BBox TNxSceneViewObserver::BoundingBoxViewDependent(TNxGraphicsContext* gc) { return BoundingBox(gc); }
void TNxSceneViewObserver::OnRenderScene(TNxGraphicsContext*) {}
void TNxSceneViewObserver::OnPostRenderScene(TNxGraphicsContext*) {}
void TNxSceneViewObserver::OnViewDestroy() {}
