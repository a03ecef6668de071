# The application shell: start-up, main frame, document, view, log and user
# dialogue, run dialog and worker thread, help viewer.
list(APPEND VLM_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../gui_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../logtextctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../helpctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../enginerunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../runresultstorer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../labelwrapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../forms/rundialog_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../rundialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../doc_categorical.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../docmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../mainframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../view_categorical.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app.cpp
)
list(APPEND VLM_GUI_MAIN ${CMAKE_CURRENT_LIST_DIR}/../gui_main.cpp)

