# Cell-level and continuous-model parameter pages: registered with the
# toolkit, built only by the cell notebook, which nothing in the program makes.
list(APPEND VLM_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_cellkernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_cellconnectedness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_cellneighborhoodsimilarity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_continuousparameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../forms/pnl_parameterscategorical_base.cpp
)
