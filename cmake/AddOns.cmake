# Add-ons built by the project: shared objects compiled against the published add-on header alone
# (sdk/), each with its resource fork (an AppleDouble side file beside it) compiled by rescomp from
# its resource text, and the Finder type that marks an add-on file. They go into <build>/addons.
set(MX_ADDON_OUT ${CMAKE_BINARY_DIR}/addons)
file(MAKE_DIRECTORY ${MX_ADDON_OUT})
function(mx_addon name source resources)
  # Further sources may follow the resources; OUTPUT_DIR names another folder than <build>/addons.
  cmake_parse_arguments(ADDON "" "OUTPUT_DIR" "" ${ARGN})
  if(NOT ADDON_OUTPUT_DIR)
    set(ADDON_OUTPUT_DIR ${MX_ADDON_OUT})
  endif()
  add_library(${name} MODULE ${source} ${ADDON_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ADDON_OUTPUT_DIR}
                        CXX_VISIBILITY_PRESET hidden)
  # The header is the add-on's only view of the program; the add-on carries no sanitizer runtime of
  # its own, as one built apart from the program would not.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/sdk)
  target_compile_options(${name} PRIVATE -fno-sanitize=all -O1)
  add_dependencies(${name} rescomp)
  # The fork is written after each link: an edited resource text rebuilds the add-on so that it is
  # written anew.
  set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${resources})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND rescomp --fork $<TARGET_FILE:${name}> adrp MXAO ${resources}
    COMMENT "Writing the resources of the add-on ${name}"
    VERBATIM)
endfunction()

# The sample add-ons of the tests.
set(MX_SAMPLES ${CMAKE_SOURCE_DIR}/tests/addons/samples)
mx_addon(sample_service ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_service.txt)
target_compile_definitions(sample_service PRIVATE MX_SAMPLE_SERVICE_RUN=1)
mx_addon(sample_place ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_place.txt)
target_compile_definitions(sample_place PRIVATE MX_SAMPLE_SERVICE_RUN=1 MX_SAMPLE_PLACE=1)
mx_addon(sample_channel ${MX_SAMPLES}/sample_channel.cc ${MX_SAMPLES}/sample_channel.txt)
mx_addon(sample_model ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_model.txt)
target_compile_definitions(sample_model PRIVATE MX_SAMPLE_SERVICE_RUN=1 MX_SAMPLE_MODEL=1)
mx_addon(sample_render ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_render.txt)
target_compile_definitions(sample_render PRIVATE MX_SAMPLE_SERVICE_RUN=1 MX_SAMPLE_RENDER=1)
mx_addon(sample_marquee ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_marquee.txt)
target_compile_definitions(sample_marquee PRIVATE MX_SAMPLE_SERVICE_RUN=1 MX_SAMPLE_MARQUEE=1)
# The recording file add-on: every call of the 3D model interface written into the document.
mx_addon(sample_recorder ${MX_SAMPLES}/sample_recorder.cc ${MX_SAMPLES}/sample_recorder.txt)
target_link_libraries(sample_recorder PRIVATE ${CMAKE_DL_LIBS})
# The same registered for animations as well: a fly-through saves pictures along its camera path.
mx_addon(sample_path_recorder ${MX_SAMPLES}/sample_recorder.cc ${MX_SAMPLES}/sample_path_recorder.txt)
target_link_libraries(sample_path_recorder PRIVATE ${CMAKE_DL_LIBS})
# The sample drawing reader: an exchange add-on of its own kind that File > Open reaches.
mx_addon(sample_drawing ${MX_SAMPLES}/sample_drawing.cc ${MX_SAMPLES}/sample_drawing.txt)
# The same code as a drawing converter: its conversion entries reached by its add-on menu command.
mx_addon(sample_convert ${MX_SAMPLES}/sample_drawing.cc ${MX_SAMPLES}/sample_convert.txt)
target_compile_definitions(sample_convert PRIVATE MX_SAMPLE_CONVERT=1)
# A rendering add-on (registration and the engine's calls; the same code).
mx_addon(sample_renderer ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_renderer.txt)
# The recording movie add-on: every movie entry the host calls written beside it.
mx_addon(sample_movie ${MX_SAMPLES}/sample_movie.cc ${MX_SAMPLES}/sample_movie.txt)
target_link_libraries(sample_movie PRIVATE ${CMAKE_DL_LIBS})
mx_addon(sample_movie_direction ${MX_SAMPLES}/sample_movie.cc ${MX_SAMPLES}/sample_movie_direction.txt)
target_link_libraries(sample_movie_direction PRIVATE ${CMAKE_DL_LIBS})
mx_addon(sample_movie_options ${MX_SAMPLES}/sample_movie.cc ${MX_SAMPLES}/sample_movie_options.txt)
target_link_libraries(sample_movie_options PRIVATE ${CMAKE_DL_LIBS})
mx_addon(sample_movie_settings ${MX_SAMPLES}/sample_movie.cc ${MX_SAMPLES}/sample_movie_settings.txt)
target_link_libraries(sample_movie_settings PRIVATE ${CMAKE_DL_LIBS})
# Picture add-ons for 3D > Render: one filling the host's map, one handing back a head of its own, one
# a map of another size, one painting half of the host's map, one painting what it reads of the model.
mx_addon(sample_picture ${MX_SAMPLES}/sample_picture.cc ${MX_SAMPLES}/sample_picture.txt)
mx_addon(sample_picture_forged ${MX_SAMPLES}/sample_picture.cc ${MX_SAMPLES}/sample_picture_forged.txt)
target_compile_definitions(sample_picture_forged PRIVATE MX_SAMPLE_PICTURE_FORGED=1)
mx_addon(sample_picture_wide ${MX_SAMPLES}/sample_picture.cc ${MX_SAMPLES}/sample_picture_wide.txt)
target_compile_definitions(sample_picture_wide PRIVATE MX_SAMPLE_PICTURE_WIDE=1)
mx_addon(sample_picture_half ${MX_SAMPLES}/sample_picture.cc ${MX_SAMPLES}/sample_picture_half.txt)
target_compile_definitions(sample_picture_half PRIVATE MX_SAMPLE_PICTURE_HALF=1)
mx_addon(sample_picture_model ${MX_SAMPLES}/sample_picture.cc ${MX_SAMPLES}/sample_picture_model.txt)
target_compile_definitions(sample_picture_model PRIVATE MX_SAMPLE_PICTURE_MODEL=1)
# A tool add-on: its tool (a library-part kind of its own) joins the toolbox with its bitmaps.
mx_addon(sample_tool ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_tool.txt)
mx_addon(sample_tool_short ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_tool_short.txt)
# A tool add-on of window parts: its tool places them in walls.
mx_addon(sample_tool_window ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_tool_window.txt)
# Refused ones: the same code with a wrong record each.
mx_addon(sample_bad_version ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_bad_version.txt)
mx_addon(sample_no_capability ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_no_capability.txt)
mx_addon(sample_no_items ${MX_SAMPLES}/sample_service.cc ${MX_SAMPLES}/sample_no_items.txt)
add_custom_target(mx_sample_addons ALL DEPENDS sample_service sample_place sample_model sample_render sample_marquee sample_recorder sample_path_recorder sample_drawing sample_convert sample_renderer sample_movie sample_movie_direction sample_movie_options sample_movie_settings sample_picture sample_picture_forged sample_picture_wide sample_picture_half sample_picture_model sample_channel sample_bad_version sample_no_capability sample_no_items sample_tool sample_tool_short sample_tool_window)

