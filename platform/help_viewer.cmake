# The help manager: help instances, the help window and the help library reader,
# added to the window layer's library, and the help manager's test.
target_sources(mivra_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pm_help_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pm_help_viewer.cpp)
# Installed copies look for their help library in the data folder of the install,
# found from the program's own folder first, so that a copy installed under
# another prefix (cmake --install --prefix) finds its own.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_DATADIR BASE_DIRECTORY ${CMAKE_INSTALL_FULL_BINDIR}
  OUTPUT_VARIABLE mivra_datadir_from_bindir)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/pm_help_library.cpp PROPERTIES
  COMPILE_DEFINITIONS "MIVRA_HELP_DATADIR=\"${CMAKE_INSTALL_FULL_DATADIR}/mivra\";MIVRA_HELP_DATADIR_FROM_BINDIR=\"${mivra_datadir_from_bindir}/mivra\"")

if(MIVRA_BUILD_TESTS)
  mivra_add_test(pm_help_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pm_help_test.cpp
    LIBS mivra_platform mivra_resources Qt6::Widgets Qt6::Test)
endif()
