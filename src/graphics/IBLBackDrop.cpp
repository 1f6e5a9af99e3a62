/*
 * Loads, places and draws the textured surroundings of one view. A new id or an assignment drops
 * the pieces and clears the load flags; the next Draw, or BoundingBox while enabled, loads them
 * again through the bridge and measures an untransformed box. Placement carries the local
 * coordinates to their place, and GetMatrix adds the ground plane's frame for drawing. Each piece
 * holds a counted image id, so clearing the piece list also lets images leave the shared texture
 * style. Set the id before the directory and the reflection image, because a new id empties both.
 */
#include "graphics/IBLBackDrop.h"

#include "appearance/styles/TextureStyleManager.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/decoration/GroundPlane.h"
#include "qg/DrawTarget.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"
#include "wbx/Path.h"

#include <bit>

namespace {

constexpr std::int32_t kBackdropTextureStyle = 43004;
constexpr std::uint32_t kBackdropPush = 0x8C1E03B3;
constexpr std::int32_t kBackdropDepthPriority = -20;
/// The angle conversion's pi: the single-precision value one step below the float nearest pi.
const float kPi = std::bit_cast<float>(std::uint32_t{0x40490FDA});

// Null when there is no scene manager or no texture style manager, which callers must expect:
// Release then only forgets the count, and Draw falls back to untextured triangles.
QGxTextureStyle* BackdropTextures() {
    TNxSceneManager* scene = TNxDataUtil::ExistingSceneManager();
    TNxTextureStyleManager* textures = scene ? scene->GetTextureStyleMgr() : nullptr;
    return textures ? textures->GetStyle(kBackdropTextureStyle) : nullptr;
}

} // namespace

// ---- image manager ----

TNxBackDropImageManager& TNxBackDropImageManager::Get() {
    static TNxBackDropImageManager manager;
    return manager;
}

void TNxBackDropImageManager::AddRef(std::int32_t imageId) {
    if (imageId != -1)
        ++m_counts[imageId];
}

// With two pieces on image 7 the count is 2: the first release leaves 1 and returns, the second
// reaches 0, erases the entry and removes the image from the style.
void TNxBackDropImageManager::Release(std::int32_t imageId) {
    const auto it = imageId == -1 ? m_counts.end() : m_counts.find(imageId);
    if (it == m_counts.end())
        return;
    if (--it->second > 0)
        return;
    m_counts.erase(it);
    if (QGxTextureStyle* textures = BackdropTextures())
        textures->RemoveImage(imageId, true);
}

std::int32_t TNxBackDropImageManager::Count(std::int32_t imageId) const {
    const auto it = m_counts.find(imageId);
    return it == m_counts.end() ? 0 : it->second;
}

// ---- geometry ----

TNxIBLBackDrop::IBLGeometry::~IBLGeometry() { TNxBackDropImageManager::Get().Release(m_imageId); }

void TNxIBLBackDrop::IBLGeometry::SetImageID(std::int32_t id) {
    // Needed for more than speed: releasing the last use of an id removes its image from the
    // style, and the AddRef after it would then count an image that is gone.
    if (id == m_imageId)
        return;
    TNxBackDropImageManager::Get().Release(m_imageId);
    TNxBackDropImageManager::Get().AddRef(id);
    m_imageId = id;
}

// ---- backdrop ----

TNxIBLBackDrop::TNxIBLBackDrop(const TNxIBLBackDrop& other)
    : m_enabled(other.m_enabled), m_geometryAdded(false), m_iblId(other.m_iblId), m_iblDirectory(other.m_iblDirectory),
      m_box(), m_scale(other.m_scale), m_rotation(other.m_rotation), m_brightness(other.m_brightness),
      m_originOffset(other.m_originOffset), m_error(other.m_error), m_reflectionImage(other.m_reflectionImage),
      m_mapType(other.m_mapType), m_needToneMapping(other.m_needToneMapping) {}

