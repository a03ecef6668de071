# Patch and class metric pages and the frame all metric pages share.
list(APPEND VLM_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_metricframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_metricframe_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pnl_metricframe_table.cpp
)
foreach(_page patchareaedge patchshape patchcorearea patchcontrast patchaggregation
              classareaedge classshape classcorearea classcontrast classaggregation)
  list(APPEND VLM_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../forms/pnl_${_page}_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../pnl_${_page}.cpp)
endforeach()
