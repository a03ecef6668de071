# Each file picked in the layer dialog starts from a clean record and runs as
# the batch line naming it, or is refused where it is picked, at each screen
# size; the console program runs the model the windowed program saves.
if(TARGET vlm_gui_lib AND TARGET vlm_cmd)
  vlm_add_test(test_gui_layerpick SCREEN_TESTS "GuiLayerPick.*"
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_layerpick.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp)
  target_include_directories(test_gui_layerpick PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_layerpick PRIVATE vlm_gui_lib GDAL::GDAL)
  target_compile_definitions(test_gui_layerpick PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_gui_layerpick vlm_cmd)
endif()
