# The Debian package "mivra", made by CPack's DEB generator from the same
# install rules that `cmake --install` uses, so the package holds exactly what
# an install holds. `bash scripts/package.sh` is the one command that makes it.

# Who answers for the package; a distributor building their own sets theirs.
set(MIVRA_PACKAGE_MAINTAINER "the Mivra developers <maintainers@mivra.org>" CACHE STRING
  "Maintainer field of the Debian package")

# What only a package needs besides the programs' own install: the software
# centre's description, the Debian copyright file and changelog.
set(MIVRA_METAINFO_ID org.mivra.mivra)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mivra.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/packaging/${MIVRA_METAINFO_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${MIVRA_METAINFO_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_LIST_DIR}/changelog
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivra)
set(CPACK_PACKAGE_VENDOR "the Mivra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control program for the X10 CP290 powerline controller")
set(CPACK_PACKAGE_CONTACT "${MIVRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian wants them whatever the umask of whoever builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIVRA_PACKAGE_MAINTAINER}")
# The run-time dependencies are what dpkg-shlibdeps finds the programs load.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt mivra_description)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${mivra_description}")

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_docs.cmake)
include(CPack)

if(MIVRA_BUILD_TESTS)
  # Packs the build tree as it stands (no second build) and checks the package.
  add_test(NAME debian_package COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_package.sh
    ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/packaging/package_test ${PROJECT_VERSION})
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
endif()
