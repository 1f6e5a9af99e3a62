#pragma once

#include "pke/Allocator.h"
#include "pke/Transaction.h"
#include "pke/VMeta.h"

#include <memory>
#include <vector>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class QGxDrawTarget;
class QGxFactory;
class QGxFontManager;
class QGxImageLoadHelper;
class QGxMarkerSource;
class QGxTextureSource;
class TNxMarkerStyleManager;
class TNxSceneManager;
class TNxTextStyleManager;
class TNxTextureStyleManager;

/// Hears undo and redo for the scene manager and tells its current font manager, whose styles may then
/// mean something else.
class TNxUndoRedoTxnObserver : public PKeTxnObserver {
public:
    explicit TNxUndoRedoTxnObserver(TNxSceneManager* manager) : m_manager(manager) {}
    WBxResult OnPreBegin(const PKeTransaction& txn) override;
    WBxResult OnPreCommit(const PKeTransaction& txn) override;
    WBxResult OnPreUndo(const PKeTransaction& txn) override;
    void OnUndone(const PKeTransaction& txn) override;
    WBxResult OnPreRedo(const PKeTransaction& txn) override;
    void OnRedone(const PKeTransaction& txn) override;

private:
    TNxSceneManager* m_manager = nullptr;
};

/// The process-wide owner of what all scene drawing shares: the graphics factory (a static that outlives
/// scene managers), the stack of font managers, the text, marker and texture style tables with their
/// built-in styles, the image loader and the undo/redo observer. Reached through
/// `TNxDataUtil::GetSceneManager`, which makes it on first request.
///
/// Host user-interface thread only.
class TNxSceneManager : public PKeAuxDataPtr {
public:
    /// Makes the graphics factory when none exists, falling back as the driver settings allow and to
    /// "GDI" last, then the style tables and their built-in styles.
    TNxSceneManager();
    /// Load path of the persistence runtime: no factory, no tables.
    explicit TNxSceneManager(const PKeStream*);
    ~TNxSceneManager();
    TNxSceneManager(const TNxSceneManager&) = delete;
    TNxSceneManager& operator=(const TNxSceneManager&) = delete;

    /// The process-wide graphics factory, or null when none is made.
    static QGxFactory* GetGraphicsFactory();
    /// Clears the retained renderers, deletes the graphics factory and tells the graphics system.
    static void ReleaseGraphicsFactory();
    /// Ends the graphics system for the process (see `TNxBridgeUtility::TerminateVXR`), the global graphics
    /// contexts and last the scene manager, so that the library can start again.
    static void TerminateClass();

    /// False when the graphics factory had to fall back to "GDI" when this manager was made.
    bool IsHardware() const { return m_hardware; }

    /// The top of the stack; null when it is empty.
    QGxFontManager* GetFontManager() const;
    /// Not owned by the stack.
    void PushFontManager(QGxFontManager* manager);
    QGxFontManager* PopFontManager();

    TNxTextStyleManager* GetTextStyleMgr() const { return m_textStyles; }
    TNxMarkerStyleManager* GetMarkerStyleMgr() const { return m_markerStyles; }
    TNxTextureStyleManager* GetTextureStyleMgr() const { return m_textureStyles; }
    QGxImageLoadHelper* GetQGxImageLoadHelper() const { return m_imageLoader.get(); }

    /// Forwarded to the text style table (and so to the current font manager).
    void RegisterDrawTarget(QGxDrawTarget* target);
    void UnregisterDrawTarget(QGxDrawTarget* target);

    /// Adds the default text styles 43000 to 43005.
    void PopulateDefaultTextStyleManager();

    // Stored form: the text style table pointer.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxSceneManager* copy, PKeCloneCommander* commander) const;

private:
    void MakeGraphicsFactory();
    void MakeBuiltInStyles();

    TNxTextStyleManager* m_textStyles = nullptr;     ///< owned
    TNxMarkerStyleManager* m_markerStyles = nullptr; ///< owned
    TNxTextureStyleManager* m_textureStyles = nullptr;
    std::vector<QGxFontManager*, PKeAllocator<QGxFontManager*>> m_fontManagers;
    std::unique_ptr<QGxFontManager> m_ownFontManager; ///< the factory's, pushed first
    std::unique_ptr<QGxMarkerSource> m_markerSource;
    std::unique_ptr<QGxTextureSource> m_textureSource;
    std::unique_ptr<QGxImageLoadHelper> m_imageLoader;
    std::unique_ptr<TNxUndoRedoTxnObserver> m_txnObserver;
    bool m_hardware = true;
};

PKeMetaType* _InitMeta(const TNxSceneManager*);
PKeMetaType* _GetMeta(const TNxSceneManager*);
