// Runs a program (this test program again, with only some of its tests, or another one) in a
// desktop of its own: no session bus, a bus address where nothing listens, or a private D-Bus
// session with a gnome-keyring-daemon, unlocked or locked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/run_command.h"
#include "support/temp_dir.h"

namespace kelo::test {

enum class Desktop {
    no_bus,          // no session bus at all
    dead_bus,        // DBUS_SESSION_BUS_ADDRESS names a socket where nothing listens
    keyring,         // a private session bus with a gnome-keyring-daemon unlocked at its start
    locked_keyring,  // the same, its daemon started without the password: the keyring stays locked
};

// Whether both programs of a private Secret Service session are installed.
bool secret_service_rig_installed();

// True inside a run started with this session name.
bool inside_session(std::string_view session);

// `program` with `args` in `home` on `desktop`, with `session` as the name the inner tests
// check. The keyring lives in `home`, so runs with the same home see the same entries.
platform::Command session_command(std::string program, std::vector<std::string> args, const TempDir& home,
                                  std::string_view session, Desktop desktop);

// Runs the tests of this program matching `filter` (a gtest filter) that way.
platform::CapturedOutput run_in_session(std::string_view filter, const TempDir& home, std::string_view session,
                                        Desktop desktop);

// Whether every test the run selected passed (exactly `count` of them).
bool passed(const platform::CapturedOutput& output, int count);

}  // namespace kelo::test
