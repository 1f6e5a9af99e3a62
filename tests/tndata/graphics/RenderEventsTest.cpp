/*
 * Checks that events survive being cloned through their base class. Each event is built with its
 * own code and fields, cloned as a PKeEvent, and compared with its source by dynamic type, code,
 * subject and equality. The fields that the base class does not show are then read after a cast
 * back to the concrete class.
 */
#include "graphics/RenderEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

// Makes a window handle from a number; it serves for comparison and names no real window.
HWND Window(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }

TEST(RenderEvents, CopiesKeepTheirClassAndFields) {
    const TNxHWSupportEvent hardware(TNxHWSupportEvent::eVisualStyleNotSupported);
    const TNxRenderFailureEvent failure(TNxRenderFailureEvent::EventType(3));
    const TNxContinueRenderEvent proceed(TNxContinueRenderEvent::EventType(4), Window(10), 0.5f, 6, -7);
    const TNxLumetraEvent lumetra(TNxLumetraEvent::EventType(5), Window(11));
    const TNxEnvironmentEvent environment(TNxEnvironmentEvent::EventType(6), CString(L"GreyRoom"));
    const TNxStopDisplayEvent stop(Window(12));
    const PKeEvent* events[] = {&hardware, &failure, &proceed, &lumetra, &environment, &stop};
    // Runs parallel to the events array, so both must keep the same order. The last code, 1,
    // belongs to the stop event, which is built from a window without a code.
    const std::uint32_t codes[] = {2, 3, 4, 5, 6, 1};
    for (int i = 0; i < 6; ++i) {
        const std::unique_ptr<PKeEvent> copy = events[i]->Clone();
        // Dereferencing gives typeid the dynamic type, so a clone cut down to a base class would
        // fail here.
        EXPECT_EQ(typeid(*copy), typeid(*events[i]));
        EXPECT_EQ(copy->Event(), codes[i]);
        EXPECT_EQ(copy->SubjectKey(), TNxLumetraEvent::GetSubject());
        EXPECT_TRUE(copy->Equal(*events[i]));
    }
    const auto proceedCopy = proceed.Clone();
    // A cast to a reference throws std::bad_cast on a wrong type, which fails the test instead of
    // yielding null.
    const auto& p = dynamic_cast<const TNxContinueRenderEvent&>(*proceedCopy);
    EXPECT_EQ(p.GetHWnd(), Window(10));
    EXPECT_EQ(p.GetValue(), 0.5f);
    EXPECT_EQ(p.GetFirst(), 6);
    EXPECT_EQ(p.GetSecond(), -7);
    EXPECT_EQ(dynamic_cast<const TNxLumetraEvent&>(*lumetra.Clone()).GetHWnd(), Window(11));
    EXPECT_EQ(dynamic_cast<const TNxStopDisplayEvent&>(*stop.Clone()).GetHWnd(), Window(12));

    auto environmentCopy = environment.Clone();
    auto& e = dynamic_cast<TNxEnvironmentEvent&>(*environmentCopy);
    EXPECT_EQ(e.GetText(), CString(L"GreyRoom"));
    // Changes the clone and then reads the source again, proving that the two do not share their
    // text.
    e.SetText(L"Studio");
    EXPECT_EQ(environment.GetText(), CString(L"GreyRoom"));
}

} // namespace
