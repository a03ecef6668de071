# The select-input-layer dialog with a map of a wide no-data value, run through vlm_cmd.
if(TARGET vlm_gui_lib AND TARGET vlm_cmd)
  vlm_add_test(test_gui_nodata ${CMAKE_CURRENT_LIST_DIR}/../test_gui_nodata.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp)
  target_link_libraries(test_gui_nodata PRIVATE vlm_gui_lib vlm_example GDAL::GDAL)
  target_compile_definitions(test_gui_nodata PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_gui_nodata vlm_cmd)
endif()
