# w32_api_folder(FOLDER): the API as a program sees it, a folder holding only the API's
# headers (windows.h, ddraw.h and their like), each a link to its original so edits show at
# once, and an interface target w32_api whose include path is that folder. The platform's own
# headers in platform/include/w32 are not in it.
function(w32_api_folder folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/include/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${folder}/${name} SYMBOLIC)
  endforeach()
  add_library(w32_api INTERFACE)
  target_include_directories(w32_api INTERFACE ${folder})
endfunction()

# w32_add_program(NAME SOURCES file... [RESOURCES script.rc] [INCLUDES dir...]
#                 [TITLE text] [SITE folder] [FILES file...])
#
# Builds a program written for Windows against the platform: its sources see the API's
# headers (windows.h, ddraw.h, windowsx.h, mmsystem.h), their own INCLUDES and the standard
# library, nothing else; its resource script is compiled into the program; the platform
# supplies main, which starts the host and calls WinMain.
#
# In the browser build (platform/host/web/web.cmake) the program is a site instead: the
# page (titled TITLE, by default NAME), NAME.js and NAME.wasm in SITE (by default
# sites/NAME of the build), with the FILES the program reads from its current folder, which
# the page fetches before it starts. Natively TITLE, SITE and FILES are not used.
function(w32_add_program name)
  cmake_parse_arguments(PROGRAM "" "TITLE;SITE" "SOURCES;RESOURCES;INCLUDES;FILES" ${ARGN})
  if(NOT PROGRAM_SOURCES)
    message(FATAL_ERROR "w32_add_program(${name}): no SOURCES")
  endif()
  list(LENGTH PROGRAM_RESOURCES scripts)
  if(scripts GREATER 1)
    message(FATAL_ERROR "w32_add_program(${name}): one resource script per program; #include the others from it")
  endif()
  add_executable(${name} ${PROGRAM_SOURCES})
  target_include_directories(${name} PRIVATE ${PROGRAM_INCLUDES})
  target_link_libraries(${name} PRIVATE w32_api w32_entry w32_platform)
  # The platform is C++, whatever the program is written in.
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  if(PROGRAM_RESOURCES)
    w32_add_resources(${name}_resources ${PROGRAM_RESOURCES})
    target_link_libraries(${name} PRIVATE ${name}_resources)
  endif()
  if(EMSCRIPTEN)
    if(NOT PROGRAM_TITLE)
      set(PROGRAM_TITLE ${name})
    endif()
    if(NOT PROGRAM_SITE)
      set(PROGRAM_SITE ${CMAKE_BINARY_DIR}/sites/${name})
    endif()
    set(files "")
    foreach(file ${PROGRAM_FILES})
      get_filename_component(file ${file} ABSOLUTE)
      list(APPEND files ${file})
    endforeach()
    target_link_options(${name} PRIVATE ${W32_WEB_LINK_OPTIONS})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${W32_WEB_DIR}/asyncify_pure.txt)
    set_target_properties(${name} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PROGRAM_SITE})
    # A list inside a custom command's argument would be split at its semicolons.
    string(REPLACE ";" "$<SEMICOLON>" files_argument "${files}")
    add_custom_target(${name}_site ALL
      COMMAND ${CMAKE_COMMAND} -DSITE=${PROGRAM_SITE} -DPROGRAM=${name} "-DTITLE=${PROGRAM_TITLE}"
              "-DFILES=${files_argument}" -P ${W32_WEB_DIR}/site.cmake
      DEPENDS ${name} ${W32_WEB_DIR}/site.cmake ${W32_WEB_DIR}/index.html ${W32_WEB_DIR}/page.js ${files}
      COMMENT "Writing the site of ${name}"
      VERBATIM)
    return()
  endif()
  # The window host module, opened at run time, finds the platform in the program.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  if(TARGET skelvane-sdl)
    add_dependencies(${name} skelvane-sdl)
  endif()
endfunction()

# The compiled form of a resource script as an object library of its own, so tests can link
# a program's resources without the program. Everything in the script's folder counts as
# its input: scripts include headers and name bitmaps beside them.
function(w32_add_resources target script)
  get_filename_component(script ${script} ABSOLUTE)
  get_filename_component(folder ${script} DIRECTORY)
  file(GLOB inputs CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.rc ${folder}/*.bmp)
  set(output ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
  # The browser build runs the native build's compiler (W32_RC).
  if(NOT W32_RC)
    set(W32_RC skelvane-rc)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${W32_RC} ${script} ${output}
    DEPENDS ${W32_RC} ${script} ${inputs}
    COMMENT "Compiling resources of ${script}")
  add_library(${target} OBJECT ${output})
  target_include_directories(${target} PRIVATE ${W32_PLATFORM_INCLUDE_DIR})
endfunction()
