/*
 * Sets up and tears down what scene drawing shares. Construction first makes sure that a
 * process-wide graphics factory exists, then hooks into undo and redo, pushes a font manager,
 * creates the text style table and lastly fills the marker and texture tables from module
 * resources. The factory lives in a file-level pointer, so a later manager reuses it and
 * ReleaseGraphicsFactory must be called to delete it. Font managers form a stack whose top gets
 * the undo and redo notices. The default text styles are not added by the constructor but by a
 * separate call to PopulateDefaultTextStyleManager.
 */
#include "scene/SceneManager.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/styles/MarkerStyleManager.h"
#include "appearance/styles/TextStyleManager.h"
#include "appearance/styles/TextureStyleManager.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/SpatialDBFactory.h"
#include "module/ClientContext.h"
#include "pke/Meta.h"
#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "qg/FontManager.h"
#include "qg/ImageLoadHelper.h"
#include "qg/ImageStyle.h"
#include "qg/Util.h"
#include "wbx/Message.h"

#include <array>

namespace {

// The same number keys the default entry in the marker table and in the texture table; the text
// table uses 43000 for its first style too. The tables are separate, so the numbers do not
// collide.
constexpr std::int32_t kDefaultStyleId = 43000;
constexpr std::int32_t kTextureStyle43001 = 43001;
constexpr std::int32_t kTextureStyle43007 = 43007;
/// The images of the image-based-lighting backdrop, which the graphics-system module loads.
constexpr std::int32_t kBackdropTextureStyle = 43004;
constexpr int kMarkerResourceFacility = 75;

// The images of the default marker style, in symbol order.
constexpr std::array<std::int32_t, 19> kMarkerImages{11418, 11400, 11401, 11402, 11403, 11409, 11410,
                                                     11406, 11405, 11404, 11413, 11414, 11412, 11411,
                                                     11419, 11420, 11428, 11429, 11430};

// An owning raw pointer. MakeGraphicsFactory overwrites it without deleting an earlier factory, so
// it must be null when that method is called; the constructor checks this.
QGxFactory* g_graphicsFactory = nullptr;

} // namespace

// ---- Undo and redo ----

WBxResult TNxUndoRedoTxnObserver::OnPreBegin(const PKeTransaction&) { return WBxResult(); }
WBxResult TNxUndoRedoTxnObserver::OnPreCommit(const PKeTransaction&) { return WBxResult(); }
WBxResult TNxUndoRedoTxnObserver::OnPreUndo(const PKeTransaction&) { return WBxResult(); }
WBxResult TNxUndoRedoTxnObserver::OnPreRedo(const PKeTransaction&) { return WBxResult(); }

// The font manager is looked up when the event arrives, so the one on top of the stack at that
// moment is told and those beneath it are not.
void TNxUndoRedoTxnObserver::OnUndone(const PKeTransaction&) {
    if (QGxFontManager* fonts = m_manager ? m_manager->GetFontManager() : nullptr)
        fonts->OnUndoRedo();
}

void TNxUndoRedoTxnObserver::OnRedone(const PKeTransaction&) {
    if (QGxFontManager* fonts = m_manager ? m_manager->GetFontManager() : nullptr)
        fonts->OnUndoRedo();
}

// ---- The scene manager ----

TNxSceneManager::TNxSceneManager() {
    if (!g_graphicsFactory)
        MakeGraphicsFactory();
    m_txnObserver = std::make_unique<TNxUndoRedoTxnObserver>(this);
    PKeTransactions::AddObserver(m_txnObserver.get());
    // The factory can still be null here if creating the "GDI" one failed as well. The stack then
    // starts empty and GetFontManager returns null.
    if (g_graphicsFactory) {
        m_ownFontManager = g_graphicsFactory->CreateFontManager();
        PushFontManager(m_ownFontManager.get());
    }
    m_textStyles = new (PKeMeta<TNxTextStyleManager>::Get(), PKe::TransientSegment(1)) TNxTextStyleManager();
    m_imageLoader = std::make_unique<QGxImageLoadHelper>();
    MakeBuiltInStyles();
}

