# The help book and the plain metric reference the build writes beside the
# windowed program: index, search and coverage of the catalogue. The layout of
# the help window runs once more at each screen size a user meets.
if(TARGET vlm_gui_lib AND TARGET vlm_help)
  vlm_add_test(test_gui_help SCREEN_TESTS "HelpLayout.*"
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_help.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp)
  target_link_libraries(test_gui_help PRIVATE vlm_gui_lib)
  target_compile_definitions(test_gui_help PRIVATE
    VLM_HELP_BOOK="$<TARGET_FILE_DIR:vlm_gui>/VLM4.htb"
    VLM_METRIC_REFERENCE="$<TARGET_FILE_DIR:vlm_gui>/metric_reference.md")
  add_dependencies(test_gui_help vlm_help)
endif()
