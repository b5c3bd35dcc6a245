# Two precompiled headers serve every target: one for the code that ships,
# one for the test programs (which compile unoptimised, and add the test
# framework). Parsing the standard library, Asio, fmt and nlohmann again in
# every batch was up to a fifth of a batch's compile; a shared header is parsed once
# per build. g++ refuses a precompiled header when a macro it reads (the
# optimisation level's, _REENTRANT, FMT_SHARED, Asio's settings) differs, so
# every target compiles with what the headers' libraries bring (`-pthread`
# included), whether or not it uses them.
set(orvane_precompiled_headers
    <algorithm> <array> <atomic> <chrono> <cstdint> <deque> <expected> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view> <thread>
    <unordered_map> <variant> <vector>
    <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp> <boost/asio/io_context.hpp> <boost/asio/post.hpp>
    <boost/asio/steady_timer.hpp> <boost/asio/this_coro.hpp> <boost/asio/use_awaitable.hpp>
    <fmt/format.h> <nlohmann/json.hpp>)

add_library(orvane_precompiled_flags INTERFACE)
target_link_libraries(orvane_precompiled_flags INTERFACE orvane_asio fmt::fmt nlohmann_json::nlohmann_json)
target_compile_options(orvane_precompiled_flags INTERFACE -pthread)

# orvane_precompiled_header_donor(<name> [HEADERS <headers>...] [LINKS <targets>...]):
# a target that only compiles the shared header (plus `HEADERS`, with what
# `LINKS` bring), with the flags of the folder it is declared in, for the
# targets of that kind to reuse.
function(orvane_precompiled_header_donor name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
  # Written once: a new file at every configure would recompile the donor.
  set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "")
  endif()
  add_library(${name} OBJECT ${empty})
  target_link_libraries(${name} PRIVATE orvane_precompiled_flags ${ARG_LINKS})
  target_precompile_headers(${name} PRIVATE ${orvane_precompiled_headers} ${ARG_HEADERS})
  set_target_properties(${name} PROPERTIES ORVANE_PRECOMPILED_LINKS "${ARG_LINKS}")
endfunction()

function(orvane_collect_targets folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    orvane_collect_targets(${subfolder} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# orvane_share_precompiled_headers(): after every target is declared, each
# C++ target reuses the donor of its kind: the test programs' (compiled -O0)
# or the shipping code's.
function(orvane_share_precompiled_headers)
  orvane_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR target MATCHES "^orvane_precompiled_")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx)$")
    if(NOT sources)
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if("-O0" IN_LIST options)
      set(donor orvane_precompiled_tests)
    else()
      set(donor orvane_precompiled_code)
    endif()
    target_link_libraries(${target} PRIVATE orvane_precompiled_flags)
    # The macros of the donor's own libraries (the test framework's), without linking them.
    get_target_property(links ${donor} ORVANE_PRECOMPILED_LINKS)
    foreach(link ${links})
      target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${link},INTERFACE_COMPILE_DEFINITIONS>)
      target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${link},INTERFACE_COMPILE_OPTIONS>)
    endforeach()
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endforeach()
endfunction()
