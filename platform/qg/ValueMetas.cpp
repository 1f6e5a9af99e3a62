/*
 * Defines how the library's value types are stored and registers a meta type for nine of them.
 * Most types give one Fields list that names their members in stored order; Save walks it with
 * Writer and Load with Reader, so the two cannot drift apart. The section-plane and capping types
 * spell out both directions by hand and need the same order in each. The order of fields is the
 * stored format: moving, adding or dropping one changes how existing data is read.
 */
#include "qg/ValueMetas.h"

#include "bqge/Plane.h"
#include "pke/Meta.h"
#include "pke/Stream.h"
#include "qg/Color.h"
#include "qg/LineStyle.h"
#include "qg/Material.h"
#include "qg/Point3f.h"
#include "qg/SlicerCapper.h"
#include "qg/TexCoord2.h"
#include "qg/TextStyle.h"
#include "qg/Vector3f.h"

#include <type_traits>

namespace {
// The graphics library's value types.
const WBxGUID kGraphicsLibrary{0x6d2f41a8, 0x93c1, 0x4e5b, {0x8a, 0x07, 0x5e, 0x31, 0xc2, 0x9b, 0x44, 0x10}};

// Saving and loading walk the same field list; enumerations are stored as 32-bit integers.
struct Writer {
    PKeStream& s;
    template <class T> void operator()(const T& v) {
        // The cast fixes the stored width at 32 bits, whatever underlying type the enumeration
        // has.
        if constexpr (std::is_enum_v<T>)
            s.Write(static_cast<std::int32_t>(v));
        else
            s.Write(v);
    }
    void operator()(const std::vector<double>& v) {
        // The count goes first, so that the reader can size its vector before the values arrive.
        s.Write(static_cast<std::uint32_t>(v.size()));
        for (double d : v)
            s.Write(d);
    }
    // Six doubles: the point on the plane as x, y, z, then the normal as x, y, z.
    void operator()(const BqGePlane& p) {
        for (double c :
             {p.pointOnPlane().x, p.pointOnPlane().y, p.pointOnPlane().z, p.normal().x, p.normal().y, p.normal().z})
            s.Write(c);
    }
};

// Mirrors Writer overload for overload. A change to what one of them stores must be made in the
// other too, or later fields are read from the wrong place.
struct Reader {
    PKeStream& s;
    template <class T> void operator()(T& v) {
        if constexpr (std::is_enum_v<T>) {
            // Read as an integer of the stored width and then cast. The number is not checked
            // against the enumerators.
            std::int32_t i = 0;
            s.Read(i);
            v = static_cast<T>(i);
        } else {
            s.Read(v);
        }
    }
    void operator()(std::vector<double>& v) {
        std::uint32_t n = 0;
        s.Read(n);
        // The stored count passes through CheckCount, with the bytes one element takes, before it
        // decides how much the vector allocates.
        n = s.CheckCount(n, sizeof(double));
        v.assign(n, 0.0);
        for (double& d : v)
            s.Read(d);
    }
    void operator()(BqGePlane& p) {
        // Gathered in an array first because the plane is built from its point and normal
        // together, not set a component at a time.
        double c[6] = {};
        for (double& d : c)
            s.Read(d);
        p = BqGePlane(BqGePoint3d(c[0], c[1], c[2]), BqGeVector3d(c[3], c[4], c[5]));
    }
};

// Registers T as an embedded value under the library's GUID, with no fields listed in the meta
// itself: the stored form comes from the type's Save and Load.
template <class T> PKeMetaType* MakeMeta(const wchar_t* name, PKeGUIDWords guid) {
    return PKeMeta<T>::template InitPersistent<void>(name, 0, PKeMetaType::kEmbeddedValue, guid, &kGraphicsLibrary, {});
}
} // namespace

// ---- Field lists ----

