# The ruler above the text: its arithmetic and the markers of a document
# window, dragged with the mouse.
velkor_add_test(tst_ruler SOURCES tst_ruler.cpp LIBS velkor_document)
