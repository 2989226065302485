# Tests that run the browser build's WebAssembly under node (tests/node/run.sh builds and runs
# them; none is part of the site): the pixel kernels' tests, holding the SIMD128 set against
# the scalar oracles, and the records' layout check on wasm32. GoogleTest is built from
# Debian's sources, as for a cross build.
set(WASM_TEST_LINK_OPTIONS -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB_RECURSE PIXEL_TEST_SOURCES CONFIGURE_DEPENDS tests/pixels/*.cpp)
  add_executable(test_pixels EXCLUDE_FROM_ALL ${PIXEL_TEST_SOURCES})
  target_compile_options(test_pixels PRIVATE ${WARNINGS})
  target_include_directories(test_pixels PRIVATE tests)
  target_link_libraries(test_pixels PRIVATE w32px gtest_main)
  target_link_options(test_pixels PRIVATE ${WASM_TEST_LINK_OPTIONS})
  set_target_properties(test_pixels PROPERTIES SUFFIX ".js")
endif()

add_executable(records32 EXCLUDE_FROM_ALL tests/layout/records32.cxx)
set_source_files_properties(tests/layout/records32.cxx PROPERTIES LANGUAGE CXX)
target_include_directories(records32 PRIVATE platform/include)
target_compile_options(records32 PRIVATE ${WARNINGS})
target_link_options(records32 PRIVATE ${WASM_TEST_LINK_OPTIONS})
set_target_properties(records32 PROPERTIES SUFFIX ".js")
