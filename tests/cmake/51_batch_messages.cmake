# The console program's words on batch files it cannot take.
if(TARGET vlm_cmd)
  vlm_add_test(test_batch_messages ${CMAKE_CURRENT_LIST_DIR}/../test_batch_messages.cpp)
  target_include_directories(test_batch_messages PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_batch_messages PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_batch_messages PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_batch_messages vlm_cmd)
endif()
