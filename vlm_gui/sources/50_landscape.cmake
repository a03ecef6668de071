# Landscape metric pages.
foreach(_page landscapeareaedge landscapeshape landscapecorearea landscapecontrast landscapeaggregation
              landscapediversity)
  list(APPEND VLM_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../forms/pnl_${_page}_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../pnl_${_page}.cpp)
endforeach()
