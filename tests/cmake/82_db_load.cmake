# Loading model files through the built vlm_cmd: side files, links and layer rows.
if(TARGET vlm_cmd)
  vlm_add_test(test_modelfile_load ${CMAKE_CURRENT_LIST_DIR}/../test_modelfile_load.cpp)
  target_link_libraries(test_modelfile_load PRIVATE vlm_example)
  target_compile_definitions(test_modelfile_load PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_modelfile_load vlm_cmd)
endif()
