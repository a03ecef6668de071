# The windowed program takes what is typed and what the file gives: value
# dialogs, Save As, the layer list's folders and the layer dialog, at each
# screen size under a window manager; it runs the console program on the
# model it saves.
if(TARGET vlm_gui_lib AND TARGET vlm_cmd)
  vlm_add_test(test_gui_typed SCREEN_TESTS "GuiTyped.*"
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_typed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp)
  target_include_directories(test_gui_typed PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_typed PRIVATE vlm_gui_lib GDAL::GDAL)
  target_compile_definitions(test_gui_typed PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_gui_typed vlm_cmd)
endif()
