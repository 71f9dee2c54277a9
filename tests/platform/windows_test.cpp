// The layer's window classes, windows and message queue, on the fake device.
#include <gtest/gtest.h>

#include "platform/device.h"
#include "platform/platform.h"
#include "tests/fake/fake_device.h"
#include "tests/support/test_support.h"

namespace {

// What RecordingProc received on each call; lParam is not kept.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
};

// Emptied in SetUp, and again by tests after Make so the creation messages are not counted.
std::vector<Seen> seen;

// Passing each message on to DefWindowProcA keeps default handling running. That is how WM_CLOSE
// leads to the WM_DESTROY seen in the close test.
LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    seen.push_back(Seen{w, m, wp});
    return DefWindowProcA(w, m, wp, lp);
}

std::vector<UINT> Messages() {
    std::vector<UINT> out;
    for (const Seen& s : seen)
        out.push_back(s.message);
    return out;
}

class WindowsTest : public testing::Test {
  protected:
    // Resetting first clears earlier tests' classes and windows. Otherwise the registration below
    // would return 0, as AClassIsRegisteredOnce shows for a repeat.
    void SetUp() override {
        ResetProgramState();
        seen.clear();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "Probe_Class";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    // The default style is visible, so creation also activates the window.
    HWND Make(DWORD style = WS_POPUP | WS_VISIBLE) {
        return CreateWindowExA(0, "Probe_Class", "probe", style, 0, 0, 10, 10, NULL, NULL, NULL,
                               NULL);
    }
    // Takes one message and hands it to its window; the result of GetMessageA.
    BOOL Pump(MSG* msg) {
        // GetMessageA gives a positive value for a message, 0 for WM_QUIT and -1 on failure; only
        // a positive result is dispatched.
        BOOL got = GetMessageA(msg, NULL, 0, 0);
        if (got > 0)
            DispatchMessageA(msg);
        return got;
    }
};

TEST_F(WindowsTest, AClassIsRegisteredOnce) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Probe_Class";
    // SetUp already registered this class name, so registering it again returns 0.
    EXPECT_EQ(RegisterClassA(&wc), 0);
}

TEST_F(WindowsTest, NoWindowOfAnUnknownClass) {
    EXPECT_EQ(CreateWindowExA(0, "Other_Class", "x", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL),
              static_cast<HWND>(NULL));
    // An unknown class fails before the device is asked to open anything.
    EXPECT_EQ(fake::CountCalls("OpenWindow"), 0);
}

TEST_F(WindowsTest, AVisibleWindowIsActivatedAsItAppears) {
    HWND w = Make();
    ASSERT_NE(w, static_cast<HWND>(NULL));
    // Creation sends WM_CREATE, then WM_ACTIVATEAPP with wParam 1, and the new window takes the
    // focus.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CREATE, WM_ACTIVATEAPP}));
    EXPECT_EQ(seen[1].wParam, 1u);
    EXPECT_EQ(layer::FocusWindow(), w);
}

TEST_F(WindowsTest, ADeviceRefusingTheWindowFailsTheCreation) {
    // With the device refusing, no message reaches the procedure, not even WM_CREATE, and no
    // window holds the focus.
    fake::FailCall("OpenWindow");
    EXPECT_EQ(Make(), static_cast<HWND>(NULL));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(layer::FocusWindow(), static_cast<HWND>(NULL));
}

TEST_F(WindowsTest, TheQuitMessageComesAfterThePostedOnes) {
    HWND w = Make();
    seen.clear();
    ASSERT_TRUE(PostMessageA(w, WM_KEYDOWN, 1, 0));
    // The quit is posted between the two keys, yet the pumping below returns it only after both.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(w, WM_KEYDOWN, 2, 0));

    MSG msg;
    // A look without taking: the first posted message, still there afterwards.
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, 1u);

    EXPECT_EQ(Pump(&msg), TRUE);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(Pump(&msg), TRUE);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(Pump(&msg), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    // WM_QUIT comes back with FALSE and is not dispatched, so the procedure saw only the two keys.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN}));
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) << "the quit message is taken once";
}

TEST_F(WindowsTest, CloseInTheDefaultHandlingDestroysTheWindow) {
    HWND w = Make();
    seen.clear();
    // One Pump dispatches WM_CLOSE, and the default handling destroys the window inside that same
    // dispatch. Afterwards the handle takes no posts and can't be destroyed again.
    ASSERT_TRUE(PostMessageA(w, WM_CLOSE, 0, 0));
    MSG msg;
    EXPECT_EQ(Pump(&msg), TRUE);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(seen[1].window, w);
    EXPECT_EQ(fake::CountCalls("CloseWindow"), 1);
    EXPECT_EQ(layer::FocusWindow(), static_cast<HWND>(NULL));
    EXPECT_FALSE(PostMessageA(w, WM_KEYDOWN, 1, 0));
    EXPECT_FALSE(DestroyWindow(w)) << "a window is destroyed once";
}

