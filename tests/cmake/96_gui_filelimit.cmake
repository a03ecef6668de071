# The built windowed program under a file-size limit.
if(TARGET vlm_gui)
  vlm_add_test(test_gui_filelimit ${CMAKE_CURRENT_LIST_DIR}/../test_gui_filelimit.cpp)
  target_include_directories(test_gui_filelimit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_compile_definitions(test_gui_filelimit PRIVATE VLM_GUI_EXE="$<TARGET_FILE:vlm_gui>")
  add_dependencies(test_gui_filelimit vlm_gui)
endif()
