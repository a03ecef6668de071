# The example writer's command line: it runs the built make_example (the
# examples folder is added after the tests, so its target is named, not
# looked up).
vlm_add_test(test_make_example ${CMAKE_CURRENT_LIST_DIR}/../test_make_example.cpp)
target_compile_definitions(test_make_example PRIVATE MAKE_EXAMPLE_PATH="$<TARGET_FILE:make_example>")
add_dependencies(test_make_example make_example)
