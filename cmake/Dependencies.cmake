# Third-party libraries, all from Debian's packages (see scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

add_library(kelo_deps INTERFACE)
add_library(kelo::deps ALIAS kelo_deps)
target_link_libraries(kelo_deps INTERFACE
  CURL::libcurl OpenSSL::Crypto nlohmann_json::nlohmann_json ZLIB::ZLIB
  PkgConfig::LIBARCHIVE PkgConfig::BROTLI PkgConfig::GIO PkgConfig::LIBSECRET)
