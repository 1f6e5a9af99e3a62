#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "pke/VMeta.h"
#include "wbx/Result.h"

#include <cstdint>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;

/// How the texture coordinates of a mesh are generated: projected from a sphere, a cylinder, a box or a
/// plane placed by the projection matrix. A persistent record that the attribute using it owns.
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

/// Projection from a sphere: the numbers of divisions along and around it, and whether it is capped.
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

/// Projection from a cylinder: its extent point, divisions and two switches.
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

/// Projection from a box of the given corner.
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

/// Projection from a plane: the rectangle between two points.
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
