// Runs this test program again, with only some of its tests, in an environment of its own:
// no session bus, or a private D-Bus session with an unlocked gnome-keyring-daemon.
#pragma once

#include <string>
#include <string_view>

#include "platform/run_command.h"
#include "support/temp_dir.h"

namespace kelo::test {

// Whether both programs of a private Secret Service session are installed.
bool secret_service_rig_installed();

// True inside a run started with this session name.
bool inside_session(std::string_view session);

// Runs the tests matching `filter` (a gtest filter) in `home`, with `session` as the name the
// inner tests check. `keyring`: inside dbus-run-session with an unlocked gnome-keyring-daemon;
// otherwise without a session bus. The keyring lives in `home`, so runs with the same home
// see the same entries.
platform::CapturedOutput run_in_session(std::string_view filter, const TempDir& home, std::string_view session,
                                        bool keyring);

// Whether every test the run selected passed (exactly `count` of them).
bool passed(const platform::CapturedOutput& output, int count);

}  // namespace kelo::test