TNxSceneManager::TNxSceneManager(const PKeStream*) {}

TNxSceneManager::~TNxSceneManager() {
    // The observer is removed first, so that no undo or redo notice reaches a manager that is
    // partly torn down. It is null after the stream constructor, which registers nothing.
    if (m_txnObserver)
        PKeTransactions::RemoveObserver(m_txnObserver.get());
    // The style tables go before the marker and texture sources, because those two tables were
    // built on raw pointers to the sources. The font managers are still alive at this point too.
    delete m_textStyles;
    delete m_markerStyles;
    delete m_textureStyles;
    m_markerSource.reset();
    m_textureSource.reset();
    m_txnObserver.reset();
    if (m_imageLoader)
        m_imageLoader->UnloadAll();
    m_imageLoader.reset();
    // Emptied before the own font manager is deleted, so that the stack never holds a pointer to a
    // deleted object.
    m_fontManagers.clear();
    // Only the font manager this manager made is deleted; one the host pushed stays the host's.
    m_ownFontManager.reset();
}

// Tries the driver the settings name, then the same driver with lowered settings, then "GDI". With
// feature level 3 and a non-zero optimisation level that makes up to three attempts at the named
// driver before "GDI".
void TNxSceneManager::MakeGraphicsFactory() {
    QGxFactoryFactory factories;
    std::int32_t change = QGxDriverSettings::GetDriverTypeChange();
    std::int32_t driverType = QGxDriverSettings::GetHardwareDriverType();
    std::int32_t optimisation = QGxDriverSettings::GetUserOptimizationLevel();
    const std::int32_t featureLevel = QGxDriverSettings::GetFeatureLevel();

    if (change != 0) {
        // Bit 2 of the change flag asks for optimisation level 3. With flag 2 and driver type 1
        // the level becomes 3; with flag 1 the level is left alone. In both cases the flag is
        // cleared afterwards, so a change is acted on once.
        if (driverType >= 0 && driverType <= 3 && (change & 2)) {
            optimisation = 3;
            QGxDriverSettings::SetUserOptimizationLevel(3);
        }
        QGxDriverSettings::SetDriverTypeChange(0);
    }

    driverType = QGxDriverSettings::GetHardwareDriverType();
    const wchar_t* name = nullptr;
    // Types 0 to 3 other than eD3D10 share the "D3D11" name. For a type that matches neither test
    // the name stays null, and the code goes straight to "GDI".
    if (driverType == QGxDriverSettings::eD3D10)
        name = L"D3D10";
    else if (driverType >= 0 && driverType <= 3)
        name = L"D3D11";

    std::unique_ptr<QGxFactory> factory;
    if (name) {
        factory = factories.CreateFactory(name);
        if (!factory && featureLevel == 3)
            factory = factories.CreateFactory(name);
        // The name stays the same for this attempt; what differs is the stored settings, with the
        // optimisation level now 0. Change flag 2 is left behind so that a later call which still
        // finds it raises the level to 3 again. If the level was 0 already there is nothing to
        // lower and this step is skipped.
        if (!factory && optimisation != 0) {
            const bool d3d10 = driverType == QGxDriverSettings::eD3D10;
            const std::int32_t fallbackType = d3d10 ? QGxDriverSettings::eD3D10 : QGxDriverSettings::eD3D11;
            QGxDriverSettings::LogDriverChange(WBxString16(L"Fail to create ") + name +
                                                   L" factory, We need to change it for current corvane session",
                                               fallbackType);
            QGxDriverSettings::LogDriverCreationInfo();
            QGxDriverSettings::SetHardwareDriverType(fallbackType);
            QGxDriverSettings::SetDriverTypeChange(2);
            QGxDriverSettings::SetUserOptimizationLevel(0);
            factory = factories.CreateFactory(name);
        }
    }
    // The last resort, also taken when no driver name was chosen. It is the one place that clears
    // m_hardware.
    if (!factory) {
        factory = factories.CreateFactory(L"GDI");
        m_hardware = false;
    }
    g_graphicsFactory = factory.release();

    // Consolidation is switched off for feature level 1 alone; levels 0 and 3, for example, both
    // turn it on.
    const bool consolidate = QGxDriverSettings::GetFeatureLevel() != 1;
    TNxBridgeUtility::EnableConsolidation(consolidate);
    TNxBridgeUtility::EnableConsolidationLOD(consolidate);
    TNxBridgeUtility::SetGraphicsFactory(g_graphicsFactory);
}

