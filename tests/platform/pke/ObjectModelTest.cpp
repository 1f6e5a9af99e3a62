#include "pke/CountedObj.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "pke/SmartPtr.h"

#include <gtest/gtest.h>

TEST(PKeRef, KnowsWhenItsTargetDied) {
    PKeDatabase db(L"doc");
    auto* node = new (nullptr, db.GetSegment()) PKeIDed();
    PKeRef<PKeIDed> a(node);
    PKeRef<PKeIDed> b = a;
    EXPECT_TRUE(a.IsLoaded());
    EXPECT_EQ(PKe::SegmentOf(node), db.GetSegment());
    delete node;
    EXPECT_FALSE(a.HasTarget());
    EXPECT_EQ(a.GetTarget(), nullptr);
    EXPECT_EQ(a, b);
}
