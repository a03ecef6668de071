# Model-bound notebooks, results page and grids, small dialogs, select-input-layer dialog.
list(APPEND VLM_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../notebooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resultgrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resultspage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../runlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../forms/resultspage_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../dlg_small.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../forms/dlg_small_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../busyreading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../dlg_selectinputlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../forms/dlg_selectinputlayer_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../continuous.cpp
)
