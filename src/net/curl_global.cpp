#include "net/curl_global.h"

#include <curl/curl.h>

namespace kelo::net {
namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

}  // namespace

void ensure_curl_global_init() {
    // A function-local static: initialised once under the compiler's guard, cleaned up at exit.
    static const CurlGlobal global;
    (void)global;
}

}  // namespace kelo::net
