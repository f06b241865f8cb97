# The back end's layers, bottom to top. Each is its own library `kelo_<layer>` linking only the
# layer below it, and each sees only its own headers and those below: its include folder
# build/layers/<layer> holds a single link to src/<layer>, so an upward include fails to build.
# A layer whose folder is absent is skipped; one without sources is a header-only target.
# scripts/check-layers.sh checks the same order over src/ without building.
set(KELO_LAYERS base net archive runtime platform core service install accounts instances launch app)

# Re-run the configuration when a layer folder appears or goes.
file(GLOB kelo_src_folders CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)

# The version and the hosts are patched in the built program by the self-update test: each
# stays one whole string only while nothing else is compiled with it (a unity batch lets the
# optimiser copy it in pieces into its callers).
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/base/launcher_version.cpp
  ${CMAKE_SOURCE_DIR}/src/net/endpoints.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

set(KELO_BUILT_LAYERS "")
set(below "")
foreach(layer IN LISTS KELO_LAYERS)
  set(folder ${CMAKE_SOURCE_DIR}/src/${layer})
  if(NOT IS_DIRECTORY ${folder})
    continue()
  endif()
  set(include_dir ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${folder} ${include_dir}/${layer} SYMBOLIC)

  file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(target kelo_${layer})
  if(layer_sources)
    add_library(${target} STATIC ${layer_sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${include_dir})
  if(below)
    target_link_libraries(${target} ${scope} ${below})
  else()
    target_include_directories(${target} ${scope} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} ${scope} kelo::deps Threads::Threads)
  endif()
  if(layer_sources)
    if(KELO_FIRST_PCH_LAYER)
      target_precompile_headers(${target} REUSE_FROM ${KELO_FIRST_PCH_LAYER})
    else()
      target_precompile_headers(${target} PRIVATE
        <nlohmann/json.hpp> <string> <vector> <filesystem> <memory> <functional>)
      set(KELO_FIRST_PCH_LAYER ${target})
    endif()
  endif()
  list(APPEND KELO_BUILT_LAYERS ${layer})
  set(below ${target})
endforeach()
