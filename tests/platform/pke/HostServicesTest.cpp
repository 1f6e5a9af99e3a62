/*
 * Registers host interfaces by GUID and looks them up, first in the process-wide set and then
 * through the database that an object lives in. A lookup that finds nothing answers null.
 */
#include "pke/HostServices.h"

#include "pke/Database.h"
#include "pke/IDed.h"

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
    // Registering null removes the entry. This matters because the set outlives the test while
    // `sample` is on its stack. The type is spelled out since it cannot be deduced from `nullptr`.
    set.Register<IFxSample>(kSampleId, nullptr);
    EXPECT_FALSE(set.Has(kSampleId));
    EXPECT_EQ(PKe::InterfaceSet(static_cast<const void*>(&sample)), nullptr); // stack memory: no database
}

TEST(HostServices, AnObjectFindsTheServicesOfItsDatabase) {
    IFxInterfaceSet services;
    PKeDatabase db(L"host-services");
    db.SetInterfaceSet(&services);
    auto* object = new (_GetMeta(static_cast<const PKeIDed*>(nullptr)), db.GetSegment()) PKeIDed;
    EXPECT_EQ(PKe::InterfaceSet(static_cast<const void*>(object)), &services);
    EXPECT_EQ(PKe::InterfaceSet(PKeRef<PKeIDed>(object)), &services);
    EXPECT_EQ(PKe::InterfaceSet(PKeRefBase()), nullptr);
    // The object stays as it is, yet its next lookup gives null: the set is read from the database
    // at each call.
    db.SetInterfaceSet(nullptr);
    EXPECT_EQ(PKe::InterfaceSet(static_cast<const void*>(object)), nullptr);
}
