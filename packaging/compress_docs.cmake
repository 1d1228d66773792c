# Run by CPack on the staged files just before it packs them: Debian wants
# manual pages and the changelog compressed with gzip -9n (no name or time in
# the header, so the same sources give the same package). A plain install keeps
# them as they are, which every man reader takes.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB pages "${usr}/share/man/man*/*.[1-9]")
file(GLOB changelog "${usr}/share/doc/mivra/changelog")
foreach(file IN LISTS pages changelog)
  execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()

# The example config of mivra-mqtt belongs in /etc, not under /usr (it is the
# package's conffile).
if(EXISTS "${usr}/etc")
  file(RENAME "${usr}/etc" "${CPACK_TEMPORARY_DIRECTORY}/etc")
endif()
