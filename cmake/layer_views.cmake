# What each folder's code can include, made from the layer table in
# scripts/check_layers.sh: for every folder a view under the build folder
# holding links to that folder and to the folders it may use (and those they
# may use, as their headers include them), and nothing else. The targets of a
# folder find headers only in its view, so an include that runs up a layer
# fails to build. Tests and fuzz targets also see the simulator (tools) and the
# fuzz helpers (fuzz), as the table allows them.
#
# Sets MIVRA_LAYER_VIEWS, the folder holding the views: <folder> for the
# folder's code, <folder>+tests for its tests and fuzz targets.

set(MIVRA_LAYER_VIEWS ${PROJECT_BINARY_DIR}/layer_views)
set(layer_table ${PROJECT_SOURCE_DIR}/scripts/check_layers.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layer_table})

file(STRINGS ${layer_table} table_lines REGEX "^  \\[[a-z]+\\]=\"[a-z ]*\"")
set(layer_folders "")
foreach(line IN LISTS table_lines)
  string(REGEX MATCH "^  \\[([a-z]+)\\]=\"([a-z ]*)\"" _ "${line}")
  list(APPEND layer_folders ${CMAKE_MATCH_1})
  string(REPLACE " " ";" uses "${CMAKE_MATCH_2}")
  set(layer_uses_${CMAKE_MATCH_1} ${uses})
endforeach()

# The folders `folder` may reach: itself, what it may use, and on down.
function(mivra_layer_closure out)
  set(reached ${ARGN})
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo folder)
    foreach(used IN LISTS layer_uses_${folder})
      if(NOT used IN_LIST reached)
        list(APPEND reached ${used})
        list(APPEND todo ${used})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

function(mivra_make_view name)
  set(view ${MIVRA_LAYER_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
endfunction()

foreach(folder IN LISTS layer_folders)
  mivra_layer_closure(reached ${folder})
  mivra_make_view(${folder} ${reached})
  mivra_layer_closure(reached ${folder} tools fuzz)
  mivra_make_view(${folder}+tests ${reached})
endforeach()
