# The windowed program's Save of a model beside a change not finished.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_modelsave
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_modelsave.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp)
  target_include_directories(test_gui_modelsave PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_modelsave PRIVATE vlm_gui_lib)
endif()
