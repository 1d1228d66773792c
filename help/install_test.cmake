cmake_minimum_required(VERSION 3.25)
# Installs the build tree into PREFIX and checks what a desktop needs: the
# program and the simulated controller, the help library, the menu entry (valid
# for desktop-file-validate) and the icon in each size.
foreach(var BUILD_DIR PREFIX DATADIR BINDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}):\n${out}\n${err}")
endif()

set(executables "${BINDIR}/mivra" "${BINDIR}/cp290-sim")
set(files
  "${DATADIR}/mivra/mivra.hlp"
  "${DATADIR}/applications/mivra.desktop"
  "${DATADIR}/icons/hicolor/32x32/apps/mivra.png"
  "${DATADIR}/icons/hicolor/64x64/apps/mivra.png"
  "${DATADIR}/icons/hicolor/128x128/apps/mivra.png")
foreach(f IN LISTS executables files)
  if(NOT EXISTS "${PREFIX}/${f}" OR IS_DIRECTORY "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(f IN LISTS executables)
  execute_process(COMMAND test -x "${PREFIX}/${f}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "not executable: ${f}")
  endif()
endforeach()

# The installed help library is the one the build tree runs with.
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
  "${PREFIX}/${DATADIR}/mivra/mivra.hlp" "${BUILD_DIR}/app/mivra.hlp" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed help library differs from the build tree's")
endif()

# The menu entry: valid, and naming the installed program and icon.
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate not found (Debian package desktop-file-utils)")
endif()
execute_process(COMMAND "${VALIDATE}" "${PREFIX}/${DATADIR}/applications/mivra.desktop"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}${err}")
endif()
file(STRINGS "${PREFIX}/${DATADIR}/applications/mivra.desktop" entry)
foreach(line "Exec=mivra" "Icon=mivra" "Name=Mivra" "Terminal=false")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the menu entry lacks ${line}")
  endif()
endforeach()

# Each icon decodes (ImageMagick reads it independently of our writer) to its
# size, with a transparent corner and the lamp's black outline where icon 1 has it.
find_program(IDENTIFY identify)
if(NOT IDENTIFY)
  message(FATAL_ERROR "identify not found (Debian package imagemagick)")
endif()
foreach(size 32 64 128)
  math(EXPR scale "${size} / 32")
  math(EXPR ox "10 * ${scale}")
  math(EXPR oy "2 * ${scale}")
  set(icon "${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/mivra.png")
  execute_process(COMMAND "${IDENTIFY}" -format
    "%m %w %h %[fx:int(255*p{0,0}.a)] %[fx:int(255*p{${ox},${oy}}.r)] %[fx:int(255*p{${ox},${oy}}.a)]"
    "${icon}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "PNG ${size} ${size} 0 0 255")
    message(FATAL_ERROR "icon ${size}: '${out}' ${err}")
  endif()
endforeach()
message(STATUS "installed and checked in ${PREFIX}")
