# orvane_module(<name> [DEPS <targets>...])
# Builds the static library orvane_<name> from every .cpp below the calling folder,
# src/<name>/ (no library's folder lies inside another's: scripts/check-module-deps).
# Headers are included by path from src/ ("core/result.h").
# Each module is also listed in the global ORVANE_MODULES ("name|folder|dep,dep"),
# which the top-level list writes out for scripts/check-module-deps.
function(orvane_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()  # a module whose first sources are still being written
  endif()
  add_library(orvane_${name} STATIC ${sources})
  target_include_directories(orvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(orvane_${name} PUBLIC ${ARG_DEPS})
  string(REPLACE ";" "," deps "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY ORVANE_MODULES "${name}|${CMAKE_CURRENT_SOURCE_DIR}|${deps}")
endfunction()

# orvane_write_module_list(<file>): one line per module, "name|folder|dep,dep".
function(orvane_write_module_list file)
  get_property(modules GLOBAL PROPERTY ORVANE_MODULES)
  list(JOIN modules "\n" content)
  file(WRITE ${file} "${content}\n")
endfunction()

# orvane_test_suites(<source> <out>): the test suites a source defines
# (TEST, TEST_F or TEST_P at the start of a line), read when CMake configures.
function(orvane_test_suites source out)
  file(STRINGS ${source} lines REGEX "^TEST(_F|_P)?\\(")
  set(suites "")
  foreach(line ${lines})
    string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
    list(APPEND suites ${suite})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# orvane_suites_filter(<source> <out>): a --gtest_filter of the source's
# suites, for a test that runs one file's tests of a program built from several.
function(orvane_suites_filter source out)
  orvane_test_suites(${source} suites)
  if(NOT suites)
    message(FATAL_ERROR "${source} defines no test suite at the start of a line")
  endif()
  set(patterns "")
  foreach(suite ${suites})
    list(APPEND patterns "${suite}.*" "*/${suite}.*")
  endforeach()
  list(JOIN patterns ":" filter)
  set(${out} ${filter} PARENT_SCOPE)
endfunction()

# orvane_test(<module> [PER_SUITE] [DEPS <targets>...])
# Builds orvane_<module>_tests from tests/<module>/*.cpp and registers it with CTest.
# PER_SUITE registers one CTest test per test suite (<module>.<Suite>, each
# running the one executable with a filter), so a module whose suites start
# displays, servers or the real executable runs them in parallel; the suites
# are read from the sources when CMake configures, and <module>.others runs
# whatever was added since. Sets <module>_ctest_names to the registered names.
# Subfolders hold executables of their own, set up in tests/<module>/tests.cmake.
# Fixtures under tests/fixtures are reached through support/files.h.
function(orvane_test module)
  cmake_parse_arguments(ARG "PER_SUITE" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target orvane_${module}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE orvane_${module} orvane_test_support ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  set(names ${module})
  if(NOT ARG_PER_SUITE)
    add_test(NAME ${module} COMMAND ${target})
  else()
    set(suites "")
    foreach(source ${sources})
      orvane_test_suites(${source} more)
      list(APPEND suites ${more})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    set(names "")
    set(registered "")
    foreach(suite ${suites})
      set(filter "${suite}.*:*/${suite}.*")
      add_test(NAME ${module}.${suite} COMMAND ${target} --gtest_filter=${filter})
      list(APPEND names ${module}.${suite})
      string(APPEND registered ":${filter}")
    endforeach()
    add_test(NAME ${module}.others COMMAND ${target} --gtest_filter=-${registered})
    list(APPEND names ${module}.others)
  endif()
  set_tests_properties(${names} PROPERTIES TIMEOUT 600)
  set(${module}_ctest_names ${names} PARENT_SCOPE)
endfunction()
