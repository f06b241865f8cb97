// Runs some of a test in a forked child process, for work that changes process-wide
// state (user id, environment) the rest of the test run must not see.
#pragma once

#include <functional>
#include <string>

namespace kelo::test {

// Forks, runs `body` in the child and returns the text it produced; the child ends with
// _exit, so no test-framework state runs twice. Throws when the child fails to report.
std::string run_in_forked_child(const std::function<std::string()>& body);

}  // namespace kelo::test
