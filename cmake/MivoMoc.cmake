# moc without the compiler's own include folders. AUTOMOC hands moc every include folder, the compiler's too, and moc
# reads every header a moc'd header includes: the C++ library's cost a second of processor time per header, in every
# fresh tree, where the Qt and project headers alone take a third of that. moc needs macros from those alone; its
# output is the same without the C++ library.
get_target_property(MIVO_QT_MOC Qt5::moc IMPORTED_LOCATION)
set(MIVO_MOC_SKIPPED_INCLUDES)
foreach(folder ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  string(APPEND MIVO_MOC_SKIPPED_INCLUDES "    '-I${folder}') ;;\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.sh.in ${CMAKE_BINARY_DIR}/moc @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set_target_properties(Qt5::moc PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/moc)
