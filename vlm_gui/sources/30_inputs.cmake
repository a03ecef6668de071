# Input-layers and analysis-parameters pages of the options notebook.
list(APPEND VLM_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../forms/pnl_inputlayers_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_inputlayers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../forms/pnl_analysisparams_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_analysisparams.cpp
)
