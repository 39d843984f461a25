# cmake -DPAGE=app/web -DSITE=build-web/site -P web_page_files.cmake: copies the page's files into
# the site (templates, *.in, and scripts, *.py, stay behind), then runs PAGE/finish_site.py SITE
# where it exists, so that it can write what it makes from them.
file(GLOB_RECURSE files RELATIVE ${PAGE} ${PAGE}/*)
foreach(f IN LISTS files)
  if(NOT f MATCHES "\\.(in|py)$")
    get_filename_component(dir ${SITE}/${f} DIRECTORY)
    file(COPY ${PAGE}/${f} DESTINATION ${dir})
  endif()
endforeach()
if(EXISTS ${PAGE}/finish_site.py)
  find_program(PYTHON3 python3 REQUIRED)
  execute_process(COMMAND ${PYTHON3} ${PAGE}/finish_site.py ${SITE} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PAGE}/finish_site.py ${SITE} failed (${rc})")
  endif()
endif()
