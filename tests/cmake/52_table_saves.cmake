# The savers of the model's text files, failing: a pipe at the name, a full
# disk. The class layer of the tables comes from the landscape generator.
vlm_add_test(test_table_saves ${CMAKE_CURRENT_LIST_DIR}/../test_table_saves.cpp)
target_link_libraries(test_table_saves PRIVATE vlm_example)
