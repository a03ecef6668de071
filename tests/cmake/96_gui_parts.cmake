# The windowed program has every page or fails to build: its view and main
# frame, compiled with nothing but the GUI library's settings, use each
# page and dialog they host.
if(TARGET vlm_gui_lib)
  add_library(gui_parts_probe OBJECT ${CMAKE_CURRENT_LIST_DIR}/../../vlm_gui/view_categorical.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/../../vlm_gui/mainframe.cpp)
  target_link_libraries(gui_parts_probe PRIVATE vlm_gui_lib)
  set(_parts "CVLM_NotebookOptionsCategorical,CVLM_NotebookPatch,CVLM_NotebookClass,"
             "CVLM_NotebookLandscapeCategorical,vlm::CPNL_ResultsCategorical,vlm::CDLG_About,"
             "wxEVT_UPDATE_FROM_MODEL")
  string(JOIN "" _parts ${_parts})
  add_test(NAME GuiBuild.TheShellCannotBeBuiltWithoutAPage
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:gui_parts_probe>,$<COMMA>>"
                   "-DCLASSES=${_parts}" -P ${CMAKE_CURRENT_LIST_DIR}/../support/gui_parts_check.cmake)
endif()
