# Landscape metric pages of the windowed program.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_landscape ${CMAKE_CURRENT_LIST_DIR}/../test_gui_landscape.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp)
  target_link_libraries(test_gui_landscape PRIVATE vlm_gui_lib)
endif()