TNxIBLBackDrop& TNxIBLBackDrop::operator=(const TNxIBLBackDrop& other) {
    if (this == &other)
        return *this;
    m_scale = other.m_scale;
    m_rotation = other.m_rotation;
    m_originOffset = other.m_originOffset;
    m_iblId = other.m_iblId;
    m_iblDirectory = other.m_iblDirectory;
    m_reflectionImage = other.m_reflectionImage;
    m_enabled = other.m_enabled;
    m_mapType = other.m_mapType;
    m_needToneMapping = other.m_needToneMapping;
    m_loadResult = false;
    m_loaded = false;
    m_error = false;
    // The old environment's geometry would be drawn for the new one.
    DestroyObjects();
    m_box = BBox();
    return *this;
}

TNxIBLBackDrop::~TNxIBLBackDrop() { DestroyObjects(); }

// The same id keeps everything, loaded geometry included. A different one also disables the
// backdrop, so it must be enabled again before BoundingBox reports a box; scale, rotation and
// origin offset stay as they were.
void TNxIBLBackDrop::SetIBLID(const WBxString16& id) {
    if (id == m_iblId)
        return;
    DestroyObjects();
    m_iblId = id;
    m_iblDirectory = WBxString16();
    m_reflectionImage = WBxString16();
    m_loadResult = false;
    m_loaded = false;
    m_enabled = false;
    m_geometryAdded = false;
    m_error = false;
    m_mapType = eMapType2;
    m_needToneMapping = true;
    m_brightness = 1.0f;
    m_box = BBox();
}

bool TNxIBLBackDrop::DoesDirectoryExist() const {
    return !m_iblDirectory.IsEmpty() && WBxUtil::PathExists(m_iblDirectory);
}

bool TNxIBLBackDrop::DoesReflectionImageExist() const {
    return !m_reflectionImage.IsEmpty() && WBxUtil::FileExists(m_reflectionImage);
}

void TNxIBLBackDrop::SetMapTypeByDimension(std::int32_t w, std::int32_t h, std::int32_t kind) {
    // A 0 by 0 image would pass the first ratio test, since both products are 0.
    if (w == 0 || h == 0)
        return;
    // The products are taken in 64 bits because 3 * width leaves the 32-bit range above 715827882.
    // 1024 by 768 gives 3072 on both sides and so eMapType3; 2048 by 1024 gives eMapType1. A ratio
    // that matches no case, such as 1000 by 700, leaves the type unchanged.
    const std::int64_t width = w, height = h;
    if (3 * width == 4 * height)
        m_mapType = IBLMapTypeEnum::eMapType3;
    else if (4 * width == 3 * height)
        m_mapType = IBLMapTypeEnum::eMapType2;
    else if (width == 2 * height)
        m_mapType = IBLMapTypeEnum::eMapType1;
    else if (width == height)
        m_mapType = kind == 1 ? IBLMapTypeEnum::eMapType4 : IBLMapTypeEnum::eMapType0;
}

bool TNxIBLBackDrop::DiffCompare(const TNxIBLBackDrop& o) const {
    return m_iblId != o.m_iblId || m_iblDirectory != o.m_iblDirectory || m_reflectionImage != o.m_reflectionImage ||
           m_scale != o.m_scale || m_rotation != o.m_rotation || m_originOffset.x != o.m_originOffset.x ||
           m_originOffset.y != o.m_originOffset.y || m_originOffset.z != o.m_originOffset.z ||
           m_mapType != o.m_mapType || m_needToneMapping != o.m_needToneMapping;
}

void TNxIBLBackDrop::AddGeometryObject(const WBxString16& name, const WBxString16& second, bool twoSided, bool third) {
    m_geometry.push_back(std::make_unique<IBLGeometry>(name, second, twoSided, third));
}

// Leaves m_loaded alone, so a caller that wants the geometry loaded anew must clear that flag too,
// as operator= and SetIBLID do.
void TNxIBLBackDrop::DestroyObjects() {
    m_geometry.clear();
    m_geometryAdded = false;
}

void TNxIBLBackDrop::RecomputeBox() {
    m_box = BBox();
    for (const auto& geometry : m_geometry)
        for (const QGxPoint3f& v : geometry->m_vertices)
            m_box.Extend(BqGePoint3d(v.x, v.y, v.z));
}

