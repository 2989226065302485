# The pixel kernels' tests alone, for a cross build. GoogleTest comes from the target's
# package when there is one, else it is built from Debian's sources in /usr/src/googletest.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

file(GLOB_RECURSE PIXEL_TEST_SOURCES CONFIGURE_DEPENDS tests/pixels/*.cpp)
add_executable(test_pixels ${PIXEL_TEST_SOURCES})
target_compile_options(test_pixels PRIVATE ${WARNINGS})
target_include_directories(test_pixels PRIVATE tests)
target_link_libraries(test_pixels PRIVATE w32px GTest::gtest_main)
gtest_discover_tests(test_pixels DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# The emulated processor's vector length decides which of the fixed-length SVE sets run:
# each length once, for the sets of that length (the run above has the emulator's default),
# and the longest SVE allows, whose vectors are wider than any kernel's capped tag.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64" AND CMAKE_CROSSCOMPILING_EMULATOR)
  foreach(bytes 16 32 256)
    add_test(NAME pixels.sve_length_${bytes}
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} -cpu max,sve-default-vector-length=${bytes}
              $<TARGET_FILE:test_pixels> --gtest_brief=1 --gtest_filter=*sve*)
    set_tests_properties(pixels.sve_length_${bytes} PROPERTIES TIMEOUT 600)
  endforeach()
endif()