TEST_F(WindowsTest, MessagesForADestroyedWindowAreDropped) {
    HWND w = Make();
    ASSERT_TRUE(PostMessageA(w, WM_KEYDOWN, 5, 0));
    ASSERT_TRUE(DestroyWindow(w));
    seen.clear();
    MSG msg;
    // A message posted before the destroy stays in the queue and is still returned; dispatch finds
    // no window for it.
    EXPECT_EQ(Pump(&msg), TRUE); // still taken from the queue...
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_TRUE(seen.empty()) << "...but it reaches no window procedure";
    EXPECT_FALSE(PostMessageA(w, WM_KEYDOWN, 6, 0));
    // Input for the focus goes nowhere once the window is gone.
    layer::PostInput(WM_KEYDOWN, 7, 0);
    // With no focus window, PostInput queued nothing.
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowsTest, InputGoesToTheFocusWindow) {
    HWND first = Make();
    HWND second = Make();
    ASSERT_NE(SetFocus(first), static_cast<HWND>(NULL));
    seen.clear();
    // A key at tick 0 is ready at once. It goes to the focus window set just above, not to the one
    // made last.
    fake::ScheduleKey(0, 'Q');
    MSG msg;
    EXPECT_EQ(Pump(&msg), TRUE);
    EXPECT_EQ(msg.hwnd, first);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, first);
    EXPECT_NE(first, second);
}

TEST_F(WindowsTest, ActivationIsSentToEveryWindowOnAChangeOnly) {
    HWND a = Make();
    // b is not visible, yet it still gets WM_ACTIVATEAPP. Messages go out in creation order, and
    // only when the state changes.
    HWND b = Make(WS_POPUP);
    seen.clear();
    layer::Activate(true); // already active: nothing
    EXPECT_TRUE(seen.empty());
    layer::Activate(false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, a);
    EXPECT_EQ(seen[1].window, b);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.message, WM_ACTIVATEAPP);
        EXPECT_EQ(s.wParam, 0u);
    }
}

// Active, PeekMessageA only glances at the device with a short wait; inactive, the caller has no
// idle work, so it waits for a message or the activation, however long that takes.
TEST_F(WindowsTest, PeekMessageWaitsForInputOnlyWhileInactive) {
    Make();
    // Ticks start at 1000 and each wait moves them one step, so an active peek with nothing to
    // take returns at 1001.
    fake::SetTicks(1000);
    fake::SetTickStep(1);
    MSG msg;
    EXPECT_EQ(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE), FALSE);
    EXPECT_EQ(fake::Ticks(), 1001u) << "an active peek waited";

    layer::Activate(false);
    fake::ScheduleKey(6000, 'Q');
    // While inactive, the peek waits until the key at 6000 arrives and removes it from the queue.
    EXPECT_EQ(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Q'));
    EXPECT_GE(fake::Ticks(), 6000u) << "an inactive peek did not wait for the key";

    fake::ScheduleActivation(9000, true);
    seen.clear();
    // The activation at 9000 ends the inactive wait. It is sent to the window as WM_ACTIVATEAPP
    // with wParam 1, and the peek still returns FALSE because nothing was queued.
    EXPECT_EQ(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE), FALSE);
    EXPECT_GE(fake::Ticks(), 9000u);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_ACTIVATEAPP}));
    EXPECT_EQ(seen[0].wParam, 1u);
    uint64_t ticks = fake::Ticks();
    EXPECT_EQ(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE), FALSE);
    EXPECT_EQ(fake::Ticks(), ticks + 1) << "active again, a peek waited";

    // A device whose input can never bring anything ends the wait: the caller asks again.
    layer::Activate(false);
    // With nothing scheduled, an inactive peek returns FALSE after a failed poll instead of
    // waiting forever.
    EXPECT_EQ(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE), FALSE);
    EXPECT_GE(fake::FailedPolls(), 1u);
}

TEST_F(WindowsTest, AFailedGetMessageLeavesTheRecordAlone) {
    HWND w = Make();
    // The poll at tick 0 fails. GetMessageA returns -1 and leaves every field the test set.
    fake::ScheduleInputFailure(0);
    MSG msg = {};
    msg.hwnd = w;
    msg.message = WM_KEYDOWN;
    msg.wParam = 42;
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), -1);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_EQ(fake::FailedPolls(), 1u);
}

TEST_F(WindowsTest, GetMessageWaitsForScriptedInput) {
    Make();
    fake::SetTicks(1000);
    fake::ScheduleKey(1500, 'K');
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('K'));
    // The wait stops exactly at the key's tick, with no extra step.
    EXPECT_EQ(fake::Ticks(), 1500u);
}

TEST_F(WindowsTest, GetMessageWithNothingToComeFailsInsteadOfHanging) {
    Make();
    MSG msg;
    // With nothing scheduled, the wait ends in a failed poll and -1 instead of blocking.
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), -1);
}

} // namespace
