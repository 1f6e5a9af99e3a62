#include "pke/HostServices.h"

#include <gtest/gtest.h>

namespace {
struct IFxSample {
    int answer = 42;
};
struct IFxOther {};
const WBxGUID kSampleId{0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
} // namespace

TEST(HostServices, AreFoundByIdAndTypeAndMayBeAbsent) {
    IFxInterfaceSet& set = PKe::StaticInterfaceSet();
    EXPECT_EQ(set.Query<IFxSample>(kSampleId), nullptr);
    IFxSample sample;
    set.Register(kSampleId, &sample);
    ASSERT_EQ(set.Query<IFxSample>(kSampleId), &sample);
    EXPECT_EQ(set.Query<IFxOther>(kSampleId), nullptr); // registered as another interface
    set.Register<IFxSample>(kSampleId, nullptr);
    EXPECT_FALSE(set.Has(kSampleId));
    EXPECT_EQ(PKe::InterfaceSet(static_cast<const void*>(&sample)), nullptr); // stack memory: no database
}
