# The folders of src/ depend downwards only, and nothing in system and model
# uses a widget: check_layers.sh reads every #include in src/ and what each
# library links (as configured here).
set(layer_links)
file(GLOB layer_dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
foreach(dir ${layer_dirs})
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(folder ${dir} NAME)
  set(library velkor_${folder})
  if(TARGET ${library})
    get_target_property(libs ${library} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    list(JOIN libs "," libs)
  else()
    set(libs "-")
  endif()
  list(APPEND layer_links "${library}=${libs}")
endforeach()

add_test(NAME velkor_check_layers
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_layers.sh ${CMAKE_SOURCE_DIR}/src
          ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS} ${layer_links})
set_tests_properties(velkor_check_layers PROPERTIES LABELS layers TIMEOUT 60)
