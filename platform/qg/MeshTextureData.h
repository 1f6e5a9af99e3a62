#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "pke/VMeta.h"
#include "wbx/Result.h"

#include <cstddef>
#include <cstdint>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;

/// How the texture coordinates of a mesh are generated: projected from a sphere, a cylinder, a box or a
/// plane placed by the projection matrix. A persistent record that the attribute using it owns; what its
/// numbers mean on screen is `QGxMeshProjection`'s.
class MeshTextureData : public PKeVMeta {
public:
    enum TextureMapType : std::int32_t { eNone = 0, eSphere = 1, eCylinder = 2, eBox = 3, ePlane = 4 };

    MeshTextureData() = default;
    explicit MeshTextureData(const PKeStream*) {}
    ~MeshTextureData() override = default;

    virtual TextureMapType GetType() const = 0;
    /// Projection space to model space.
    const BqGeMatrix3d& GetMatrix() const { return m_matrix; }
    void SetMatrix(const BqGeMatrix3d& matrix) { m_matrix = matrix; }

    /// A new record of the type with its defaults, next to `owner` (in its segment); null for another type.
    static MeshTextureData* Create(TextureMapType type, const void* owner);

    template <class Io> void Fields(Io& io) { io(m_matrix); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(MeshTextureData* clone, PKeCloneCommander* commander) const;

private:
    BqGeMatrix3d m_matrix{};
};

/// Projection from a sphere about the origin of projection space, its axis along z: the image goes
/// `GetCount1()` times around the axis and `GetCount2()` times from pole to pole. The flag has no use here.
class MeshTextureSphereData : public MeshTextureData {
public:
    MeshTextureSphereData() = default;
    explicit MeshTextureSphereData(const PKeStream* s) : MeshTextureData(s) {}
    TextureMapType GetType() const override { return eSphere; }
    PKeMetaType* GetMeta() const override;

    void SetCounts(std::int32_t first, std::int32_t second) {
        m_count1 = first;
        m_count2 = second;
    }
    std::int32_t GetCount1() const { return m_count1; }
    std::int32_t GetCount2() const { return m_count2; }
    void SetFlag(bool on) { m_flag = on; }
    bool GetFlag() const { return m_flag; }

    template <class Io> void Fields(Io& io) { io(m_count1, m_count2, m_flag); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(MeshTextureSphereData* clone, PKeCloneCommander* commander) const;

private:
    std::int32_t m_count1 = 4;
    std::int32_t m_count2 = 2;
    bool m_flag = false;
};

/// Projection from a cylinder along z from 0 to the point's z, its radii the point's x and y: the image goes
/// `GetCount1()` times around and `GetCount2()` times along it. With the first flag its ends are capped: faces
/// turned more toward the axis than across it take the end disc's planar projection. The second flag has no
/// use here.
class MeshTextureCylinderData : public MeshTextureData {
public:
    MeshTextureCylinderData() = default;
    explicit MeshTextureCylinderData(const PKeStream* s) : MeshTextureData(s) {}
    TextureMapType GetType() const override { return eCylinder; }
    PKeMetaType* GetMeta() const override;

    void SetPoint(const BqGePoint3d& point) { m_point = point; }
    const BqGePoint3d& GetPoint() const { return m_point; }
    void SetCounts(std::int32_t first, std::int32_t second) {
        m_count1 = first;
        m_count2 = second;
    }
    std::int32_t GetCount1() const { return m_count1; }
    std::int32_t GetCount2() const { return m_count2; }
    void SetFlags(bool first, bool second) {
        m_flag1 = first;
        m_flag2 = second;
    }
    bool GetFlag1() const { return m_flag1; }
    bool GetFlag2() const { return m_flag2; }

    template <class Io> void Fields(Io& io) { io(m_point, m_count1, m_count2, m_flag1, m_flag2); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(MeshTextureCylinderData* clone, PKeCloneCommander* commander) const;

private:
    BqGePoint3d m_point{1.0, 1.0, 1.0};
    std::int32_t m_count1 = 4;
    std::int32_t m_count2 = 2;
    bool m_flag1 = false;
    bool m_flag2 = false;
};

/// Projection from the box between the origin and the given corner: each face takes the planar projection
/// across the axis its normal is nearest to.
class MeshTextureBoxData : public MeshTextureData {
public:
    MeshTextureBoxData() = default;
    explicit MeshTextureBoxData(const PKeStream* s) : MeshTextureData(s) {}
    TextureMapType GetType() const override { return eBox; }
    PKeMetaType* GetMeta() const override;

