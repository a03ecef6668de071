# The continuous model's parameter pages and the cell notebook.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_cellpanels ${CMAKE_CURRENT_LIST_DIR}/../test_gui_cellpanels.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp)
  target_link_libraries(test_gui_cellpanels PRIVATE vlm_gui_lib)
endif()
