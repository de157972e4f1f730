# Document window commands: the date-and-time text, the editing, view, print
# and date commands, and the end-to-end run of the real program.
velkor_add_test(tst_datetimetext
  SOURCES tst_datetimetext.cpp ${CMAKE_SOURCE_DIR}/src/document/datetimetext.cpp
  LIBS Qt6::Widgets Qt6::PrintSupport)
target_include_directories(tst_datetimetext PRIVATE ${CMAKE_SOURCE_DIR}/src)
