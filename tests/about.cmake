# The about box, the program's icon, and what installing puts on the desktop.
velkor_add_test(tst_about SOURCES tst_about.cpp LIBS velkor_app LABEL frame)

# Installs into a temporary prefix and checks the desktop entry, the icons
# and the AppStream file with the desktop's own validators. Skipped (77)
# when the validators are missing.
add_test(NAME install_desktop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_install.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_desktop PROPERTIES LABELS install TIMEOUT 120 SKIP_RETURN_CODE 77)

# The about box opened from the menu of the real program, read through the
# accessibility tree. The "screenshot-about" target keeps its picture.
add_test(NAME e2e_about
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/about.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_about PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
add_custom_target(screenshot-about
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/about.sh $<TARGET_FILE:velkor-edit>
          ${CMAKE_SOURCE_DIR}/docs/about.png
  DEPENDS velkor-edit
  COMMENT "Taking docs/about.png of the about box"
  USES_TERMINAL)