// Without a factory there are no sources to build on, so the marker and texture tables stay null
// and their getters return null.
void TNxSceneManager::MakeBuiltInStyles() {
    if (!g_graphicsFactory)
        return;
    const HINSTANCE resources = WBx::GetFacilityHInst(kMarkerResourceFacility);

    m_markerSource = g_graphicsFactory->CreateMarkerSource();
    m_markerStyles = new TNxMarkerStyleManager(m_markerSource.get());
    m_markerStyles->AddStyle(kDefaultStyleId);
    if (QGxMarkerStyle* markers = m_markerStyles->GetStyle(kDefaultStyleId)) {
        // Cleared first, so that the images added next are the style's whole content and follow
        // the order of kMarkerImages.
        markers->Reset();
        for (std::int32_t image : kMarkerImages)
            markers->AddResourceImage(resources, image);
    }

    m_textureSource = g_graphicsFactory->CreateTextureSource();
    m_textureStyles = new TNxTextureStyleManager(m_textureSource.get());
    m_textureStyles->AddStyle(kDefaultStyleId);
    if (QGxTextureStyle* textures = m_textureStyles->GetStyle(kDefaultStyleId)) {
        // Resource 11408 is added twice, because its two entries are set up differently: the first
        // gets address modes, the third gets flag 1. The returned values, not the resource
        // numbers, identify the images in the calls below.
        const std::int32_t first = textures->AddResourceImage(resources, 11408);
        const std::int32_t second = textures->AddResourceImage(resources, 11407);
        const std::int32_t third = textures->AddResourceImage(resources, 11408);
        if (QGxTextureStyle::SupportsBorderAddressing())
            textures->SetAddressModes(first, 4, 4);
        else
            textures->SetAddressModes(first, 3, 3);
        textures->SetFlags(second, 1);
        textures->SetFlags(third, 1);
    }
    m_textureStyles->AddStyle(kTextureStyle43001);
    if (QGxTextureStyle* textures = m_textureStyles->GetStyle(kTextureStyle43001)) {
        // A braced list is evaluated from left to right, so the images are added in the order
        // written. The middle one is 11431 when the face-used effect type is non-zero and 11416
        // otherwise.
        const std::int32_t images[] = {
            textures->AddResourceImage(resources, 11415),
            textures->AddResourceImage(resources, QGxFactory::GetFaceUsedEffectType() != 0 ? 11431 : 11416),
            textures->AddResourceImage(resources, 11417),
        };
        for (std::int32_t image : images) {
            textures->SetMode(image, 3);
            textures->SetFlags(image, 1);
        }
    }
    // The last two styles are only registered here, without images.
    m_textureStyles->AddStyle(kBackdropTextureStyle);
    m_textureStyles->AddStyle(kTextureStyle43007);
}

QGxFactory* TNxSceneManager::GetGraphicsFactory() { return g_graphicsFactory; }

