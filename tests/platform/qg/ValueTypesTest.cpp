/*
 * Checks that colours, materials, styles and section data come back from a stream equal to what
 * was saved, and that each value type has a single meta type. One helper saves a value, loads it
 * into a fresh object and insists that the reader ends exactly at the last byte. A separate test
 * damages a saved line style to see the load fail cleanly.
 */
#include "pke/MetaType.h"
#include "pke/Stream.h"
#include "qg/Color.h"
#include "qg/LineStyle.h"
#include "qg/Material.h"
#include "qg/SlicerCapper.h"
#include "qg/TextStyle.h"
#include "qg/ValueMetas.h"

#include <gtest/gtest.h>

namespace {

// Zero bytes left is as important as equality: a Load that reads less than Save wrote would
// misplace whatever follows in a real stream. T must be default-constructible and have Save and
// Load.
template <class T> T RoundTrip(const T& value) {
    PKeStream out(PKeStream::Mode::kWrite, nullptr, nullptr);
    value.Save(out);
    PKeStream in(PKeStream::Mode::kRead, nullptr, nullptr);
    in.SetInput(out.Bytes().data(), out.Bytes().size());
    T loaded{};
    loaded.Load(in);
    EXPECT_TRUE(in.IsOk());
    EXPECT_EQ(in.BytesLeft(), 0u);
    return loaded;
}

TEST(ColorSentinels, EqualThemselvesSurviveAStreamAndDifferFromEachOther) {
    const QGxColor none = QGxColor::notAColor;
    EXPECT_EQ(none, QGxColor::notAColor);
    EXPECT_NE(QGxColor::notAColor, QGxColor::specialColor2);
    // A sentinel has to be recognised after loading too, so it must compare equal to the constant,
    // not just look similar.
    EXPECT_EQ(RoundTrip(none), QGxColor::notAColor);
    EXPECT_EQ(RoundTrip(QGxColor::specialColor2), QGxColor::specialColor2);
    EXPECT_EQ(QGxColor(1, 0, 0, 1).ToRGBA8(), 0xFF0000FFu);
}

TEST(ValueTypes, StoredFormsRoundTrip) {
    // The fields are set to unusual values, so one that is not saved or not loaded would come back
    // as its default and break the equality.
    QGxMaterial m(QGxColor(0.1f, 0.2f, 0.3f, 0.4f));
    m.SetSpecularColor(QGxColor(1, 1, 1, 1));
    m.SetShininess(32.0f);
    EXPECT_EQ(RoundTrip(m), m);

    QGxLineStyle l(2.5f, QGxLineStyle::eDotDash);
    l.SetLineDefinition(QGxLineStyle::eHybridSpace);
    l.SetDashPattern({2.0, 1.0, 0.5});
    l.SetCustomPattern(7, 9);
    l.SetScalePatternBaseWidth(-3.0f);
    EXPECT_EQ(RoundTrip(l), l);

    QGxTextStyleTemplate t;
    t.SetFaceName(L"DejaVu Serif");
    t.SetImplementation(QGxTextStyleTemplate::kTextured);
    t.SetSpacing(1.25f);
    EXPECT_EQ(RoundTrip(t), t);

    QGxSectionPlaneDescs planes;
    // An entry with a plane, a flag and a number, so the element's own fields are checked as well
    // as the count.
    planes.Get().push_back({BqGePlane(BqGePoint3d(1, 2, 3), BqGeVector3d(0, 1, 0)), false, 5});
    EXPECT_EQ(RoundTrip(planes), planes);
    QGxCappingStyle capping;
    capping.m_hatchPattern = 3;
    EXPECT_EQ(RoundTrip(capping), capping);
}

TEST(ValueTypes, ACorruptCountFailsTheStreamInsteadOfAllocating) {
    PKeStream out(PKeStream::Mode::kWrite, nullptr, nullptr);
    QGxLineStyle().Save(out);
    std::vector<std::uint8_t> bytes = out.Bytes();
    // The dash pattern's count follows pattern, width, hybrid width, two 16-bit ids and the definition.
    const std::size_t countAt = 4 + 4 + 4 + 2 + 2 + 4;
    // The count sits at byte 4 + 4 + 4 + 2 + 2 + 4 = 20. The value put there claims over a billion
    // dashes, far more than the bytes that follow could hold.
    const std::uint32_t huge = 0x40000000;
    std::memcpy(bytes.data() + countAt, &huge, 4);
    PKeStream in(PKeStream::Mode::kRead, nullptr, nullptr);
    in.SetInput(bytes.data(), bytes.size());
    QGxLineStyle loaded;
    loaded.Load(in);
    EXPECT_FALSE(in.IsOk());
    // The failed load must not leave a partly filled pattern behind.
    EXPECT_TRUE(loaded.GetDashPattern().empty());
}

TEST(ValueTypes, MetaTypesAreRegisteredOnce) {
    // The null pointers carry no object; their type alone selects the overload. The meta type is
    // made on first use, and later calls, even after QGxInitValueMetas, must give the same
    // pointer.
    PKeMetaType* color = _InitMeta(static_cast<const QGxColor*>(nullptr));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color, _GetMeta(static_cast<const QGxColor*>(nullptr)));
    EXPECT_EQ(PKeMetaType::FindByName(L"QGxColor"), color);
    QGxInitValueMetas();
    EXPECT_EQ(color, _InitMeta(static_cast<const QGxColor*>(nullptr)));
    EXPECT_NE(color, _InitMeta(static_cast<const QGxMaterial*>(nullptr)));
}

} // namespace
