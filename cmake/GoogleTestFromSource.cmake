# GoogleTest for a cross build. No GoogleTest is installed for the target
# system, but Debian's libgtest-dev ships its sources in /usr/src/googletest;
# they are built here with the target's compiler, and the targets get the
# names find_package(GTest) gives them.
set(KAVINTA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
# Without them the unit tests are left out (tests/CMakeLists.txt says so).
if(NOT EXISTS ${KAVINTA_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KAVINTA_GOOGLETEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# GoogleTest's own code is not held to this project's warnings.
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -Wno-error)
endforeach()
# GoogleTest 1.11 and later name them GTest::gtest and GTest::gtest_main
# themselves; older sources do not.
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
