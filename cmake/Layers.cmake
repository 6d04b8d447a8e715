# The layer libraries of the system's code and the include roots that keep a layer from seeing the
# layers above it.
#
# An include root is a folder of the build tree, made at configure time, that holds symbolic links to
# the source folders a layer may include: mx_platform sees platform/ only; mx_core sees platform/
# and the core folders (attributes/ without its dialogs/, which belong to the editor). Every layer's
# users include through src/ (mx_upper and mxcore give it), which the layer libraries do not pass
# down. A link check (mx_core_link_check, part of every build) links the
# whole of mx_core and mx_platform into one program with nothing else, so a call from the core into
# a higher layer through a local prototype is an undefined symbol and fails the build.

set(MX_SRC ${CMAKE_SOURCE_DIR}/src)
set(MX_CORE_FOLDERS base geom database attributes settings M/store)
set(MX_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer_roots)

# Links name (a path under src/) into root; a folder that has subfolders of a higher layer gets a
# link for each of its entries but those.
function(mx_root_link root name)
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${MX_SRC}/${name} ${root}/${name} SYMBOLIC)
endfunction()

file(REMOVE_RECURSE ${MX_LAYER_ROOTS})
mx_root_link(${MX_LAYER_ROOTS}/platform platform)
foreach(folder platform base geom database settings M/store)
  mx_root_link(${MX_LAYER_ROOTS}/core ${folder})
endforeach()
# attributes/dialogs is the editor's: every other entry of attributes/ (listed again when one is
# added or removed).
file(GLOB MX_ATTR_ENTRIES CONFIGURE_DEPENDS RELATIVE ${MX_SRC} ${MX_SRC}/attributes/*)
list(REMOVE_ITEM MX_ATTR_ENTRIES attributes/dialogs)
foreach(entry ${MX_ATTR_ENTRIES})
  mx_root_link(${MX_LAYER_ROOTS}/core ${entry})
endforeach()

# Sources by layer.
file(GLOB_RECURSE MX_PLATFORM_SOURCES CONFIGURE_DEPENDS ${MX_SRC}/platform/*.cpp)
set(MX_CORE_SOURCES)
foreach(folder ${MX_CORE_FOLDERS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${MX_SRC}/${folder}/*.cpp)
  list(APPEND MX_CORE_SOURCES ${found})
endforeach()
list(FILTER MX_CORE_SOURCES EXCLUDE REGEX "^${MX_SRC}/attributes/dialogs/")
file(GLOB_RECURSE MX_UPPER_SOURCES CONFIGURE_DEPENDS ${MX_SRC}/*.cpp)
list(REMOVE_ITEM MX_UPPER_SOURCES ${MX_SRC}/main.cpp ${MX_PLATFORM_SOURCES} ${MX_CORE_SOURCES})

add_library(mx_platform STATIC ${MX_PLATFORM_SOURCES})
target_include_directories(mx_platform PRIVATE ${MX_LAYER_ROOTS}/platform)
target_link_libraries(mx_platform PUBLIC mx_platform_deps)
target_compile_options(mx_platform PRIVATE ${MX_LIB_OPTIONS})

add_library(mx_core STATIC ${MX_CORE_SOURCES})
target_include_directories(mx_core PRIVATE ${MX_LAYER_ROOTS}/core)
target_link_libraries(mx_core PUBLIC mx_platform)
target_compile_options(mx_core PRIVATE ${MX_LIB_OPTIONS})

# The layers above the core (script, editor, documents, application), one library until they are
# split in turn.
add_library(mx_upper STATIC ${MX_UPPER_SOURCES})
target_include_directories(mx_upper PUBLIC ${MX_SRC})
target_link_libraries(mx_upper PUBLIC mx_core)
target_compile_options(mx_upper PRIVATE ${MX_LIB_OPTIONS})

# The link check: every object of the core and the platform, and an empty main().
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/core_link_check.cpp
     CONTENT "// Links the whole core and platform with nothing above them.\nint main() { return 0; }\n")
add_executable(mx_core_link_check ${CMAKE_BINARY_DIR}/core_link_check.cpp)
add_dependencies(mx_core_link_check mx_core mx_platform)
set_target_properties(mx_core_link_check PROPERTIES
                      LINK_DEPENDS "$<TARGET_FILE:mx_core>;$<TARGET_FILE:mx_platform>")
target_link_options(mx_core_link_check PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:mx_core>
                    $<TARGET_FILE:mx_platform> "LINKER:--no-whole-archive")
target_link_libraries(mx_core_link_check PRIVATE mx_platform_deps)
