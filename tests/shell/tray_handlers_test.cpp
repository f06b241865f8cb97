/*
 * Checks the tray handlers against recording fakes. A released left click on the icon, or the
 * "show" menu item, restores the main window by calling show, unminimize and set_focus in that
 * order. "quit" requests exit code 0 and calls exit_now when the request reports failure.
 * hide_on_close hides the window only on a close request. The fake window logs each call and can
 * fail every one, and the fake app throws instead of ending the process.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/tray_handlers.h"

namespace kelo::shell {
namespace {

struct RecordingWindow : core::WindowHandle {
    std::vector<std::string> calls;
    bool failing = false;
    // The call is logged before the result is chosen, so failed calls still show in calls.
    Result<void> record(const char* call) {
        calls.push_back(call);
        return failing ? Result<void>(fail("no window system")) : success();
    }
    Result<void> show() override { return record("show"); }
    Result<void> hide() override { return record("hide"); }
    Result<void> minimize() override { return record("minimize"); }
    Result<void> unminimize() override { return record("unminimize"); }
    Result<void> set_focus() override { return record("set_focus"); }
};

// Thrown by exit_now, so a test can catch the exit code instead of the process ending.
struct ExitNow : std::runtime_error {
    int code;
    explicit ExitNow(int c) : std::runtime_error("exit"), code(c) {}
};

struct RecordingApp : AppHandle {
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    bool has_window = true;
    bool loop_reachable = true;
    std::vector<int> exit_requests;

    // Returns nullptr when has_window is false, which stands for an app without a main window.
    std::shared_ptr<core::WindowHandle> main_window() override { return has_window ? window : nullptr; }
    // Each request is logged; loop_reachable decides whether the request reports success.
    bool request_exit(int code) override {
        exit_requests.push_back(code);
        return loop_reachable;
    }
    [[noreturn]] void exit_now(int code) override { throw ExitNow(code); }
};

// The restore order every restoring path must follow.
const std::vector<std::string> restored = {"show", "unminimize", "set_focus"};

struct ClickCase {
    const char* name;
    TrayIconEvent event;
    bool restores;
};

TEST(HandleTrayClick, RestoresTheWindowOnlyOnAReleasedLeftClick) {
    using K = TrayIconEvent::Kind;
    // Only the click kind with the left button released restores; a press, other buttons, double
    // clicks and hover events do nothing.
    const ClickCase cases[] = {
        {"left up", {K::click, MouseButton::left, MouseButtonState::up}, true},
        {"left down", {K::click, MouseButton::left, MouseButtonState::down}, false},
        {"right up", {K::click, MouseButton::right, MouseButtonState::up}, false},
        {"middle up", {K::click, MouseButton::middle, MouseButtonState::up}, false},
        {"double", {K::double_click, MouseButton::left, MouseButtonState::up}, false},
        {"enter", {K::enter, MouseButton::left, MouseButtonState::up}, false},
        {"move", {K::move, MouseButton::left, MouseButtonState::up}, false},
        {"leave", {K::leave, MouseButton::left, MouseButtonState::up}, false},
    };
    for (const auto& c : cases) {
        RecordingApp app;
        handle_tray_click(app, c.event);
        EXPECT_EQ(app.window->calls, c.restores ? restored : std::vector<std::string>{}) << c.name;
    }
}

TEST(HandleTrayClick, GoesThroughAllThreeStepsWhenEachFails) {
    RecordingApp app;
    app.window->failing = true;
    // A default-constructed event restores the window, so its defaults are a released left click.
    handle_tray_click(app, {});
    // All three calls are made even though each one fails, so one failure does not end the
    // sequence.
    EXPECT_EQ(app.window->calls, restored);
}

TEST(HandleTrayClick, DoesNothingWithoutAWindow) {
    RecordingApp app;
    app.has_window = false;
    handle_tray_click(app, {});
    EXPECT_TRUE(app.window->calls.empty());
}

TEST(HandleTrayMenu, ShowRestoresAndQuitEndsWithZero) {
    RecordingApp show;
    handle_tray_menu(show, "show");
    EXPECT_EQ(show.window->calls, restored);
    EXPECT_TRUE(show.exit_requests.empty());

    RecordingApp quit;
    handle_tray_menu(quit, "quit");
    EXPECT_EQ(quit.exit_requests, std::vector<int>{0});
    EXPECT_TRUE(quit.window->calls.empty());

    RecordingApp other;
    // An unknown menu id neither restores nor exits.
    handle_tray_menu(other, "settings");
    EXPECT_TRUE(other.window->calls.empty());
    EXPECT_TRUE(other.exit_requests.empty());
}

TEST(HandleTrayMenu, QuitEndsAtOnceWhenTheLoopCannotBeReached) {
    RecordingApp app;
    app.loop_reachable = false;
    // request_exit reports failure here, so the handler calls exit_now with 0, which this fake
    // turns into a throw.
    try {
        handle_tray_menu(app, "quit");
        FAIL() << "expected the process to end";
    } catch (const ExitNow& e) {
        EXPECT_EQ(e.code, 0);
    }
}

TEST(TrayMenu, HasShowThenQuit) {
    ASSERT_EQ(std::size(tray_menu_items), 2u);
    EXPECT_EQ(tray_menu_items[0].id, "show");
    EXPECT_EQ(tray_menu_items[0].label, "Mostrar");
    EXPECT_EQ(tray_menu_items[1].id, "quit");
    EXPECT_EQ(tray_menu_items[1].label, "Salir");
    EXPECT_EQ(tray_tooltip, "Kelo Launcher");
}

}  // namespace
}  // namespace kelo::shell

#include "shell/window_events.h"

namespace kelo::shell {
namespace {

TEST(HideOnClose, HidesOnACloseRequestAndIgnoresTheRest) {
    const std::pair<WindowEvent, bool> cases[] = {
        {WindowEvent::close_requested, true}, {WindowEvent::focused, false}, {WindowEvent::unfocused, false},
        {WindowEvent::moved, false},          {WindowEvent::resized, false}, {WindowEvent::destroyed, false},
    };
    for (const auto& [event, prevented] : cases) {
        RecordingWindow window;
        // True means the close was prevented, and then the only call must be hide.
        EXPECT_EQ(hide_on_close(window, event), prevented);
        EXPECT_EQ(window.calls, prevented ? std::vector<std::string>{"hide"} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kelo::shell
