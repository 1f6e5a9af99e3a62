/*
 * Exercises smaller helpers: a target that delays attribute changes, objects that store their
 * value in the registry by name, a record of loaded images, and off-screen drawing with an image
 * filter. The tests are independent of each other, but the named-object test leaves a value in the
 * registry and so writes its default back at the end.
 */
#include "qg/DrawTargetStack.h"
#include "qg/Image.h"
#include "qg/ImageLoadHelper.h"
#include "qg/LazyAttributeDrawTarget.h"
#include "qg/NamedObject.h"
#include "qg/OffScreen.h"
#include "qg/Resources.h"
#include "support/RecordingDrawTarget.h"
#include "wbx/Registry.h"

#include <gtest/gtest.h>

namespace {

TEST(LazyAttributeDrawTarget, HoldsChangesBackUntilSomethingIsDrawn) {
    RecordingDrawTarget inner;
    QGxDrawTargetStack stack;
    stack.Push(&inner, false);
    QGxLazyAttributeDrawTarget lazy;
    stack.Push(&lazy, false);
    lazy.SetColor(QGxColor(1, 0, 0));
    lazy.SetMaterial(QGxMaterial(QGxColor(0, 1, 0)));
    lazy.SetColor(QGxColor(0, 0, 1));
    EXPECT_FALSE(inner.IsColorEnabled()) << "nothing reached the target yet";
    EXPECT_TRUE(lazy.IsColorEnabled());
    EXPECT_EQ(lazy.GetColor(), QGxColor(0, 0, 1));
    EXPECT_EQ(lazy.GetState().m_color, QGxColor(0, 0, 1));
    lazy.DrawLine(BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0));
    ASSERT_EQ(inner.m_primitives.size(), 1u);
    EXPECT_TRUE(inner.m_primitives[0].m_state.m_colorEnabled);
    EXPECT_EQ(inner.m_primitives[0].m_state.m_color, QGxColor(0, 0, 1));
    // Three changes were held and only the last colour had to reach the target, so the first
    // colour and the material count as dropped.
    EXPECT_EQ(lazy.GetDroppedChanges(), 2);
    // A push sees the held change first, so the pop restores what was in force before it.
    lazy.SetLineStyle(QGxLineStyle(4.0f));
    lazy.Push(QGxState::kLineStyle);
    lazy.SetLineStyle(QGxLineStyle(9.0f));
    lazy.Pop();
    EXPECT_EQ(inner.GetLineStyle().GetWidth(), 4.0f);
}

// The smallest useful named object: a number that converts to and from text and is stored in the
// registry under its own name.
class Counter : public Corvane::Graphics::Utility::NamedObject {
public:
    // Serialize runs in this body, not in the base constructor, because the overrides it relies on
    // are reachable only once the base is built, and the name and default must be set first.
    Counter(const wchar_t* name, std::int32_t value) : NamedObject(name), m_name(name), m_value(value) { Serialize(); }
    // Called while the object is still a Counter, so its overrides and name remain usable;
    // afterwards the name can no longer be found.
    ~Counter() override { Destory(); }
    const WBxString16& GetName() const override { return m_name; }
    bool FromString(const wchar_t* text) override {
        // Text without a leading number yields 0 and still counts as success.
        m_value = std::wcstol(text, nullptr, 10);
        return true;
    }
    WBxString16 ToString() const override { return std::to_wstring(m_value); }
    bool Read(HKEY key) override {
        LONG v = 0;
        // On failure m_value is left alone, which is how the constructor's default survives when
        // nothing is stored.
        if (!WBxPref_Reg::Read(key, m_name.c_str(), v).IsOk())
            return false;
        m_value = v;
        return true;
    }
    bool Write(HKEY key) override { return WBxPref_Reg::Write(key, m_name.c_str(), static_cast<LONG>(m_value)).IsOk(); }
    WBxString16 m_name;
    std::int32_t m_value;
};

