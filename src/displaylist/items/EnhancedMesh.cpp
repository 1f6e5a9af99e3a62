/*
 * Packs unit normals and three-component vectors into 32-bit words, unpacks them again, and clones
 * a mesh together with its three word vectors. Each pack function and its unpack partner share
 * scales, field positions and axis order, so a change to one must be made in the other, and words
 * packed before the change would then read differently.
 */
#include "displaylist/items/EnhancedMesh.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kNormalScale0 = 16383.0f; // first kept component, 15 bits
constexpr float kNormalScale1 = 8191.0f;  // second kept component, 14 bits
constexpr std::uint32_t kNormalField0 = 0x7fff;
constexpr std::uint32_t kNormalField1 = 0x1fff8000;
constexpr std::uint32_t kNegativeBit = 0x20000000;
constexpr float kUVScale = 511.0f;

// Shifts [-1, 1] to an unsigned range centred on the scale: with 511, -1 gives 0, 0 gives 511 and
// 1 gives 1022, which fits ten bits. Both casts truncate toward zero, so a component of 0 comes
// back as exactly 0.
std::uint32_t Field(float scale, float value) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scale) + static_cast<std::int32_t>(scale * value));
}

} // namespace

PKeMetaType* TNxDisplayListEnhancedMesh::GetMeta() const { return _GetMeta(this); }

PKeRef<TNxDisplayListItem> TNxDisplayListEnhancedMesh::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListEnhancedMesh>(segment);
    CopyMeshData(*copy);
    // Id records go through AddIds one at a time; a mesh without records leaves the copy without
    // any.
    if (const IdVector* ids = GetIds())
        for (const QGxDisplayListMeshIds& record : *ids)
            copy->AddIds(record, false);
    copy->m_EdgeNormals.assign(m_EdgeNormals.begin(), m_EdgeNormals.end());
    copy->m_EdgeFlags.assign(m_EdgeFlags.begin(), m_EdgeFlags.end());
    copy->m_InternalCurvatures.assign(m_InternalCurvatures.begin(), m_InternalCurvatures.end());
    return PKeRef<TNxDisplayListItem>(copy);
}

std::uint32_t TNxDisplayListEnhancedMesh::PackNormal(const QGxVector3f& n) {
    std::uint32_t index = 0;
    float dropped = n.z;
    // The tests are strict, so on a tie z is kept before y, and y before x. The dropped component
    // of a unit normal is at least about 0.577 in size, which keeps the square root in
    // UnpackNormal away from zero, where it would magnify rounding errors.
    if (std::fabs(n.y) > std::fabs(dropped)) {
        index = 1;
        dropped = n.y;
    }
    if (std::fabs(n.x) > std::fabs(dropped)) {
        index = 2;
        dropped = n.x;
    }
    // The kept pair follows the dropped axis in cyclic order: z leaves (x, y), y leaves (z, x), x
    // leaves (y, z). UnpackNormal undoes exactly this order. For (0, 0, 1) the index is 0 and the
    // fields hold 16383 and 8191, which unpack to 0, 0 and a rebuilt 1.
    float a = n.x, b = n.y;
    if (index == 1) {
        a = n.z;
        b = n.x;
    } else if (index == 2) {
        a = n.y;
        b = n.z;
    }
    std::uint32_t word = (Field(kNormalScale0, a) & kNormalField0) | ((Field(kNormalScale1, b) << 15) & kNormalField1);
    if (dropped < 0)
        word |= kNegativeBit;
    return word | (index << 30);
}

QGxVector3f TNxDisplayListEnhancedMesh::UnpackNormal(const std::uint32_t& w) {
    const float a = (static_cast<float>(w & 0x7fff) - kNormalScale0) / kNormalScale0;
    const float b = (static_cast<float>((w >> 15) & 0x3fff) - kNormalScale1) / kNormalScale1;
    // The clamp keeps the root real for words that no unit normal produces: with both fields 0, a
    // and b are -1 and the sum is -1, so c becomes 0.
    float c = std::sqrt(std::max(0.0f, 1.0f - a * a - b * b));
    if (w & kNegativeBit)
        c = -c;
    switch (w >> 30) {
    case 1: return QGxVector3f(b, c, a);
    case 2: return QGxVector3f(c, a, b);
    default: return QGxVector3f(a, b, c);
    }
}

std::uint32_t TNxDisplayListEnhancedMesh::PackUV(const QGxVector3f& uvw) {
    return ((Field(kUVScale, uvw.x) << 20) & 0x3ff00000) | ((Field(kUVScale, uvw.y) << 10) & 0xffc00) |
           Field(kUVScale, uvw.z);
}

QGxVector3f TNxDisplayListEnhancedMesh::UnpackUV(const std::uint32_t& w) {
    const auto f = [](std::uint32_t field) { return (static_cast<float>(field) - kUVScale) / kUVScale; };
    return QGxVector3f(f((w >> 20) & 0x3ff), f((w >> 10) & 0x3ff), f(w & 0x3ff));
}

QGxVector3f TNxDisplayListEnhancedMesh::UnpackNormalVersion1(std::uint32_t w) {
    // Here z is the rebuilt component whichever is largest; bits 0-15 hold x, bits 16-30 hold y
    // and bit 31 the sign of z.
    const float x = (static_cast<float>(w & 0xffff) - 32767.0f) / 32767.0f;
    const float y = (static_cast<float>((w >> 16) & 0x7fff) - 16383.0f) / 16383.0f;
    float z = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y));
    if (w & 0x80000000u)
        z = -z;
    return QGxVector3f(x, y, z);
}
