# The layer dialog with a map in degrees, at each screen size under a window
# manager: the no-data value typed reaches the refusal's advice, the reading
# window is drawn before the read, and a key pressed during the read does not
# answer the refusal. The program's openings of maps pass through the test
# (its own GDALOpenEx), so it has a program of its own.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_units SCREEN_TESTS "GuiUnits.*"
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_units.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp)
  target_include_directories(test_gui_units PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_units PRIVATE vlm_gui_lib GDAL::GDAL ${CMAKE_DL_LIBS})
endif()
