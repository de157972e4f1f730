# How the frame looks on the desktop: toolbar glyphs from the icon theme or
# our own, the popup menus' font, the window list's marks.
velkor_add_test(tst_framelook SOURCES tst_framelook.cpp LIBS velkor_app LABEL frame)
# The borders of tables and their cells, against Qt's own layout's drawing.
velkor_add_test(tst_tableborders SOURCES tst_tableborders.cpp LIBS velkor_widgets)
