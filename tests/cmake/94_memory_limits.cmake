# The console program under limits of the address space, on every engine.
if(TARGET vlm_cmd)
  # Maps of a million patches run on one thread and on eight under each limit:
  # about 2.5 min alone, several times that beside a loaded machine. The limit
  # catches a run that hangs, not a slow one.
  vlm_add_test(test_memory_limits TIMEOUT 1800 ${CMAKE_CURRENT_LIST_DIR}/../test_memory_limits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_memory_limits PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_memory_limits PRIVATE vlm_example GDAL::GDAL)
  target_compile_definitions(test_memory_limits PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>")
  add_dependencies(test_memory_limits vlm_cmd)
endif()