template <class Self, class F> void QGxColor::Fields(Self& c, F&& field) {
    field(c.r);
    field(c.g);
    field(c.b);
    field(c.a);
}
template <class Self, class F> void QGxPoint3f::Fields(Self& p, F&& field) {
    field(p.x);
    field(p.y);
    field(p.z);
}
template <class Self, class F> void QGxVector3f::Fields(Self& v, F&& field) {
    field(v.x);
    field(v.y);
    field(v.z);
}
template <class Self, class F> void QGxTexCoord2::Fields(Self& t, F&& field) {
    field(t.u);
    field(t.v);
}
template <class Self, class F> void QGxMaterial::Fields(Self& m, F&& field) {
    // The four colours share the visitor, so a material is stored as 16 colour components followed
    // by the shininess. Self is const when saving and plain when loading, and the pointers follow
    // it.
    for (auto* c : {&m.m_ambient, &m.m_diffuse, &m.m_specular, &m.m_emissive})
        QGxColor::Fields(*c, field);
    field(m.m_shininess);
}
template <class Self, class F> void QGxLineStyle::Fields(Self& l, F&& field) {
    field(l.m_pattern);
    field(l.m_width);
    field(l.m_hybridScreenWidth);
    field(l.m_customPattern);
    field(l.m_clientPatternId);
    field(l.m_lineDefinition);
    field(l.m_dashPattern);
    field(l.m_dashOffset);
    field(l.m_scale);
    field(l.m_scalePatternBaseWidth);
    field(l.m_edgeSmoothing);
}
template <class Self, class F> void QGxTextStyleTemplate::Fields(Self& t, F&& field) {
    field(t.m_height);
    field(t.m_aspectRatio);
    field(t.m_weight);
    field(t.m_escapement);
    field(t.m_orientation);
    field(t.m_fontStyle);
    field(t.m_implementation);
    field(t.m_faceName);
    field(t.m_spacing);
    field(t.m_scaleFactor);
}

// Both directions are generated from one Fields list. The lists are templates defined above, so
// the macro has to be used below them, where they can be instantiated.
#define QG_VALUE_IO(Type)                                                                                              \
    void Type::Save(PKeStream& stream) const { Fields(*this, Writer{stream}); }                                        \
    void Type::Load(PKeStream& stream) { Fields(*this, Reader{stream}); }

QG_VALUE_IO(QGxColor)
QG_VALUE_IO(QGxPoint3f)
QG_VALUE_IO(QGxVector3f)
QG_VALUE_IO(QGxTexCoord2)
QG_VALUE_IO(QGxMaterial)
QG_VALUE_IO(QGxLineStyle)
QG_VALUE_IO(QGxTextStyleTemplate)
#undef QG_VALUE_IO

void QGxSectionPlaneDesc::Save(PKeStream& stream) const {
    // Written by hand, field by field; Load below must keep the order plane, enabled, flags.
    Writer w{stream};
    w(m_plane);
    w(m_enabled);
    w(m_flags);
}
void QGxSectionPlaneDesc::Load(PKeStream& stream) {
    Reader r{stream};
    r(m_plane);
    r(m_enabled);
    r(m_flags);
}
void QGxSectionPlaneDescs::Save(PKeStream& stream) const {
    stream.Write(static_cast<std::uint32_t>(m_planes.size()));
    for (const QGxSectionPlaneDesc& p : m_planes)
        p.Save(stream);
}
void QGxSectionPlaneDescs::Load(PKeStream& stream) {
    std::uint32_t n = 0;
    stream.Read(n);
    // Six doubles, 48 bytes, are what the plane of one entry takes in the stream. The enabled and
    // flags fields come on top, so this is a lower bound for the size of an entry.
    n = stream.CheckCount(n, 6 * sizeof(double));
    // Entries held before the load are replaced, not added to.
    m_planes.assign(n, QGxSectionPlaneDesc());
    for (QGxSectionPlaneDesc& p : m_planes)
        p.Load(stream);
}
void QGxCappingStyle::Save(PKeStream& stream) const {
    // The material and the edge colour store themselves through their own field lists, so a change
    // to either of those also changes the stored form of a capping style.
    stream.Write(m_capping);
    m_material.Save(stream);
    m_edgeColor.Save(stream);
    stream.Write(m_hatchPattern);
}
void QGxCappingStyle::Load(PKeStream& stream) {
    stream.Read(m_capping);
    m_material.Load(stream);
    m_edgeColor.Load(stream);
    stream.Read(m_hatchPattern);
}

