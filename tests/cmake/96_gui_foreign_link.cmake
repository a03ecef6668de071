# The windowed program's model save beside a link another user planted; that
# user is played by the helper of the shared-folder tests.
if(TARGET vlm_gui_lib AND TARGET vlm_foreign_user)
  vlm_add_test(test_gui_foreign_link
    ${CMAKE_CURRENT_LIST_DIR}/../test_gui_foreign_link.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/gui_shell_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../bench/gen_landscape.cpp)
  target_include_directories(test_gui_foreign_link PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(test_gui_foreign_link PRIVATE vlm_gui_lib)
  target_compile_definitions(test_gui_foreign_link PRIVATE FOREIGN_USER_PATH="$<TARGET_FILE:vlm_foreign_user>")
  add_dependencies(test_gui_foreign_link vlm_foreign_user)
endif()
