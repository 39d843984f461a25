# The site of the web build, build-web/site/: the game (ropebowl.js, its .wasm, and ropebowl.data
# with the content and the font preloaded at the paths the game reads), and the page's own files
# from app/web/ copied beside it (app/web/finish_site.py, where present, writes what is made from
# templates there). Included by app/CMakeLists.txt in the web build.
set(site ${CMAKE_BINARY_DIR}/site)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(page_pre ${CMAKE_SOURCE_DIR}/app/desktop/web/page_pre.js)
if(NOT EXISTS ${font})
  message(FATAL_ERROR "${font} is missing (Debian package fonts-dejavu-core)")
endif()
set_target_properties(ropebowl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(ropebowl PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web
  -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_ropebowl_summary
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  # The renderer keeps to WebGL 2 itself and switches on the one extension it uses (the parallel
  # shader compile) by name: switching on every extension the browser has costs the start a round
  # trip to the GPU process each, some thirty of them.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  "SHELL:--pre-js ${page_pre}"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  # What the page never reads stays out of the package: the scripts that `ropebowl levels` plays
  # to show that a level cannot be won another way (level-NN.not-NAME.json; the page's autoplay
  # plays only the solutions, level-NN.json) and the content's guides for its authors.
  "SHELL:--exclude-file *.not-*.json"
  "SHELL:--exclude-file *.md"
  "SHELL:--preload-file ${font}@${font}")
# The content is packed at link time: a changed file links again.
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET ropebowl APPEND PROPERTY LINK_DEPENDS ${page_pre} ${content_files})

file(GLOB_RECURSE page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_SOURCE_DIR}/app/web -DSITE=${site} -P ${CMAKE_SOURCE_DIR}/cmake/web_page_files.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS ropebowl ${page_files} ${CMAKE_SOURCE_DIR}/cmake/web_page_files.cmake
  COMMENT "The site: the page's files beside the game in ${site}")
add_custom_target(ropebowl_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
