# orvane_module(<name> [DEPS <targets>...])
# Builds the static library orvane_<name> from every .cpp below the calling folder,
# except in subfolders with a CMakeLists.txt of their own: those are libraries
# of their own (src/platform/linux builds orvane_platform_linux).
# Headers are included by path from src/ ("core/result.h").
function(orvane_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(own_list ${own_lists})
    cmake_path(GET own_list PARENT_PATH own_folder)
    foreach(source ${sources})
      cmake_path(IS_PREFIX own_folder ${source} inside)
      if(inside)
        list(REMOVE_ITEM sources ${source})
      endif()
    endforeach()
  endforeach()
  if(NOT sources)
    return()  # a module whose first sources are still being written
  endif()
  add_library(orvane_${name} STATIC ${sources})
  target_include_directories(orvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(orvane_${name} PUBLIC ${ARG_DEPS})
endfunction()

# orvane_test(<module> [DEPS <targets>...])
# Builds orvane_<module>_tests from tests/<module>/*.cpp and registers it with CTest.
# Subfolders hold executables of their own, set up in tests/<module>/tests.cmake.
# Fixtures under tests/fixtures are reached through support/files.h.
function(orvane_test module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target orvane_${module}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE orvane_${module} orvane_test_support ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>)
  add_test(NAME ${module} COMMAND ${target})
  set_tests_properties(${module} PROPERTIES TIMEOUT 600)
endfunction()
