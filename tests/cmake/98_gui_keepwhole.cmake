# The windowed program keeps the model whole: refused Import batch and Open,
# values typed for one layer only, a layer's no-data value against its band's.
if(TARGET vlm_gui_lib)
  vlm_add_test(test_gui_keepwhole
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_keepwhole.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp)
  target_include_directories(test_gui_keepwhole PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_keepwhole PRIVATE vlm_gui_lib GDAL::GDAL ${CMAKE_DL_LIBS})
endif()