TEST(NamedObject, LoadsAtConstructionSavesByNameAndForgetsOnDestruction) {
    const wchar_t* name = L"QgTestCounter";
    {
        Counter c(name, 5);
        // The lookup ignores case.
        EXPECT_EQ(Corvane::Graphics::Utility::NamedObject::Find(L"qgtestcounter"), &c);
        c.m_value = 42;
        EXPECT_TRUE(Corvane::Graphics::Utility::NamedObject::Save(name));
    }
    EXPECT_EQ(Corvane::Graphics::Utility::NamedObject::Find(name), nullptr);
    EXPECT_FALSE(Corvane::Graphics::Utility::NamedObject::Save(name));
    Counter again(name, 5);
    EXPECT_EQ(again.m_value, 42) << "the stored value replaces the default";
    // The stored value outlives the test, so the default goes back in place of 42.
    again.m_value = 5;
    EXPECT_TRUE(Corvane::Graphics::Utility::NamedObject::Save(name));
}

TEST(ImageLoadHelper, KeepsOneRecordPerImage) {
    QGxImageLoadHelper helper;
    QGxImage a, b;
    EXPECT_FALSE(helper.IsLoaded(false, &a, L"a.png", true));
    EXPECT_EQ(helper.GetCount(), 0u);
    // With true as first argument the call records the image, but it still answers whether the
    // same record was there before, hence false. With false it only asks. The name and the last
    // flag must both match.
    EXPECT_FALSE(helper.IsLoaded(true, &a, L"a.png", true));
    EXPECT_TRUE(helper.IsLoaded(false, &a, L"a.png", true));
    EXPECT_FALSE(helper.IsLoaded(false, &a, L"a.png", false));
    // Recording the same image under another name replaces its record, so the count stays at 1.
    EXPECT_FALSE(helper.IsLoaded(true, &a, L"b.png", false));
    EXPECT_TRUE(helper.IsLoaded(false, &a, L"b.png", false));
    EXPECT_EQ(helper.GetCount(), 1u);
    helper.IsLoaded(true, &b, L"b.png", false);
    helper.Unloaded(&a);
    EXPECT_EQ(helper.GetCount(), 1u);
    helper.UnloadAll();
    EXPECT_EQ(helper.GetCount(), 0u);
}

TEST(OffScreen, SizesByScaleAndDrawsWhatItCapturedThroughTheWrappedTarget) {
    QGxOffScreen offScreen;
    EXPECT_FALSE(offScreen.Initialize(nullptr, CRect(0, 0, 100, 50), false, 0.0f));
    // A scale of 0 and a width of 100000 are both refused.
    EXPECT_FALSE(offScreen.Initialize(nullptr, CRect(0, 0, 100000, 50), false, 1.0f));
    ASSERT_TRUE(offScreen.Initialize(nullptr, CRect(10, 20, 110, 70), false, 0.5f));
    EXPECT_EQ(offScreen.GetImage().GetWidth(), 50);
    QGxDrawTarget base;
    ASSERT_TRUE(base.Attach(&offScreen));
    EXPECT_EQ(offScreen.GetTarget(), &base);
    // The 100 by 50 rectangle at scale 0.5 gives 50 by 25, and the viewport starts at 0, 0
    // whatever the rectangle's origin.
    EXPECT_EQ(base.GetViewport(), CRect(0, 0, 50, 25));
    EXPECT_FALSE(offScreen.Capture()) << "the base target makes no pixels";
    RecordingDrawTarget screen;
    screen.DrawOffscreen(&offScreen, CRect());
    EXPECT_TRUE(screen.m_primitives.empty());

    // Filters copy what fits.
    QGxImage source(2, 2), dest(3, 1);
    source.SetPixel(1, 0, 0x11223344);
    QGxCopyImageFilter copy(&source);
    ASSERT_TRUE(QGxApplyImageFilter(dest, copy));
    EXPECT_EQ(dest.GetPixel(1, 0), 0x11223344u);
    // The source is 2 pixels wide and the destination 3, so column 2 has nothing to copy and stays
    // 0.
    EXPECT_EQ(dest.GetPixel(2, 0), 0u);
}

} // namespace
