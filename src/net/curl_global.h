// libcurl's process-wide set-up, done once before the first handle and undone at exit.
#pragma once

namespace kelo::net {

// Safe to call from any thread, any number of times.
void ensure_curl_global_init();

}  // namespace kelo::net