# The add-ons that come with the program, in its add-on folder beside its resources (item 4 of the
# folder names, "Add-Ons").
set(MX_PROGRAM_ADDONS ${CMAKE_BINARY_DIR}/resources/Add-Ons)
file(MAKE_DIRECTORY ${MX_PROGRAM_ADDONS})
mx_addon(stl_files ${CMAKE_SOURCE_DIR}/addons/stl/stl_addon.cc ${CMAKE_SOURCE_DIR}/addons/stl/stl_addon.txt
         ${CMAKE_SOURCE_DIR}/addons/stl/stl_mesh.cc OUTPUT_DIR ${MX_PROGRAM_ADDONS})
add_dependencies(murvidax stl_files)
# The DXF add-on, installed in the same folder, where the program finds it at start-up.
add_library(dxf_addon MODULE ${CMAKE_SOURCE_DIR}/addons/dxf/dxf_addon.cc ${CMAKE_SOURCE_DIR}/addons/dxf/dxf_format.cc)
set_target_properties(dxf_addon PROPERTIES PREFIX "" OUTPUT_NAME "DXF" SUFFIX "" LIBRARY_OUTPUT_DIRECTORY ${MX_PROGRAM_ADDONS}
                      CXX_VISIBILITY_PRESET hidden)
target_include_directories(dxf_addon PRIVATE ${CMAKE_SOURCE_DIR}/sdk)
target_compile_options(dxf_addon PRIVATE -fno-sanitize=all -O2)
add_dependencies(dxf_addon rescomp)
add_custom_command(TARGET dxf_addon POST_BUILD
  COMMAND rescomp --fork $<TARGET_FILE:dxf_addon> adrp MXAO ${CMAKE_SOURCE_DIR}/addons/dxf/dxf_addon.txt
  COMMENT "Writing the resources of the DXF add-on"
  VERBATIM)
add_custom_target(mx_program_addons ALL DEPENDS dxf_addon)
if(TARGET murvidax)
  add_dependencies(murvidax mx_program_addons)
endif()
