# Links on the way of a save, through the built make_example and vlm_cmd; the
# other user of a shared folder is played by the helper of the shared-folder
# tests.
if(TARGET vlm_cmd AND TARGET vlm_foreign_user)
  vlm_add_test(test_links_moved ${CMAKE_CURRENT_LIST_DIR}/../test_links_moved.cpp)
  target_include_directories(test_links_moved PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_links_moved PRIVATE vlm_example)
  target_compile_definitions(test_links_moved PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             MAKE_EXAMPLE_PATH="$<TARGET_FILE:make_example>"
                             FOREIGN_USER_PATH="$<TARGET_FILE:vlm_foreign_user>")
  add_dependencies(test_links_moved vlm_cmd make_example vlm_foreign_user)
endif()
