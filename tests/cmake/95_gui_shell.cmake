# The windowed program's shell: in-process tests under the real application
# object, and a start-up test of the built program.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_shell
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_shell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_gui_shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_shell PRIVATE vlm_gui_lib GDAL::GDAL)
endif()
if(TARGET vlm_gui)
  vlm_add_test(test_gui_shell_program ${CMAKE_CURRENT_LIST_DIR}/../test_gui_shell_program.cpp)
  target_include_directories(test_gui_shell_program PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_compile_definitions(test_gui_shell_program PRIVATE VLM_GUI_EXE="$<TARGET_FILE:vlm_gui>")
  add_dependencies(test_gui_shell_program vlm_gui)
endif()
