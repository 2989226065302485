# Writes the static site of one program (cmake -P): the page, with the program's title and
# the files its run reads, beside the program's .js and .wasm, which the build puts there.
#
#   cmake -DSITE=folder -DPROGRAM=name -DTITLE=text [-DFILES=path;path...] -P site.cmake
#
# Each file is copied into the site and, when the page starts, fetched into the program's
# current folder under its own name.
foreach(required SITE PROGRAM TITLE)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "site.cmake: ${required} is not set")
  endif()
endforeach()
set(WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

# Text in an attribute or an element of the page.
function(html_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${SITE})
# A name cannot hold a slash, so the page's list of files is their names joined by slashes.
set(names "")
foreach(path ${FILES})
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "site.cmake: ${path}: no such file")
  endif()
  get_filename_component(name "${path}" NAME)
  if(name STREQUAL "index.html" OR name STREQUAL "page.js" OR name STREQUAL "${PROGRAM}.js"
     OR name STREQUAL "${PROGRAM}.wasm")
    message(FATAL_ERROR "site.cmake: ${path}: a file of the site itself has that name")
  endif()
  file(COPY_FILE "${path}" "${SITE}/${name}" ONLY_IF_DIFFERENT)
  list(APPEND names "${name}")
endforeach()
list(JOIN names "/" W32_FILES)

html_text(W32_TITLE "${TITLE}")
html_text(W32_PROGRAM "${PROGRAM}")
html_text(W32_FILES "${W32_FILES}")
configure_file(${WEB_DIR}/index.html ${SITE}/index.html @ONLY)
file(COPY_FILE ${WEB_DIR}/page.js ${SITE}/page.js ONLY_IF_DIFFERENT)
