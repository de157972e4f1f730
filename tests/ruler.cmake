# The ruler above the text: its arithmetic and the markers of a document
# window, dragged with the mouse.
velkor_add_test(tst_ruler SOURCES tst_ruler.cpp LIBS velkor_document)

# The real program under Xvfb: the left marker dragged with the mouse, the
# document saved, the indent checked in the RTF. Skipped (77) without the X
# tools.
add_test(NAME e2e_ruler_drag
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/ruler_drag.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_ruler_drag PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
