# The layer libraries of the system's code and the include roots that keep a layer from seeing the
# layers above it.
#
# Layers, bottom to top: platform, core, script, editor, documents, application (README.md, "Layers
# of the code"). Each layer is one static library linked only to the layers below it, and compiles
# against an include root: a folder of the build tree, made at configure time, that holds symbolic
# links to the source folders the layer may include (its own and those below it), so an #include of
# a higher layer fails to compile. Users of the system (the program, tests, benchmarks, fuzz
# targets) include through src/, which mxcore gives them.
#
# A link check per layer (mx_<layer>_link_check, part of every build) links the whole of the layer
# and the layers below it into one program with nothing else, so a call into a higher layer through
# a local prototype is an undefined symbol and fails the build.

set(MX_SRC ${CMAKE_SOURCE_DIR}/src)
set(MX_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer_roots)

# The folders of each layer, as entries of src/: "folder" is the whole folder, "folder/sub" only that
# subfolder, and "folder/-sub" the folder without that subfolder (which belongs to a higher layer).
set(MX_LAYER_platform platform)
set(MX_LAYER_core base geom database attributes/-dialogs settings/-dialogs M/store)
set(MX_LAYER_script script scripthost)
set(MX_LAYER_editor shell/-app dialogs/-settings windows plandraw walls tools edit dimensions attributes/dialogs settings/dialogs)
set(MX_LAYER_docs planfile library M/-store views3d listing render primitives output addons shared dialogs/settings)
set(MX_LAYER_app shell/app)
set(MX_LAYERS platform core script editor docs app)

# The entries a layer's include root holds: its own and those of every layer below, where a folder
# split between layers is whole once both of its parts are in.
function(mx_layer_entries out layer)
  set(entries)
  foreach(l ${MX_LAYERS})
    list(APPEND entries ${MX_LAYER_${l}})
    if(l STREQUAL layer)
      break()
    endif()
  endforeach()
  set(result)
  foreach(e ${entries})
    if(e MATCHES "^([^/]+)/-(.+)$")
      set(parent ${CMAKE_MATCH_1})
      if("${parent}/${CMAKE_MATCH_2}" IN_LIST entries)
        list(APPEND result ${parent})
        continue()
      endif()
    elseif(e MATCHES "^([^/]+)/([^-].*)$")
      if("${CMAKE_MATCH_1}/-${CMAKE_MATCH_2}" IN_LIST entries)
        continue()
      endif()
    endif()
    list(APPEND result ${e})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Makes the include root of a layer from its entries.
function(mx_make_root layer)
  set(root ${MX_LAYER_ROOTS}/${layer})
  mx_layer_entries(entries ${layer})
  foreach(e ${entries})
    if(e MATCHES "^([^/]+)/-(.+)$")
      set(parent ${CMAKE_MATCH_1})
      set(skip ${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
      file(GLOB found RELATIVE ${MX_SRC} ${MX_SRC}/${parent}/*)
      list(REMOVE_ITEM found ${skip})
      foreach(f ${found})
        file(MAKE_DIRECTORY ${root}/${parent})
        file(CREATE_LINK ${MX_SRC}/${f} ${root}/${f} SYMBOLIC)
      endforeach()
    else()
      get_filename_component(parent ${root}/${e} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${MX_SRC}/${e} ${root}/${e} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# The sources of a layer's own entries.
function(mx_layer_sources out layer)
  set(result)
  foreach(e ${MX_LAYER_${layer}})
    if(e MATCHES "^([^/]+)/-(.+)$")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${MX_SRC}/${CMAKE_MATCH_1}/*.cpp)
      list(FILTER found EXCLUDE REGEX "^${MX_SRC}/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}/")
    else()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${MX_SRC}/${e}/*.cpp)
    endif()
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${MX_LAYER_ROOTS})
set(below)
foreach(layer ${MX_LAYERS})
  mx_make_root(${layer})
  mx_layer_sources(sources ${layer})
  add_library(mx_${layer} STATIC ${sources})
  target_include_directories(mx_${layer} PRIVATE ${MX_LAYER_ROOTS}/${layer})
  target_compile_options(mx_${layer} PRIVATE ${MX_LIB_OPTIONS})
  if(below)
    list(GET below -1 next)
    target_link_libraries(mx_${layer} PUBLIC mx_${next})
  else()
    target_link_libraries(mx_${layer} PUBLIC mx_platform_deps)
  endif()

  # The link check of the layer: its objects and those below, and an empty main().
  if(NOT layer STREQUAL "app")
    set(archives $<TARGET_FILE:mx_${layer}>)
    foreach(b ${below})
      list(PREPEND archives $<TARGET_FILE:mx_${b}>)
    endforeach()
    list(REVERSE archives)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${layer}_link_check.cpp
         CONTENT "// Links the whole ${layer} layer and the layers below it with nothing above them.\nint main() { return 0; }\n")
    add_executable(mx_${layer}_link_check ${CMAKE_BINARY_DIR}/${layer}_link_check.cpp)
    set(deps mx_${layer})
    foreach(b ${below})
      list(APPEND deps mx_${b})
    endforeach()
    add_dependencies(mx_${layer}_link_check ${deps})
    set_target_properties(mx_${layer}_link_check PROPERTIES LINK_DEPENDS "${archives}")
    target_link_options(mx_${layer}_link_check PRIVATE "LINKER:--whole-archive" ${archives}
                        "LINKER:--no-whole-archive")
    target_link_libraries(mx_${layer}_link_check PRIVATE mx_platform_deps)
  endif()
  list(APPEND below ${layer})
endforeach()
