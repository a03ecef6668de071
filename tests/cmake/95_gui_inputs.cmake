# Input-layers and analysis-parameters pages.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_inputs ${CMAKE_CURRENT_LIST_DIR}/../test_gui_inputs.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp)
  target_link_libraries(test_gui_inputs PRIVATE vlm_gui_lib)
endif()
