# Notebooks, results page and grids, small dialogs, select-input-layer dialog.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_shell2 ${CMAKE_CURRENT_LIST_DIR}/../test_gui_shell2.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp)
  target_link_libraries(test_gui_shell2 PRIVATE vlm_gui_lib)
endif()
