#pragma once

#include "displaylist/items/Mesh.h"

/// A mesh that also carries packed per-edge data for the host's own shading: edge normals, edge flags
/// and internal curvatures, one 32-bit word each. It draws, bounds, dumps and writes XML as a mesh.
class TNxDisplayListEnhancedMesh : public TNxDisplayListMesh {
public:
    using WordVector = Vector<std::uint32_t>;

    TNxDisplayListEnhancedMesh() = default;
    explicit TNxDisplayListEnhancedMesh(const PKeStream* s) : TNxDisplayListMesh(s) {}
    ~TNxDisplayListEnhancedMesh() override = default;

    PKeMetaType* GetMeta() const override;
    /// An enhanced mesh in `segment` with the mesh's data and the three word vectors.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;

    const WordVector& GetEdgeNormals() const { return m_EdgeNormals; }
    void SetEdgeNormals(const std::vector<std::uint32_t>& words) { m_EdgeNormals.assign(words.begin(), words.end()); }
    const WordVector& GetEdgeFlags() const { return m_EdgeFlags; }
    void SetEdgeFlags(const std::vector<std::uint32_t>& words) { m_EdgeFlags.assign(words.begin(), words.end()); }
    const WordVector& GetInternalCurvatures() const { return m_InternalCurvatures; }
    void SetInternalCurvatures(const std::vector<std::uint32_t>& words) {
        m_InternalCurvatures.assign(words.begin(), words.end());
    }
    void AddInternalCurvature(std::uint32_t word) { m_InternalCurvatures.push_back(word); }

    /// A unit normal in one word: the largest component is dropped and rebuilt from the other two.
    static std::uint32_t PackNormal(const QGxVector3f& n);
    static QGxVector3f UnpackNormal(const std::uint32_t& word);
    /// Three components in [-1, 1], ten bits each.
    static std::uint32_t PackUV(const QGxVector3f& uvw);
    static QGxVector3f UnpackUV(const std::uint32_t& word);
    /// The normal format of stored version 1, read only by migration.
    static QGxVector3f UnpackNormalVersion1(std::uint32_t word);

    template <class Io> void Fields(Io& io) { io(m_EdgeNormals, m_EdgeFlags, m_InternalCurvatures); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListEnhancedMesh* copy, PKeCloneCommander* commander) const;

private:
    WordVector m_EdgeNormals{};
    WordVector m_EdgeFlags{};
    WordVector m_InternalCurvatures{};
};

PKeMetaType* _InitMeta(const TNxDisplayListEnhancedMesh*);
PKeMetaType* _GetMeta(const TNxDisplayListEnhancedMesh*);
