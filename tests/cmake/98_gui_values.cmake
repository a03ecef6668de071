# The windowed program hands on the values given to it: whole-number
# parameters, values offered back by their dialogs, Export and Import batch
# (run by the console program), and the names on the Input layers page, at
# each screen size.
if(TARGET vlm_gui_lib AND TARGET vlm_cmd)
  vlm_add_test(test_gui_values SCREEN_TESTS "GuiValues.*"
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_gui_values PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_values PRIVATE vlm_gui_lib GDAL::GDAL ${CMAKE_DL_LIBS})
  target_compile_definitions(test_gui_values PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_gui_values vlm_cmd)
endif()
