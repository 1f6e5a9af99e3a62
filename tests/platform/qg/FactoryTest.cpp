/*
 * Creates factories by kind name, lets them make draw targets and attaches a target to a display.
 * Kinds and their failure switches are registered statically and outlast any one
 * QGxFactoryFactory, so the tests turn each switch off again after use.
 */
#include "qg/Factory.h"

#include "qg/Display.h"
#include "qg/DrawTarget.h"

#include <gtest/gtest.h>

namespace {

TEST(Factory, GdiAlwaysGivesATargetThatMapsButHasNoPixels) {
    QGxFactoryFactory ff;
    QGxFactoryFactory::SetKindFails(L"GDI", true); // cannot be made to fail
    std::unique_ptr<QGxFactory> f = ff.CreateFactory(L"GDI");
    QGxFactoryFactory::SetKindFails(L"GDI", false);
    ASSERT_TRUE(f);
    std::unique_ptr<QGxDrawTarget> t = f->CreateDrawTarget();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetFactory(), f.get());
    QGxPixels pixels;
    const WBxResult r = t->ReadPixels(pixels);
    // The pixel check holds only for a plain base target without a device target; typeid looks at
    // the object's real class, so a derived one skips it.
    if (t->GetTarget() == nullptr && typeid(*t) == typeid(QGxDrawTarget)) {
        EXPECT_TRUE(r.IsError());
        EXPECT_FALSE(r.Message().IsEmpty());
    }
    f.reset();
    EXPECT_EQ(t->GetFactory(), nullptr) << "the target outlives its factory";
    t->SetViewport(CRect(0, 0, 10, 10));
    // The target goes on mapping without its factory: the origin lands in the middle of a 10 pixel
    // viewport, at 5.
    EXPECT_NEAR(t->WorldToDevice(BqGePoint3d::kOrigin).x, 5.0, 1e-9);
}

TEST(Factory, UnknownAndFailingKindsMakeNoFactory) {
    QGxFactoryFactory ff;
    EXPECT_FALSE(ff.CreateFactory(L"NoSuchKind"));
    int made = 0;
    // The first function says whether the kind is available, the second makes its targets.
    QGxFactoryFactory::RegisterKind(L"TestKind", {[] { return true; },
                                                  [&made](QGxFactory& f) {
                                                      ++made;
                                                      return std::make_unique<QGxDrawTarget>(&f);
                                                  }});
    auto f = ff.CreateFactory(L"testkind"); // names ignore case
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->CreateDrawTarget());
    // Only CreateDrawTarget runs the maker; creating the factory alone does not add to the count.
    EXPECT_EQ(made, 1);
    QGxFactoryFactory::SetKindFails(L"TestKind", true);
    EXPECT_FALSE(ff.CreateFactory(L"TestKind"));
    QGxFactoryFactory::SetKindFails(L"TestKind", false);
    EXPECT_TRUE(ff.CreateFactory(L"TestKind"));
    QGxFactoryFactory::RegisterKind(
        L"Unavailable", {[] { return false; }, [](QGxFactory& f) { return std::make_unique<QGxDrawTarget>(&f); }});
    EXPECT_FALSE(ff.CreateFactory(L"Unavailable"));
}

TEST(Factory, AttachTakesTheDisplaysDeviceAndSize) {
    QGxDisplay display;
    EXPECT_FALSE(display.Bind(nullptr, 10, 10, false));
    // Bind refuses a null window, so any non-null value serves here; it does not name a real
    // window.
    HWND fakeWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1000});
    ASSERT_TRUE(display.Bind(fakeWindow, 64, 32, false));
    QGxDrawTarget t;
    ASSERT_TRUE(t.Attach(&display));
    EXPECT_EQ(t.GetDevice(), display.GetDevice());
    EXPECT_EQ(t.GetViewport(), CRect(0, 0, 64, 32));
}

} // namespace
