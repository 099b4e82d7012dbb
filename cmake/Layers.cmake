# Each layer is a library that sees only its own headers and those of the layers it links.
# The headers a target offers are linked into a private include root of that target
# (build/inc/<target>/<folder>/X.h), so `#include "picker/PickFile.h"` resolves only for
# targets that link the picker library: an include that breaks the layering fails to build.

# Links `headers` (paths from the source tree's top) into the include root of `target`.
function(quendrel_expose_headers target)
  get_target_property(kind ${target} TYPE)
  set(scope PUBLIC)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  set(root "${CMAKE_BINARY_DIR}/inc/${target}")
  foreach(header IN LISTS ARGN)
    get_filename_component(folder "${header}" DIRECTORY)
    file(MAKE_DIRECTORY "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${header}" "${root}/${header}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# Every header of `folder` and of the folders below it.
function(quendrel_layer_headers target folder)
  file(GLOB_RECURSE headers RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  quendrel_expose_headers(${target} ${headers})
endfunction()

# quendrel_layer(NAME FOLDER folder SOURCES ... DEPENDS ...)
function(quendrel_layer name)
  cmake_parse_arguments(LAYER "" "FOLDER" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${LAYER_SOURCES})
  quendrel_layer_headers(${name} ${LAYER_FOLDER})
  target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS} PRIVATE ${LAYER_PRIVATE_DEPENDS})
endfunction()
