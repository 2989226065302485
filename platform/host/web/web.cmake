# The build for the browser (emcmake cmake -DSKELVANE_HOST_TOOLS=<native build>): the same
# program and platform in WebAssembly, with the web host in place of SDL, and a static site in
# site/. The resource compiler and the glyph table come from tools of the native build, which
# run here; FreeType, fontconfig and libpng are not needed in the browser.
if(NOT SKELVANE_HOST_TOOLS)
  message(FATAL_ERROR "the web build runs tools of a native build: pass -DSKELVANE_HOST_TOOLS=<its folder>")
endif()

set(WEB_DIR ${CMAKE_SOURCE_DIR}/platform/host/web)
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(WARNINGS -Wall -Wextra -Werror)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated ${SITE_DIR})

set(GLYPHS_CPP ${CMAKE_BINARY_DIR}/generated/glyph_table.cpp)
add_custom_command(OUTPUT ${GLYPHS_CPP}
  COMMAND ${SKELVANE_HOST_TOOLS}/skelvane-glyphs ${GLYPHS_CPP}
  DEPENDS ${SKELVANE_HOST_TOOLS}/skelvane-glyphs
  COMMENT "Rendering the glyph table")

# Every browser that runs WebAssembly SIMD also runs its bulk memory operations: memcpy and
# memset become memory.copy and memory.fill instead of a loop in the module or a call out
# to JavaScript for each block.
add_compile_options(-msimd128 -mbulk-memory)
add_link_options(-msimd128 -mbulk-memory)

file(GLOB PX_SOURCES CONFIGURE_DEPENDS platform/pixels/*.cpp)
add_library(w32px STATIC ${PX_SOURCES})
target_include_directories(w32px PUBLIC platform)
target_compile_options(w32px PRIVATE ${WARNINGS})
# The kernels' SIMD128 set through Highway's headers alone, chosen at compile time: there is no
# processor to ask. A folder holding only Highway keeps the host's other headers away.
if(EXISTS /usr/include/hwy/highway.h)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/highway)
  file(CREATE_LINK /usr/include/hwy ${CMAKE_BINARY_DIR}/highway/hwy SYMBOLIC)
  target_include_directories(w32px SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/highway)
  target_compile_definitions(w32px PRIVATE HWY_COMPILE_ONLY_STATIC=1)
endif()

file(GLOB W32_SOURCES CONFIGURE_DEPENDS
  platform/user32/*.cpp platform/gdi32/*.cpp platform/ddraw/*.cpp
  platform/runtime/*.cpp platform/host/*.cpp platform/host/headless/*.cpp platform/host/web/*.cpp)
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/runtime/main\\.cpp$")
# The browser's glyph source is the table alone; PNGs are written without libpng.
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/gdi32/glyphs_(freetype|native)\\.cpp$")
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/host/png_writer\\.cpp$")
# No window host here: the page is the only screen.
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/host/window_module\\.cpp$")
# As in the native build, the platform's include folders stay private: a program sees the
# API's headers alone.
add_library(w32_platform STATIC ${W32_SOURCES} ${GLYPHS_CPP})
target_include_directories(w32_platform PRIVATE platform/include platform)
target_compile_options(w32_platform PRIVATE ${WARNINGS})
target_compile_definitions(w32_platform PRIVATE W32_HAVE_WEB=1)
target_link_libraries(w32_platform PRIVATE w32px)
add_library(w32_entry STATIC platform/runtime/main.cpp)
target_include_directories(w32_entry PRIVATE platform/include platform)
target_compile_options(w32_entry PRIVATE ${WARNINGS})

# Asyncify lets the program's blocking loops wait inside the browser's event loop (page.js
# says why not a worker); main's exit code reaches the page through Module.onExit. Static
# data starts above 64 KiB: the API tells a string from a resource number or an atom by its
# value, and no real pointer may look like one. w32_add_program and build/w32cc link every
# program with these.
# Asyncify rewrites every function that may be on the stack when a wait suspends it, and each
# indirect call counts as one that may: the kernels' tables, std::function, virtual calls.
# asyncify_pure.txt names code that never waits (the pixel kernels, the surfaces' pixel
# bookkeeping, tracing, the C and C++ runtimes' internals), which is left as compiled: the
# rewriting makes the frame's code a third slower. A name there that no longer exists is only
# warned about; one that comes to wait breaks the page's waits, which the browser test shows
# at once when the site is linked with -sASSERTIONS=1.
set(W32_WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_REMOVE=@${WEB_DIR}/asyncify_pure.txt -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sGLOBAL_BASE=1048576 -sTOTAL_STACK=1048576 -sINVOKE_RUN=0
  "-sEXPORTED_RUNTIME_METHODS=['ENV','FS','callMain']"
  "-sEXPORTED_FUNCTIONS=['_main','_w32_web_vertical_blank','_w32_web_input','_w32_web_screenshot','_w32_web_pending_input']")
set(W32_WEB_DIR ${WEB_DIR})
set(W32_PLATFORM_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/platform/include)
set(W32_RC ${SKELVANE_HOST_TOOLS}/skelvane-rc)

include(${CMAKE_SOURCE_DIR}/cmake/w32_program.cmake)
set(W32_API_DIR ${CMAKE_BINARY_DIR}/w32-api)
w32_api_folder(${W32_API_DIR})

# The demo, built as every other program is; its site is the one `make web` serves.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS app/*.cpp display/*.cpp sprites/*.cpp dialogs/*.cpp)
w32_add_program(skelvane SOURCES ${APP_SOURCES} RESOURCES res/skelvane.rc INCLUDES res app display sprites dialogs
  TITLE Skelvane SITE ${SITE_DIR} FILES assets/dx.bmp assets/tarnovel.bmp)
target_compile_options(skelvane PRIVATE ${WARNINGS} $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)

# What build/w32cc --host=web needs of this build: its compilers, the platform's libraries
# and the options programs are linked with, as shell assignments.
set(W32CC_WEB_LINK_OPTIONS "")
foreach(option ${W32_WEB_LINK_OPTIONS})
  string(REPLACE "'" "'\\''" option "${option}")
  string(APPEND W32CC_WEB_LINK_OPTIONS " '${option}'")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/w32cc-web.sh CONTENT
"# Written by the browser build for build/w32cc --host=web.
cc='${CMAKE_C_COMPILER}'
cxx='${CMAKE_CXX_COMPILER}'
api_headers='${W32_API_DIR}'
platform_headers='${W32_PLATFORM_INCLUDE_DIR}'
platform_libraries=('$<TARGET_FILE:w32_entry>' '$<TARGET_FILE:w32_platform>' '$<TARGET_FILE:w32px>')
web_link_options=(${W32CC_WEB_LINK_OPTIONS})
site_writer='${WEB_DIR}/site.cmake'
")

include(${CMAKE_SOURCE_DIR}/cmake/wasm_tests.cmake)
