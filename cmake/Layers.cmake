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

# Sources of the folders named in cmake/unity_batches.txt compile several to one unit (a unity
# build): the headers they share are read once per batch instead of once per file. A line there
# names a folder of src/, its number of batches and a number mixed into the hash; each source of the
# folder goes to the batch that a hash of the number and its path picks, so a file added or removed
# moves no other file to another batch (the number is one under which the folder's file-local names
# do not clash); a line "-folder/x.cpp" keeps that source out of the batches. The batch files
# include the sources through the layer's include root ("base/x.cpp"), so that they read the same in
# every clone and the compiler cache can share them. Sources of one batch share one unit: the
# file-local names of files of a batch must differ (tools/check_unity_names checks).
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity_batches.txt MX_UNITY_LINES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity_batches.txt)
set(MX_UNITY_DIR ${CMAKE_BINARY_DIR}/unity)

# Replaces the sources of the unity folders in <var> by their batch files (made under the build
# folder, written only when their text changes).
function(mx_unity_batches var layer)
  set(kept)
  set(groups)
  foreach(src ${${var}})
    file(RELATIVE_PATH rel ${MX_SRC} ${src})
    if("-${rel}" IN_LIST MX_UNITY_LINES)
      list(APPEND kept ${src})
      continue()
    endif()
    # The folder's line: that of its first two levels ("M/store") when there is one, else that of
    # its first level.
    string(REGEX MATCH "^[^/]+" folder ${rel})
    string(REGEX MATCH "^[^/]+/[^/]+/" sub ${rel})
    set(count 0)
    set(salt "")
    set(listed "")
    foreach(key ${sub} ${folder})
      string(REGEX REPLACE "/$" "" key ${key})
      foreach(line ${MX_UNITY_LINES})
        if(line MATCHES "^${key}[ \t]+([0-9]+)[ \t]*([0-9]*)[ \t]*([+]?)")
          set(count ${CMAKE_MATCH_1})
          set(salt ${CMAKE_MATCH_2})
          set(listed ${CMAKE_MATCH_3})
          set(folder ${key})
        endif()
      endforeach()
      if(NOT count EQUAL 0)
        break()
      endif()
    endforeach()
    # A folder whose line ends in '+' batches only the sources named on "+folder/x.cpp" lines: one
    # where new sources are still being written compiles each of them alone, as written, until it is
    # named there (after tools/check_unity_names has shown it clean), so a file added meanwhile with
    # its own copy of a batch-mate's file-local name builds all the same.
    if(count EQUAL 0 OR (listed AND NOT "+${rel}" IN_LIST MX_UNITY_LINES))
      list(APPEND kept ${src})
      continue()
    endif()
    string(MD5 hash "${salt}${rel}")
    string(SUBSTRING ${hash} 0 7 hash)
    math(EXPR batch "0x${hash} % ${count}")
    string(REPLACE "/" "_" group ${folder}_${batch})
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(members_${group})
    endif()
    list(APPEND members_${group} ${rel})
  endforeach()
  foreach(group ${groups})
    list(SORT members_${group})
    set(text "// Made by the build: one compile of several sources (cmake/Layers.cmake).\n")
    foreach(rel ${members_${group}})
      string(APPEND text "#include \"${rel}\"\n")
    endforeach()
    set(out ${MX_UNITY_DIR}/${layer}/${group}.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
    # Each source is a main file of its own in the per-file build: a class of a named namespace
    # defined in it may hold a type of its unnamed namespace, which the compiler warns of only when
    # the class lies in an included file, as every source of a batch does.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${out} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    list(APPEND kept ${out})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# Under GCC's address sanitizer the library's memory accesses can be checked by calls into the
# sanitizer's runtime instead of by the check's code written out at each access: the same checks
# with the same reports, in a quarter less compile time of the optimised library (the optimiser and
# the register allocator then work on far smaller functions), but with slower checked code: run at
# the same time, the geometry tests took two thirds more processor time, the script tests half more,
# the 3D model's a fifth more. Off by default, since the tests run far more often than a build
# starts from an empty compiler cache; a build that does (a new machine) may turn it on.
option(MX_LIB_ASAN_CALLS "Check the library's memory accesses by calls into the address sanitizer's runtime (GCC)" OFF)
set(MX_LIB_SANITIZER_OPTIONS)
if(MX_LIB_ASAN_CALLS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND "${CMAKE_CXX_FLAGS} ${MX_LIB_OPTIONS}" MATCHES "-fsanitize=[^ ;]*address")
  list(APPEND MX_LIB_SANITIZER_OPTIONS --param=asan-instrumentation-with-call-threshold=0)
endif()

file(REMOVE_RECURSE ${MX_LAYER_ROOTS})
set(below)
foreach(layer ${MX_LAYERS})
  mx_make_root(${layer})
  mx_layer_sources(sources ${layer})
  mx_unity_batches(sources ${layer})
  add_library(mx_${layer} STATIC ${sources})
  target_include_directories(mx_${layer} PRIVATE ${MX_LAYER_ROOTS}/${layer})
  # The add-on manager builds the records of the published add-on header.
  if(layer STREQUAL "docs")
    target_include_directories(mx_${layer} PRIVATE ${CMAKE_SOURCE_DIR}/sdk)
  endif()
  target_compile_options(mx_${layer} PRIVATE ${MX_LIB_OPTIONS} ${MX_LIB_SANITIZER_OPTIONS})
  # The standard headers that most of the library's sources include, parsed once into a precompiled
  # header that the layers share (they compile with the same options): each unit otherwise spends a
  # second or more reading them (the core layer compiled in 6 % less processor time with it).
  if(layer STREQUAL "platform")
    target_precompile_headers(mx_platform PRIVATE
      <algorithm> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <new> <string> <vector>)
  else()
    target_precompile_headers(mx_${layer} REUSE_FROM mx_platform)
  endif()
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
