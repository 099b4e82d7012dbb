# Each layer is a library that sees only its own headers and those of the layers it links.
# The headers of a layer folder are linked into a private include root of that layer
# (build/inc/<layer>/<folder>/X.h), so `#include "picker/PickFile.h"` resolves only for
# targets that link the picker library: an include that breaks the layering fails to build.

function(quendrel_layer_headers target folder)
  get_target_property(kind ${target} TYPE)
  set(scope PUBLIC)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  set(root "${CMAKE_BINARY_DIR}/inc/${target}")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  file(MAKE_DIRECTORY "${root}/${folder}")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    file(CREATE_LINK "${header}" "${root}/${folder}/${name}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# quendrel_layer(NAME FOLDER folder SOURCES ... DEPENDS ...)
function(quendrel_layer name)
  cmake_parse_arguments(LAYER "" "FOLDER" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${LAYER_SOURCES})
  quendrel_layer_headers(${name} ${LAYER_FOLDER})
  target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS} PRIVATE ${LAYER_PRIVATE_DEPENDS})
endfunction()
