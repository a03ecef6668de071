# The windowed program driven through the display under a window manager:
# typing, Escape, runs, Save As, help, and the clipped-text check of its
# windows.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_faults SCREEN_TESTS "GuiLayout.*"
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_faults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_gui_faults PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_faults PRIVATE vlm_gui_lib GDAL::GDAL)
  # The built program, started as a child process by the start-up test.
  target_compile_definitions(test_gui_faults PRIVATE VLM_GUI_EXE="$<TARGET_FILE:vlm_gui>")
  add_dependencies(test_gui_faults vlm_gui)
  if(TARGET vlm_help)
    # The help book the build writes beside the program.
    target_compile_definitions(test_gui_faults PRIVATE VLM_HELP_BOOK="$<TARGET_FILE_DIR:vlm_gui>/VLM4.htb")
    add_dependencies(test_gui_faults vlm_help)
  endif()
endif()
