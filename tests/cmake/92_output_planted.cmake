# Outputs written into folders others can write, runs of one input at once,
# and the file-size limit, through the built vlm_cmd and make_example; the
# other user of a shared folder is played by a helper that becomes "nobody".
if(TARGET vlm_cmd)
  add_executable(vlm_foreign_user ${CMAKE_CURRENT_LIST_DIR}/../support/foreign_user.cpp)
  vlm_add_test(test_output_planted TIMEOUT 600 ${CMAKE_CURRENT_LIST_DIR}/../test_output_planted.cpp)
  target_include_directories(test_output_planted PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_output_planted PRIVATE vlm_example)
  target_compile_definitions(test_output_planted PRIVATE VLM_CMD_PATH="$<TARGET_FILE:vlm_cmd>"
                             MAKE_EXAMPLE_PATH="$<TARGET_FILE:make_example>"
                             FOREIGN_USER_PATH="$<TARGET_FILE:vlm_foreign_user>")
  add_dependencies(test_output_planted vlm_cmd make_example vlm_foreign_user)
endif()
