# GoogleTest is built from Debian's source package so that the same copy
# serves the native build, the sanitizer build and the mingw-w64 cross build.
set(VESPERON_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${VESPERON_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# One test program per folder; under Wine the list is read at test time,
# not at build time, because running the exe needs the emulator.
# The sanitizers make the long countdowns in virtual time (49 days of
# display ticks) some thirty times slower, so they get more time.
if(VESPERON_SANITIZE)
  set(VESPERON_GTEST_TIMEOUT 900)
else()
  set(VESPERON_GTEST_TIMEOUT 120)
endif()
function(vesperon_gtest target)
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
  vesperon_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${VESPERON_GTEST_TIMEOUT} ${ARGN})
endfunction()
