# The windowed program as a first-time user meets it, at each screen size
# under a window manager; it also runs the console program for its banner.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_firstuse SCREEN_TESTS "GuiFirstUse.*"
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_firstuse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp)
  target_include_directories(test_gui_firstuse PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_firstuse PRIVATE vlm_gui_lib GDAL::GDAL)
  target_compile_definitions(test_gui_firstuse PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_gui_firstuse vlm_cmd)
endif()