    void SetPoint(const BqGePoint3d& point) { m_point = point; }
    const BqGePoint3d& GetPoint() const { return m_point; }

    template <class Io> void Fields(Io& io) { io(m_point); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(MeshTextureBoxData* clone, PKeCloneCommander* commander) const;

private:
    BqGePoint3d m_point{1.0, 1.0, 1.0};
};

/// Projection along z onto the rectangle between two points of the xy plane: the image covers it once.
class MeshTexturePlaneData : public MeshTextureData {
public:
    MeshTexturePlaneData() = default;
    explicit MeshTexturePlaneData(const PKeStream* s) : MeshTextureData(s) {}
    TextureMapType GetType() const override { return ePlane; }
    PKeMetaType* GetMeta() const override;

    void SetPoints(const BqGePoint3d& first, const BqGePoint3d& second) {
        m_first = first;
        m_second = second;
    }
    const BqGePoint3d& GetFirstPoint() const { return m_first; }
    const BqGePoint3d& GetSecondPoint() const { return m_second; }

    template <class Io> void Fields(Io& io) { io(m_first, m_second); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(MeshTexturePlaneData* clone, PKeCloneCommander* commander) const;

private:
    BqGePoint3d m_first{};
    BqGePoint3d m_second{1.0, 1.0, 1.0};
};

/// A projection record's values, copied out of it, and the texture coordinates it gives. Images run upright:
/// coordinate v = 0 is an image's top row, at the top of the projection (largest y, or z for the sides of
/// the box, the cylinder and the sphere).
class QGxMeshProjection {
public:
    QGxMeshProjection() = default;
    explicit QGxMeshProjection(const MeshTextureData& record);

    MeshTextureData::TextureMapType GetType() const { return m_type; }
    /// Texture coordinates (u, v pairs) for `count` vertices (x, y, z and a normal each, model space), taken as
    /// triangles of three consecutive vertices. A triangle across the seam of a sphere or cylinder is kept on
    /// one side of it. Without normals every vertex faces along z.
    void Generate(const float* xyz, const float* normals, std::size_t count, float* uvs) const;

private:
    /// Vertex i's normal in projection space.
    BqGeVector3d NormalAt(const float* normals, std::size_t i) const;
    /// Whether a vertex of this normal takes a cylinder's end disc.
    bool OnCap(const BqGeVector3d& n) const;

    MeshTextureData::TextureMapType m_type = MeshTextureData::eNone;
    BqGeMatrix3d m_toProjection{}; ///< model to projection space
    BqGeMatrix3d m_normalMatrix{}; ///< model to projection space for normals
    BqGePoint3d m_first{};         ///< plane: the rectangle's first corner
    BqGePoint3d m_second{1, 1, 1}; ///< plane: the second corner; box, cylinder: the extent
    double m_around = 1.0;         ///< sphere, cylinder: repetitions around
    double m_along = 1.0;          ///< sphere, cylinder: repetitions along
    bool m_capped = false;         ///< cylinder
};

PKeMetaType* _InitMeta(const MeshTextureData*);
PKeMetaType* _GetMeta(const MeshTextureData*);
PKeMetaType* _InitMeta(const MeshTextureSphereData*);
PKeMetaType* _GetMeta(const MeshTextureSphereData*);
PKeMetaType* _InitMeta(const MeshTextureCylinderData*);
PKeMetaType* _GetMeta(const MeshTextureCylinderData*);
PKeMetaType* _InitMeta(const MeshTextureBoxData*);
PKeMetaType* _GetMeta(const MeshTextureBoxData*);
PKeMetaType* _InitMeta(const MeshTexturePlaneData*);
PKeMetaType* _GetMeta(const MeshTexturePlaneData*);
