# The help book and the plain metric reference the build writes beside the
# windowed program: index, search and coverage of the catalogue.
if(TARGET vlm_gui_lib AND TARGET vlm_help)
  vlm_add_test(test_gui_help
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_help.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp)
  target_link_libraries(test_gui_help PRIVATE vlm_gui_lib)
  target_compile_definitions(test_gui_help PRIVATE
    VLM_HELP_BOOK="$<TARGET_FILE_DIR:vlm_gui>/VLM4.htb"
    VLM_METRIC_REFERENCE="$<TARGET_FILE_DIR:vlm_gui>/metric_reference.md")
  add_dependencies(test_gui_help vlm_help)
  # The layout of the help window once more at each screen size a user meets,
  # each run on an X server of that size of its own.
  foreach(_screen 1280x800 1024x768)
    gtest_discover_tests(test_gui_help TEST_FILTER "HelpLayout.*" TEST_SUFFIX "@${_screen}"
                         DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display ENVIRONMENT "VLM_TEST_SCREEN=${_screen}")
  endforeach()
endif()
