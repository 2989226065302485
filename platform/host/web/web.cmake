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

set(RES_CPP ${CMAKE_BINARY_DIR}/generated/resources.cpp)
add_custom_command(OUTPUT ${RES_CPP}
  COMMAND ${SKELVANE_HOST_TOOLS}/skelvane-rc ${CMAKE_SOURCE_DIR}/res/skelvane.rc ${RES_CPP}
  DEPENDS ${SKELVANE_HOST_TOOLS}/skelvane-rc ${CMAKE_SOURCE_DIR}/res/skelvane.rc ${CMAKE_SOURCE_DIR}/res/resource.h
  COMMENT "Compiling resources")
set(GLYPHS_CPP ${CMAKE_BINARY_DIR}/generated/glyph_table.cpp)
add_custom_command(OUTPUT ${GLYPHS_CPP}
  COMMAND ${SKELVANE_HOST_TOOLS}/skelvane-glyphs ${GLYPHS_CPP}
  DEPENDS ${SKELVANE_HOST_TOOLS}/skelvane-glyphs
  COMMENT "Rendering the glyph table")

file(GLOB PX_SOURCES CONFIGURE_DEPENDS platform/pixels/*.cpp)
add_library(w32px STATIC ${PX_SOURCES})
target_include_directories(w32px PUBLIC platform)
target_compile_options(w32px PRIVATE ${WARNINGS})

file(GLOB W32_SOURCES CONFIGURE_DEPENDS
  platform/user32/*.cpp platform/gdi32/*.cpp platform/ddraw/*.cpp
  platform/runtime/*.cpp platform/host/*.cpp platform/host/headless/*.cpp platform/host/web/*.cpp)
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/runtime/main\\.cpp$")
# The browser's glyph source is the table alone; PNGs are written without libpng.
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/gdi32/glyphs_(freetype|native)\\.cpp$")
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/host/png_writer\\.cpp$")
# No window host here: the page is the only screen.
list(FILTER W32_SOURCES EXCLUDE REGEX "platform/host/window_module\\.cpp$")
add_library(w32 STATIC ${W32_SOURCES} ${GLYPHS_CPP})
target_include_directories(w32 PUBLIC platform/include platform)
target_compile_options(w32 PRIVATE ${WARNINGS})
target_compile_definitions(w32 PRIVATE W32_HAVE_WEB=1)
target_link_libraries(w32 PUBLIC w32px)

# The program sees the API's headers alone, as in the native build.
include(${CMAKE_SOURCE_DIR}/cmake/w32_program.cmake)
w32_api_folder(${CMAKE_BINARY_DIR}/w32-api)
file(GLOB APP_SOURCES CONFIGURE_DEPENDS app/*.cpp display/*.cpp sprites/*.cpp dialogs/*.cpp)
add_library(skelvane_app STATIC ${APP_SOURCES})
target_include_directories(skelvane_app PRIVATE res app display sprites dialogs)
target_link_libraries(skelvane_app PRIVATE w32_api)
target_compile_options(skelvane_app PRIVATE ${WARNINGS} -fno-exceptions)

# Asyncify lets the program's blocking loops wait inside the browser's event loop (page.js
# says why not a worker); main's exit code reaches the page through Module.onExit. Static
# data starts above 64 KiB: the API tells a string from a resource number or an atom by its
# value, and no real pointer may look like one.
# The resources register themselves as the program starts, so they are linked with it.
add_executable(skelvane platform/runtime/main.cpp ${RES_CPP})
target_compile_options(skelvane PRIVATE ${WARNINGS})
target_link_libraries(skelvane PRIVATE -Wl,--whole-archive skelvane_app -Wl,--no-whole-archive w32)
target_link_options(skelvane PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sGLOBAL_BASE=1048576 -sTOTAL_STACK=1048576 -sINVOKE_RUN=0
  "-sEXPORTED_RUNTIME_METHODS=['ENV','FS','callMain']"
  "-sEXPORTED_FUNCTIONS=['_main','_w32_web_vertical_blank','_w32_web_input','_w32_web_screenshot','_w32_web_pending_input']"
)
set_target_properties(skelvane PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
)

add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_DIR}/index.html ${WEB_DIR}/page.js
          ${CMAKE_SOURCE_DIR}/assets/dx.bmp ${CMAKE_SOURCE_DIR}/assets/tarnovel.bmp ${SITE_DIR}
  DEPENDS skelvane ${WEB_DIR}/index.html ${WEB_DIR}/page.js
  COMMENT "Writing the site")

