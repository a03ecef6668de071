# The layout cases are registered at the screen sizes only.
if(TARGET vlm_gui_lib)
  string(JOIN "," _screens ${VLM_TEST_SCREENS})
  add_test(NAME GuiBuild.LayoutCasesRunOnlyAtTheScreenSizes
           COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   "-DPATTERNS=GuiLayout.,GuiFirstUse.,HelpLayout." "-DSCREENS=${_screens}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/../support/gui_screen_registration_check.cmake)
endif()