// ---- Metas: one row per type ----

PKeMetaType* _InitMeta(const QGxColor*) {
    // The pointer argument is unnamed and never read: it only selects the overload for the type.
    // The GUID words must differ from row to row; here the first and the last word do.
    return MakeMeta<QGxColor>(L"QGxColor", {0x6d2f4101, 0x4e5b93c1, 0x315e078a, 0x01449bc2});
}
PKeMetaType* _InitMeta(const QGxPoint3f*) {
    return MakeMeta<QGxPoint3f>(L"QGxPoint3f", {0x6d2f4102, 0x4e5b93c1, 0x315e078a, 0x02449bc2});
}
PKeMetaType* _InitMeta(const QGxVector3f*) {
    return MakeMeta<QGxVector3f>(L"QGxVector3f", {0x6d2f4103, 0x4e5b93c1, 0x315e078a, 0x03449bc2});
}
PKeMetaType* _InitMeta(const QGxTexCoord2*) {
    return MakeMeta<QGxTexCoord2>(L"QGxTexCoord2", {0x6d2f4104, 0x4e5b93c1, 0x315e078a, 0x04449bc2});
}
PKeMetaType* _InitMeta(const QGxMaterial*) {
    return MakeMeta<QGxMaterial>(L"QGxMaterial", {0x6d2f4105, 0x4e5b93c1, 0x315e078a, 0x05449bc2});
}
PKeMetaType* _InitMeta(const QGxLineStyle*) {
    return MakeMeta<QGxLineStyle>(L"QGxLineStyle", {0x6d2f4106, 0x4e5b93c1, 0x315e078a, 0x06449bc2});
}
PKeMetaType* _InitMeta(const QGxTextStyleTemplate*) {
    return MakeMeta<QGxTextStyleTemplate>(L"QGxTextStyleTemplate", {0x6d2f4107, 0x4e5b93c1, 0x315e078a, 0x07449bc2});
}
PKeMetaType* _InitMeta(const QGxSectionPlaneDesc*) {
    return MakeMeta<QGxSectionPlaneDesc>(L"QGxSectionPlaneDesc", {0x6d2f4108, 0x4e5b93c1, 0x315e078a, 0x08449bc2});
}
PKeMetaType* _InitMeta(const QGxCappingStyle*) {
    return MakeMeta<QGxCappingStyle>(L"QGxCappingStyle", {0x6d2f4109, 0x4e5b93c1, 0x315e078a, 0x09449bc2});
}

// _GetMeta forwards to _InitMeta, so asking for a meta also makes it on first use, and callers
// need not run QGxInitValueMetas beforehand.
#define QG_GET_META(Type)                                                                                              \
    PKeMetaType* _GetMeta(const Type*) { return _InitMeta(static_cast<const Type*>(nullptr)); }
QG_GET_META(QGxColor)
QG_GET_META(QGxPoint3f)
QG_GET_META(QGxVector3f)
QG_GET_META(QGxTexCoord2)
QG_GET_META(QGxMaterial)
QG_GET_META(QGxLineStyle)
QG_GET_META(QGxTextStyleTemplate)
QG_GET_META(QGxSectionPlaneDesc)
QG_GET_META(QGxCappingStyle)
#undef QG_GET_META

void QGxInitValueMetas() {
    // The typed null pointers serve as overload tags. A new value type needs a row above, a
    // QG_GET_META line and a call here.
    _InitMeta(static_cast<const QGxColor*>(nullptr));
    _InitMeta(static_cast<const QGxPoint3f*>(nullptr));
    _InitMeta(static_cast<const QGxVector3f*>(nullptr));
    _InitMeta(static_cast<const QGxTexCoord2*>(nullptr));
    _InitMeta(static_cast<const QGxMaterial*>(nullptr));
    _InitMeta(static_cast<const QGxLineStyle*>(nullptr));
    _InitMeta(static_cast<const QGxTextStyleTemplate*>(nullptr));
    _InitMeta(static_cast<const QGxSectionPlaneDesc*>(nullptr));
    _InitMeta(static_cast<const QGxCappingStyle*>(nullptr));
}
