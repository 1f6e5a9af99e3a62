#pragma once

#include "bqge/Matrix3d.h"
#include "pke/Allocator.h"
#include "qg/Color.h"
#include "qg/Point3f.h"
#include "qg/TexCoord2.h"
#include "qg/Vector3f.h"
#include "scene/BBox.h"
#include "wbx/String16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TNxGraphicsContext;

/// Counts the uses of the backdrop images kept in texture style 43004, and drops an image from the style
/// when its last user goes. Process-wide; it outlives every graphics context.
class TNxBackDropImageManager {
public:
    static TNxBackDropImageManager& Get();
    /// Nothing for -1.
    void AddRef(std::int32_t imageId);
    /// Nothing for -1 or an unknown id; the last release drops the image from the texture style.
    void Release(std::int32_t imageId);
    std::int32_t Count(std::int32_t imageId) const;

private:
    std::map<std::int32_t, std::int32_t> m_counts;
};

struct IBLMapTypeEnum {
    enum IBLMapType : std::int32_t { eMapType0 = 0, eMapType1 = 1, eMapType2 = 2, eMapType3 = 3, eMapType4 = 4 };
};

/// The image-based-lighting environment shown around the model of one view: which environment, where it
/// is placed, how bright it is, and the textured triangles that the graphics-system module loads for it,
/// drawn behind the model in the ground plane's frame. Each graphics context owns one.
class TNxIBLBackDrop {
public:
    using IBLMapType = IBLMapTypeEnum::IBLMapType;
    static constexpr IBLMapType eMapType0 = IBLMapTypeEnum::eMapType0;
    static constexpr IBLMapType eMapType1 = IBLMapTypeEnum::eMapType1;
    static constexpr IBLMapType eMapType2 = IBLMapTypeEnum::eMapType2;

    /// One textured piece of the environment; its image is counted by the image manager.
    class IBLGeometry {
    public:
        IBLGeometry(const WBxString16& name, const WBxString16& second, bool twoSided, bool third)
            : m_name(name), m_second(second), m_twoSided(twoSided), m_third(third) {}
        ~IBLGeometry();
        IBLGeometry(const IBLGeometry&) = delete;
        IBLGeometry& operator=(const IBLGeometry&) = delete;

        std::int32_t GetImageID() const { return m_imageId; }
        /// Counts the new image and releases the old.
        void SetImageID(std::int32_t id);

        WBxString16 m_name;
        WBxString16 m_second;
        std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>> m_vertices{};
        std::vector<QGxColor, PKeAllocator<QGxColor>> m_colors{};
        std::vector<QGxTexCoord2, PKeAllocator<QGxTexCoord2>> m_texCoords{};
        bool m_twoSided = false;
        bool m_flipTexture = false;
        bool m_third = false;

    private:
        std::int32_t m_imageId = -1;
    };

    TNxIBLBackDrop() = default;
    /// The copy takes the values, not the geometry: it loads its own on first use.
    TNxIBLBackDrop(const TNxIBLBackDrop& other);
    /// Takes the placement and the environment; the geometry is dropped and loaded again on first use.
    TNxIBLBackDrop& operator=(const TNxIBLBackDrop& other);
    ~TNxIBLBackDrop();

    void Enable(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    void GeometryAdded() { m_geometryAdded = true; }
    bool GeometryIsAdded() const { return m_geometryAdded; }

    const WBxString16& GetIBLID() const { return m_iblId; }
    /// A different environment drops the geometry and starts again from the defaults.
    void SetIBLID(const WBxString16& id);
    const WBxString16& GetIBLDirectory() const { return m_iblDirectory; }
    void SetIBLDirectory(const WBxString16& folder) { m_iblDirectory = folder; }
    bool DoesDirectoryExist() const;
    bool DoesReflectionImageExist() const;

    void SetIBLScale(float scale) { m_scale = scale; }
    /// Degrees.
    float GetIBLRotation() const { return m_rotation; }
    void SetIBLRotation(float degrees) { m_rotation = degrees; }
    float Brightness() const { return m_brightness; }
    void Brightness(float brightness) { m_brightness = brightness; }
    void SetIBLOriginOffset(const QGxVector3f& offset) { m_originOffset = offset; }

    void ErrorFlag(bool on) { m_error = on; }
    bool IsError() const { return m_error; }
    const WBxString16& ReflectionImage() const { return m_reflectionImage; }
    void ReflectionImage(const WBxString16& image) {
        if (&image != &m_reflectionImage)
            m_reflectionImage = image;
    }
    IBLMapType MapType() const { return m_mapType; }
    /// From the environment image's size: 4:3 landscape, 3:4 portrait, 2:1, or square (`kind` 1 a cube).
    void SetMapTypeByDimension(std::int32_t width, std::int32_t height, std::int32_t kind);
    bool NeedToneMapping() const { return m_needToneMapping; }
    void NeedToneMapping(bool on) { m_needToneMapping = on; }
    /// Whether anything that decides the picture differs (brightness and the enabled flag aside).
    bool DiffCompare(const TNxIBLBackDrop& other) const;

    /// Called by the graphics-system module while it loads.
    void AddGeometryObject(const WBxString16& name, const WBxString16& second, bool twoSided, bool third);
    const std::vector<std::unique_ptr<IBLGeometry>>& GetGeometry() const { return m_geometry; }
    void DestroyObjects();
    /// Loads the geometry through the module once; the result of that load (also on later calls).
    bool LoadGeometry(bool flag);

    /// Empty while disabled or without geometry; else the geometry's box under the placement (without the
    /// ground plane's frame).
    BBox BoundingBox();
    /// The ground plane's frame, then scale, rotation about z, the backdrop's axes and the offset.
    BqGeMatrix3d GetMatrix(TNxGraphicsContext* graphics) const;
    /// Draws the geometry behind the model; with `noTextures`, in its vertex colours.
    void Draw(TNxGraphicsContext* graphics, bool noTextures);

private:
    BqGeMatrix3d Placement() const;
    void RecomputeBox();

    bool m_loadResult = false;
    bool m_loaded = false;
    bool m_enabled = false;
    bool m_geometryAdded = false;
    WBxString16 m_iblId;
    WBxString16 m_iblDirectory;
    std::vector<std::unique_ptr<IBLGeometry>> m_geometry;
    BBox m_box{};
    float m_scale = 1.0f;
    float m_rotation = 0.0f;
    float m_brightness = 1.0f;
    QGxVector3f m_originOffset{0.0f, 0.0f, 0.0f};
    bool m_error = false;
    WBxString16 m_reflectionImage;
    IBLMapType m_mapType = eMapType2;
    bool m_needToneMapping = true;
};
