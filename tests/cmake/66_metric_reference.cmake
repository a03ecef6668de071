# The metric reference table behind the help book and metric_reference.md.
vlm_add_test(test_metric_reference ${CMAKE_CURRENT_LIST_DIR}/../test_metric_reference.cpp)
