# The windowed program under a window manager: edits that closing must ask
# about, and the end line of a run.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_edits
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_edits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_gui_edits PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_edits PRIVATE vlm_gui_lib)
endif()
