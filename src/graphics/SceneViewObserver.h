#pragma once

#include "pke/Dump.h"
#include "pke/Ref.h"
#include "qg/Color.h"

#include <cstdint>

class BBox;
class TNxGraphicsContext;
class TNxGroupNode;
class TNxNodeVisitFilter;
class TNxScenePath;

/// Base of the host's scene-render observers, which draw highlights and overlays over a scene root. The
/// defaults do nothing; the scene-viewer core supplies the real ones.
class TNxSceneViewObserver : public IDumpObj {
public:
    TNxSceneViewObserver() = default;
    explicit TNxSceneViewObserver(const PKeRef<TNxGroupNode>& root) : m_root(root) {}
    TNxSceneViewObserver(const TNxSceneViewObserver&) = default;
    TNxSceneViewObserver& operator=(const TNxSceneViewObserver&) = default;
    /// Leaves the observer rendering caches, which know it by its address.
    ~TNxSceneViewObserver() override;

    /// The default names, then the class name.
    void Dump_Name(std::vector<WBxString16>& names) const override;
    /// The scene root, for kind 0.
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;

    virtual void AddHighlight(const TNxScenePath& path);
    virtual void RemoveHighlight(int index);
    virtual void ClearHighlights();
    virtual PKeRef<TNxGroupNode> GetSceneRoot() const { return m_root; }
    virtual void SetSceneRoot(const PKeRef<TNxGroupNode>& root) { m_root = root; }
    virtual void SetDocRoot(const PKeRef<TNxGroupNode>& root);
    virtual void SetHighlightColor(const QGxColor& color);
    virtual void SetNoColor(bool on);
    virtual void SetNoLineWeight(bool on);
    /// White.
    virtual QGxColor GetHighlightColor() const { return QGxColor(1.0f, 1.0f, 1.0f, 1.0f); }
    virtual void BeginInteractive();
    virtual void EndInteractive();
    virtual void OnPreRenderScene(TNxGraphicsContext* gc);
    virtual int NumberOfHighlights() const { return 0; }
    /// Empty.
    virtual BBox BoundingBox(TNxGraphicsContext* gc);
    /// What `BoundingBox` answers.
    virtual BBox BoundingBoxViewDependent(TNxGraphicsContext* gc);
    virtual void OnRenderScene(TNxGraphicsContext* gc);
    virtual void OnPostRenderScene(TNxGraphicsContext* gc);
    virtual void OnViewDestroy();

    /// Not owned.
    void SetVisitFilter(TNxNodeVisitFilter* filter) { m_filter = filter; }
    TNxNodeVisitFilter* GetVisitFilter() const { return m_filter; }
    bool IsActive() const { return m_active; }
    void SetActive(bool on) { m_active = on; }

private:
    TNxNodeVisitFilter* m_filter = nullptr;
    bool m_active = true;
    PKeRef<TNxGroupNode> m_root;
};
