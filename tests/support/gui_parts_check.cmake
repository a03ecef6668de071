# Run as a test (cmake -P): the windowed program's shell, compiled with no
# settings but the GUI library's own, refers to every page and dialog it
# hosts, so a build that lacks one of their sources fails to link instead of
# leaving the page out.
#   -DNM=<nm> -DOBJECTS=<object files, ','-separated> -DCLASSES=<names, ','-separated>
string(REPLACE "," ";" OBJECTS "${OBJECTS}")
string(REPLACE "," ";" CLASSES "${CLASSES}")
execute_process(COMMAND ${NM} -C ${OBJECTS} OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJECTS}")
endif()
set(_missing "")
foreach(_class IN LISTS CLASSES)
  string(FIND "${_symbols}" "${_class}" _at)
  if(_at EQUAL -1)
    list(APPEND _missing ${_class})
  endif()
endforeach()
if(_missing)
  message(FATAL_ERROR "The shell builds without: ${_missing}")
endif()
message(STATUS "The shell needs every part: ${CLASSES}")