bool TNxIBLBackDrop::LoadGeometry(bool flag) {
    // m_loaded marks the attempt, not its success: a failed load is remembered and not tried again
    // until a new id or an assignment clears the flag.
    if (m_loaded)
        return m_loadResult;
    m_loadResult = TNxBridgeUtility::LoadIBLGeometry(*this, flag);
    m_loaded = true;
    RecomputeBox();
    return m_loadResult;
}

// The factors apply from right to left: offset, axes, rotation, scale. The axes step sends x to -y
// and y to x. With scale 2, rotation 0 and offset (1, 0, 0), a vertex at the origin goes to (1, 0,
// 0), then (0, -1, 0), then (0, -2, 0), so the offset is turned and scaled along with the
// geometry.
BqGeMatrix3d TNxIBLBackDrop::Placement() const {
    const BqGeMatrix3d axes = BqGeMatrix3d::alignCoordSys(
        BqGePoint3d::kOrigin, BqGeVector3d::kXAxis, BqGeVector3d::kYAxis, BqGeVector3d::kZAxis, BqGePoint3d::kOrigin,
        BqGeVector3d(0, -1, 0), BqGeVector3d(1, 0, 0), BqGeVector3d(0, 0, 1));
    const float angle = m_rotation * kPi / 180.0f;
    return BqGeMatrix3d::scaling(m_scale) * BqGeMatrix3d::rotation(angle, BqGeVector3d::kZAxis) * axes *
           BqGeMatrix3d::translation(BqGeVector3d(m_originOffset.x, m_originOffset.y, m_originOffset.z));
}

BqGeMatrix3d TNxIBLBackDrop::GetMatrix(TNxGraphicsContext* graphics) const {
    const TNxGroundPlane* plane = graphics ? graphics->GetGroundPlane() : nullptr;
    return (plane ? plane->GetMatrix() : BqGeMatrix3d::kIdentity) * Placement();
}

BBox TNxIBLBackDrop::BoundingBox() {
    if (!m_enabled)
        return {};
    // Asking for the box can trigger the load; the enabled check comes first so that a backdrop
    // that is off loads nothing here.
    LoadGeometry(true);
    if (!m_loadResult)
        return {};
    return TNxDataUtil::BBoxTransformBy(m_box, Placement());
}

// Does not look at m_enabled, so the caller decides whether the backdrop is shown.
void TNxIBLBackDrop::Draw(TNxGraphicsContext* graphics, bool noTextures) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target || !LoadGeometry(true))
        return;
    target->Push(kBackdropPush, 0);
    target->SetCamera(*graphics->GetCamera());
    target->SetColor(QGxColor(0, 0, 0, 1));
    target->SetDepthPriority(kBackdropDepthPriority);
    target->EnableDepthModify(true);
    target->SetModelingMatrix(GetMatrix(graphics));
    target->SetTextureMatrix(BqGeMatrix3d::kIdentity);
    QGxTextureStyle* textures = BackdropTextures();
    target->BeginDraw();
    for (const auto& geometry : m_geometry) {
        target->SetFaceCulling(geometry->m_twoSided ? 0 : 1);
        if (geometry->m_flipTexture) {
            BqGeMatrix3d flip;
            flip(1, 1) = -1.0;
            target->SetTextureMatrix(flip);
        }
        const std::span<const QGxPoint3f> vertices(geometry->m_vertices);
        const std::span<const QGxTexCoord2> texCoords(geometry->m_texCoords);
        if (!noTextures) {
            // Without the backdrop's texture style the geometry draws untextured.
            QGxImage* image = textures ? textures->GetImage(geometry->GetImageID()) : nullptr;
            target->EnableTexture(image != nullptr, image, false);
            target->DrawTriangles(vertices, {}, {}, texCoords);
            target->EnableTexture(false, nullptr, false);
        } else {
            target->DrawTriangles(vertices, {}, std::span<const QGxColor>(geometry->m_colors), texCoords);
        }
    }
    target->EndDraw();
    target->Pop(nullptr);
}
