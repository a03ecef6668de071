# The application shell: start-up, main frame, document, view, log and user
# dialogue, run dialog and worker thread, help viewer.
list(APPEND VLM_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../gui_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../helpctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../enginerunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../runresultstorer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../labelwrapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../forms/rundialog_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../rundialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../doc_categorical.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../mainframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../view_categorical.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app.cpp
)
list(APPEND VLM_GUI_MAIN ${CMAKE_CURRENT_LIST_DIR}/../gui_main.cpp)

# The view and the frame host windows built elsewhere in this folder (the
# notebooks, the results page, the small dialogs, the metric-page frame).
# Once every fragment has been read, tell the shell which of them are part
# of the build, so the shell builds whatever exists.
function(_vlm_shell_detect_parts)
  set(_shell_dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(_defs "")
  foreach(_pair "notebooks.cpp;VLM_GUI_HAVE_NOTEBOOKS" "resultspage.cpp;VLM_GUI_HAVE_RESULTSPAGE"
                "dlg_small.cpp;VLM_GUI_HAVE_DIALOGS" "pnl_metricframe.cpp;VLM_GUI_HAVE_METRICFRAME")
    list(GET _pair 0 _file)
    list(GET _pair 1 _def)
    foreach(_src IN LISTS VLM_GUI_SOURCES)
      get_filename_component(_name ${_src} NAME)
      if(_name STREQUAL _file)
        list(APPEND _defs ${_def})
        break()
      endif()
    endforeach()
  endforeach()
  set_source_files_properties(${_shell_dir}/view_categorical.cpp ${_shell_dir}/mainframe.cpp
                              PROPERTIES COMPILE_DEFINITIONS "${_defs}")
endfunction()
cmake_language(DEFER CALL _vlm_shell_detect_parts)