void TNxSceneManager::ReleaseGraphicsFactory() {
    if (!g_graphicsFactory)
        return;
    // Retained renderers are cleared while the factory still exists. They are cleared through the
    // spatial factory if there already is one; Existing is used for the lookup, and the bridge
    // does the work otherwise.
    if (TNxSpatialDBFactory* spatial = TNxSpatialDBFactory::Existing())
        spatial->ClearRetainedRenderers();
    else
        TNxBridgeUtility::ClearRetainedRenderers();
    delete g_graphicsFactory;
    g_graphicsFactory = nullptr;
    // The bridge was given this same pointer when the factory was made, so it has to be reset
    // along with the static.
    TNxBridgeUtility::SetGraphicsFactory(nullptr);
}

void TNxSceneManager::TerminateClass() {
    TNxBridgeUtility::TerminateVXR();
    // The global contexts go whether or not the graphics system released them; each is made anew on request.
    TNxDataUtil::DestroyDLxGlobalContextInitializer();
    TNxDefaultServerClientContext::DestroyGraphicsContexts();
    TNxDataUtil::CloseSceneManager();
}

QGxFontManager* TNxSceneManager::GetFontManager() const {
    return m_fontManagers.empty() ? nullptr : m_fontManagers.back();
}

// Null is not filtered out: a null pushed here becomes the top, and GetFontManager then returns
// null although the stack is not empty.
void TNxSceneManager::PushFontManager(QGxFontManager* manager) { m_fontManagers.push_back(manager); }

// Popping only removes the pointer. If it is the manager's own font manager, m_ownFontManager
// still owns it, so the caller must not delete it.
QGxFontManager* TNxSceneManager::PopFontManager() {
    if (m_fontManagers.empty())
        return nullptr;
    QGxFontManager* top = m_fontManagers.back();
    m_fontManagers.pop_back();
    return top;
}

// Does nothing when there is no text style table, as after the stream constructor.
void TNxSceneManager::RegisterDrawTarget(QGxDrawTarget* target) {
    if (m_textStyles)
        m_textStyles->RegisterDrawTarget(target);
}

void TNxSceneManager::UnregisterDrawTarget(QGxDrawTarget* target) {
    if (m_textStyles)
        m_textStyles->UnregisterDrawTarget(target);
}

void TNxSceneManager::PopulateDefaultTextStyleManager() {
    const TNxDisplayPreferences* preferences = TNxDisplayPreferences::GetDisplayPreferences();
    if (!m_textStyles || !preferences)
        return;
    // One template serves all six styles, and each setting carries over until it is changed, so
    // the order of the calls matters. The scale factor, for instance, is set once and applies to
    // all of them.
    QGxTextStyleTemplate style;
    style.SetScaleFactor(static_cast<float>(preferences->GetUIScaleFactor()));
    style.SetImplementation(QGxTextStyleTemplate::kBitmap);
    style.SetFaceName(preferences->GetDefaultFont());
    m_textStyles->AddStyle(43000, style);
    QGxUtil::GetPreferences().GetDisplayPreferences().SetDefaultFont(preferences->GetDefaultFont());

    style.SetFaceName(preferences->GetApplicationFont());
    style.SetImplementation(QGxTextStyleTemplate::kTextured);
    style.SetHeight(0.25f);
    style.SetFontWeight(400);
    m_textStyles->AddStyle(43005, style);

    // Only the height changes from here: 43001 has 0.3 and 43002 has 0.6, both with the
    // application font, textured, at weight 400 as set for 43005.
    style.SetHeight(0.3f);
    m_textStyles->AddStyle(43001, style);
    style.SetHeight(0.6f);
    m_textStyles->AddStyle(43002, style);

    // The symbol font of tolerance annotations.
    style.SetHeight(0.3f);
    style.SetFaceName(L"QXGDT");
    m_textStyles->AddStyle(43003, style);

    // The application font has to be set again after the symbol font. The height of 0.3 is still
    // in force, so 43004 differs from 43001 only in its escapement.
    style.SetFaceName(preferences->GetApplicationFont());
    style.SetEscapement(2);
    m_textStyles->AddStyle(43004, style);
}
