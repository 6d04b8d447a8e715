# The program's resources: every folder resources/<file>/ holds the text files (one per area:
# strings, alerts, cursors, patterns, data ...) of one resource file, compiled by tools/rescomp into
# <build>/resources/<file>.rsrc beside the executable. resources/national/ holds the national texts:
# it compiles to the national file murvidax.nrsrc. PNG files of a folder are the pictures its texts
# name.
# Every source of tools/rescomp/ goes into the compiler: readable forms of further resource types
# live in modules of their own beside rescomp.cpp.
file(GLOB MX_RESCOMP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/rescomp/*.cpp)
add_executable(rescomp ${MX_RESCOMP_SOURCES})
target_link_libraries(rescomp PRIVATE mxcore)

set(MX_RESOURCE_OUT ${CMAKE_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${MX_RESOURCE_OUT})
file(GLOB MX_RESOURCE_FOLDERS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set(MX_RESOURCE_FILES)
foreach(folder ${MX_RESOURCE_FOLDERS})
  if(NOT IS_DIRECTORY ${folder})
    continue()
  endif()
  get_filename_component(name ${folder} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.txt)
  file(GLOB pictures CONFIGURE_DEPENDS ${folder}/*.png)
  list(SORT sources)
  if(NOT sources)
    continue()
  endif()
  if(name STREQUAL "murvidax")
    # The compass pictures of the parallel projection dialog are drawn by a generator from the
    # preview's house model.
    set(generated ${CMAKE_BINARY_DIR}/generated/projection_pictures.txt)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
    add_custom_command(OUTPUT ${generated}
      COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/projection_pictures.py ${generated}
      DEPENDS ${CMAKE_SOURCE_DIR}/tools/projection_pictures.py
      COMMENT "Drawing the projection dialog's pictures"
      VERBATIM)
    list(APPEND sources ${generated})
    # The built-in vector fonts, converted from the Hershey stroke fonts by the project's tool.
    set(vector_fonts ${CMAKE_BINARY_DIR}/generated/vector_fonts.txt)
    add_custom_command(OUTPUT ${vector_fonts}
      COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/make_vector_fonts.py ${vector_fonts}
      DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_vector_fonts.py
      COMMENT "Converting the built-in vector fonts"
      VERBATIM)
    list(APPEND sources ${vector_fonts})
  endif()
  if(name STREQUAL "national")
    set(out ${MX_RESOURCE_OUT}/murvidax.nrsrc)
  else()
    set(out ${MX_RESOURCE_OUT}/${name}.rsrc)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND rescomp ${out} ${sources}
    DEPENDS rescomp ${sources} ${pictures}
    COMMENT "Compiling resources ${name}.rsrc"
    VERBATIM)
  list(APPEND MX_RESOURCE_FILES ${out})
endforeach()
# The reference plotter driver file, written by its builder into the plotter driver folder of the
# resources.
set(MX_PLOT_DRIVER "${MX_RESOURCE_OUT}/Plotter Drivers/Reference Plotters")
set(MX_DIGITIZER_DRIVER "${MX_RESOURCE_OUT}/Digitizer Drivers/Reference Digitizers")
add_custom_command(OUTPUT ${MX_PLOT_DRIVER} ${MX_DIGITIZER_DRIVER}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${MX_RESOURCE_OUT}/Plotter Drivers"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${MX_RESOURCE_OUT}/Digitizer Drivers"
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/make_plot_drivers.py ${MX_PLOT_DRIVER} ${MX_DIGITIZER_DRIVER}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_plot_drivers.py
  COMMENT "Writing the reference plotter and digitizer driver files"
  VERBATIM)
list(APPEND MX_RESOURCE_FILES ${MX_PLOT_DRIVER} ${MX_DIGITIZER_DRIVER})
# The materials dialog's preview scene, written by the scene maker (with the renderer's own scene
# file writer) beside the resource files.
add_executable(preview_scene_maker ${CMAKE_SOURCE_DIR}/tools/preview_scene/preview_scene_maker.cpp
                                   ${CMAKE_SOURCE_DIR}/src/render/preview_scene.cpp)
target_include_directories(preview_scene_maker PRIVATE ${CMAKE_SOURCE_DIR}/src)
set(MX_PREVIEW_SCENE "${MX_RESOURCE_OUT}/Material Preview")
add_custom_command(OUTPUT ${MX_PREVIEW_SCENE}
  COMMAND preview_scene_maker ${MX_PREVIEW_SCENE}
  DEPENDS preview_scene_maker
  COMMENT "Writing the material preview scene"
  VERBATIM)
list(APPEND MX_RESOURCE_FILES ${MX_PREVIEW_SCENE})
add_custom_target(mx_resources ALL DEPENDS ${MX_RESOURCE_FILES})
add_dependencies(murvidax mx_resources)

# The help file of the dialogs' context help (resources/help/, the program's own text format) goes
# beside the executable under the executable's name with the extension ".hlp", where the program
# looks for it. The end-to-end tests run the program as their test binary: it gets the same file
# under its name.
set(MX_HELP_SOURCE ${CMAKE_SOURCE_DIR}/resources/help/murvidax.hlp)
set(MX_HELP_FILES ${CMAKE_BINARY_DIR}/murvidax.hlp ${CMAKE_BINARY_DIR}/test_program.hlp)
add_custom_command(OUTPUT ${MX_HELP_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy ${MX_HELP_SOURCE} ${CMAKE_BINARY_DIR}/murvidax.hlp
  COMMAND ${CMAKE_COMMAND} -E copy ${MX_HELP_SOURCE} ${CMAKE_BINARY_DIR}/test_program.hlp
  DEPENDS ${MX_HELP_SOURCE}
  COMMENT "Copying the help file"
  VERBATIM)
add_custom_target(mx_help ALL DEPENDS ${MX_HELP_FILES})
add_dependencies(murvidax mx_help)
