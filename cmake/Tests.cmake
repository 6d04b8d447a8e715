# One GoogleTest binary per top-level folder of tests/ (tests/support holds shared fixtures).
#
# The core's own folders (base, geom, database, attributes) test the core alone: their binaries link
# only the core and platform layers, compile against the core's include root, and run with the
# core's own hook defaults, so that a test of the core that needs a higher layer fails to build.
# Tests of core modules that run with the program's layers and hooks around them (the undo replay,
# alerts on the screen, windows) live in tests/core_wired/. Every other binary also gets
# tests/support/program_hooks.cc, the hooks as the program installs them.
find_package(GTest REQUIRED)

set(MX_CORE_TEST_DIRS base geom database attributes)

# The fixtures that need nothing above the core.
set(MX_CORE_TEST_SUPPORT attr_store_reset.cpp core_database_fixture.cpp fresh_home.cpp screen_pixels.cpp
    test_output.cpp)
list(TRANSFORM MX_CORE_TEST_SUPPORT PREPEND ${CMAKE_SOURCE_DIR}/tests/support/)
add_library(mxtestsupport_core STATIC ${MX_CORE_TEST_SUPPORT})
target_include_directories(mxtestsupport_core PUBLIC ${CMAKE_SOURCE_DIR}/tests ${MX_LAYER_ROOTS}/core)
target_link_libraries(mxtestsupport_core PUBLIC mx_core GTest::gtest GTest::gmock)
target_compile_options(mxtestsupport_core PRIVATE ${MX_TEST_OPTIONS})

file(GLOB_RECURSE MX_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
list(REMOVE_ITEM MX_TEST_SUPPORT ${MX_CORE_TEST_SUPPORT})
add_library(mxtestsupport STATIC ${MX_TEST_SUPPORT})
target_include_directories(mxtestsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/sdk)
target_link_libraries(mxtestsupport PUBLIC mxtestsupport_core mxcore GTest::gtest GTest::gmock)

target_compile_options(mxtestsupport PRIVATE ${MX_TEST_OPTIONS})

# GoogleTest and the standard headers most tests include, parsed once into a precompiled header
# that every test binary reuses (they all compile with the same options).
add_library(mx_test_pch OBJECT ${CMAKE_SOURCE_DIR}/tests/support/pch_anchor.cc)
target_link_libraries(mx_test_pch PRIVATE mxtestsupport GTest::gtest_main)
target_compile_options(mx_test_pch PRIVATE ${MX_TEST_OPTIONS})
target_precompile_headers(mx_test_pch PRIVATE
  <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cmath> <cstdint> <cstring> <string> <vector>)

file(GLOB MX_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
# Shards of the test programs that run longest: each shard is a ctest entry of its own that runs
# its part of the binary's tests (the test framework's own sharding), so that the shards run side
# by side and a parallel ctest run is not held up at its end by one long entry.
set(MX_TEST_SHARDS_platform 3)
set(MX_TEST_SHARDS_windows 2)
set(MX_TEST_SHARDS_script 2)
set(MX_TEST_SHARDS_tools 2)
set(MX_TEST_SHARDS_program 8)
set(MX_TEST_SHARDS_desktop 2)
set(MX_TEST_SHARDS_shell 3)
# Binaries whose tests mostly wait (for the program under a virtual X server to start, draw and
# answer keys and clicks; a shard of them keeps a processor busy a quarter of its time): ./test lets
# ctest run them beside as many busy tests as it has processors (the processors' slots of a
# resource file, which every other entry takes one of; without that file ctest ignores them).
set(MX_TEST_WAITING desktop)
# Binaries whose tests run the program, and the programs they start from the binary's folder: each
# of their entries runs a hard link of the binary (a copy where no link can be made) in a folder of
# its own, beside links of those files, and in that folder as its working folder (as the binary
# in the build folder runs there), so that a file one shard leaves beside the program never shows
# in another's dialogs nor is removed under it.
set(MX_TEST_BESIDE_program $<TARGET_FILE:murvidax> ${CMAKE_BINARY_DIR}/test_program.hlp)
set(MX_TEST_BESIDE_shell $<TARGET_FILE:murvidax> $<TARGET_FILE:rescomp>)
# The entries that take longest, with their seconds in a run on a loaded machine: ctest starts the
# longest first (it knows their times only after a run of its own), so that none of them is started
# last to run alone at the end. A sharded binary's time is shared among its shards.
set(MX_TEST_COSTS program 1400 shell 360 clang14_syntax 300 platform 630 windows 330 script 200 tools 200
    desktop 420 scripthost 95 settings 80 fuzz_plan_open 80)
function(mx_test_cost test_name name shards)
  list(FIND MX_TEST_COSTS ${name} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET MX_TEST_COSTS ${at} cost)
    math(EXPR cost "${cost} / ${shards}")
    set_tests_properties(${test_name} PROPERTIES COST ${cost})
  endif()
endfunction()

# The binaries whose entries fill the memory the Memory Manager leaves undefined with a pattern that
# changes from run to run (see below).
set(MX_TEST_FILL_NEW_BYTES database core_wired edit planfile windows)

# Every test binary run by hand gets the environment its ctest entries get wherever that is not set
# (folders of its own in the temporary folder for its settings, cache and run folder).
set(MX_HAND_RUN_ENV ${CMAKE_SOURCE_DIR}/tests/support/hand_run_env.cc)
string(JOIN "," MX_HAND_RUN_FILLED ${MX_TEST_FILL_NEW_BYTES})
set_source_files_properties(${MX_HAND_RUN_ENV} PROPERTIES
  SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
  COMPILE_DEFINITIONS "MX_HAND_RUN_TEST_DATA=\"${CMAKE_SOURCE_DIR}/tests/data\";MX_HAND_RUN_RESOURCES=\"${CMAKE_BINARY_DIR}/resources\";MX_HAND_RUN_OUTPUT=\"${CMAKE_BINARY_DIR}/test-output\";MX_HAND_RUN_FILLED=\",${MX_HAND_RUN_FILLED},\"")

foreach(dir ${MX_TEST_DIRS})
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(name ${dir} NAME)
  if(name STREQUAL "support" OR name STREQUAL "data")
    continue()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    continue()
  endif()
  if(name IN_LIST MX_CORE_TEST_DIRS)
    add_executable(test_${name} ${srcs} ${MX_HAND_RUN_ENV})
    target_link_libraries(test_${name} PRIVATE mxtestsupport_core GTest::gtest_main)
  else()
    add_executable(test_${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/program_hooks.cc ${MX_HAND_RUN_ENV})
    target_link_libraries(test_${name} PRIVATE mxtestsupport GTest::gtest_main)
  endif()
  target_compile_options(test_${name} PRIVATE ${MX_TEST_OPTIONS})
  target_precompile_headers(test_${name} REUSE_FROM mx_test_pch)
  # Tests may open the program's compiled resources (dialogs, texts, templates): they are built
  # first, so that a test program built alone in a fresh folder finds them.
  if(TARGET mx_resources)
    add_dependencies(test_${name} mx_resources)
  endif()
  # Test files compile sixteen to a batch: the test framework's templates and the standard
  # library's string members are instantiated and compiled once per batch, which takes well under
  # half the time of one compile per file (and about a tenth less than batches of eight). Each test
  # file keeps its body in a namespace named after the file, so that files of one batch cannot
  # clash (tools/check_test_namespaces.sh).
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # Each test binary keeps its settings and temporary folders under the build folder, never in the
  # user's own, and starts every run with them empty: preferences or run folders a previous run left
  # would change what the program does at its start (a start warning already seen is not shown again).
  # The longest test programs run as several ctest entries, each a shard of their tests (the test
  # framework's own sharding), so that a parallel ctest run is not held up by one of them.
  set(shards 1)
  if(DEFINED MX_TEST_SHARDS_${name})
    set(shards ${MX_TEST_SHARDS_${name}})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    if(shards EQUAL 1)
      set(test_name ${name})
    else()
      set(test_name ${name}_${shard})
    endif()
    set(home ${CMAKE_BINARY_DIR}/test-home/${test_name})
    set(prepare "rm -rf \"$1\" && mkdir -p \"$1/config\" \"$1/cache\" && mkdir -m 700 \"$1/run\"")
    if(DEFINED MX_TEST_BESIDE_${name})
      add_test(NAME ${test_name}
               COMMAND sh -c "${prepare} && d=\"$1/bin\" && mkdir \"$d\" && exe=\"$d/$(basename \"$2\")\" && shift && for f in \"$@\"; do ln \"$f\" \"$d/\" 2>/dev/null || cp \"$f\" \"$d/\" || exit 1; done && cd \"$d\" && exec \"$exe\" --gtest_brief=1"
                       sh ${home} $<TARGET_FILE:test_${name}> ${MX_TEST_BESIDE_${name}})
    else()
      add_test(NAME ${test_name}
               COMMAND sh -c "${prepare} && exec \"$2\" --gtest_brief=1" sh ${home} $<TARGET_FILE:test_${name}>)
    endif()
    set(env "MX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;MX_RESOURCE_DIR=${CMAKE_BINARY_DIR}/resources;MX_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;MX_SAMPLE_ADDONS=${MX_ADDON_OUT};XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/run")
    if(shards GREATER 1)
      list(APPEND env "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${shard}")
    endif()
    # The stored data and the windows: the Memory Manager fills every byte it leaves undefined with a
    # pattern that changes from run to run (its seed written to the test's output), so that a byte
    # stored or compared before anything wrote it makes the tests fail instead of passing by chance.
    if(name IN_LIST MX_TEST_FILL_NEW_BYTES)
      list(APPEND env "MX_FILL_NEW_BYTES=random")
    endif()
    # The program's tests start the whole program for each case: their shards get the longer limit.
    set(limit 900)
    if(name STREQUAL "program")
      set(limit 1800)
    endif()
    set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${limit})
    mx_test_cost(${test_name} ${name} ${shards})
  endforeach()
endforeach()

# The shell's tests run the program itself, and compile resources with the resource compiler.
if(TARGET test_shell)
  add_dependencies(test_shell murvidax rescomp)
endif()

# The sources with structured bindings compile with clang 14 too (the fuzz build's compiler).
add_test(NAME clang14_syntax
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_clang14.sh ${CMAKE_SOURCE_DIR} /usr/include/freetype2
                 /usr/include/libpng16 /usr/include/SDL2)
set_tests_properties(clang14_syntax PROPERTIES SKIP_RETURN_CODE 77)
mx_test_cost(clang14_syntax clang14_syntax 1)

# Every global symbol of the library is defined by exactly one module.
add_test(NAME library_symbols COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_symbols.sh $<TARGET_FILE:mx_platform>
                                $<TARGET_FILE:mx_core> $<TARGET_FILE:mx_script> $<TARGET_FILE:mx_editor>
                                $<TARGET_FILE:mx_docs> $<TARGET_FILE:mx_app>)

# Every test file keeps its body in a namespace named after the file.
add_test(NAME test_namespaces COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_test_namespaces.sh ${CMAKE_SOURCE_DIR}/tests)

# No source includes a header of a higher layer, or of a later folder of its own layer, unless the
# allowlist names it; and the check itself on a fixture tree.
add_test(NAME layer_includes COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_layers.sh)
add_test(NAME layer_check_fixture COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layers/check_layers_test.sh)

# The attribute tests compile attribute blocks with the resource compiler.
if(TARGET test_attributes)
  add_dependencies(test_attributes rescomp)
endif()
if(TARGET test_attr_dialogs)
  add_dependencies(test_attr_dialogs rescomp)
endif()

# The preferences tests read the program's compiled resources (factory settings texts, dialogs).
if(TARGET test_prefs)
  add_dependencies(test_prefs mx_resources)
endif()

# The settings dialogs' tests open the program's own dialog resources.
if(TARGET test_settings)
  add_dependencies(test_settings mx_resources)
endif()

# The attribute dialogs' tests open the program's own dialog resources.
if(TARGET test_attr_dialogs)
  add_dependencies(test_attr_dialogs mx_resources)
endif()

# The plan file tests read the program's compiled resources (the program's texts and templates).
if(TARGET test_planfile)
  add_dependencies(test_planfile mx_resources)
endif()

# The input tools' tests read the program's compiled resources (the marching-ants patterns).
if(TARGET test_tools)
  add_dependencies(test_tools mx_resources)
endif()

# The plotting tests read the plotter driver files of the compiled resources.
if(TARGET test_output)
  add_dependencies(test_output mx_resources)
endif()

# The desktop tests run the program itself on a virtual X display.
if(TARGET test_desktop)
  add_dependencies(test_desktop murvidax mx_resources)
endif()

# The program's end-to-end tests run the whole program with its compiled resources.
if(TARGET test_program)
  add_dependencies(test_program mx_resources murvidax mx_help)
endif()

# The Split command's geometry oracle: the slab pieces that the test wrote cover the old slab
# (python3-shapely, installed by scripts/setup for the system Python).
set(split_out ${CMAKE_BINARY_DIR}/test-output/split-oracle)
add_test(NAME split_oracle
         COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && MX_TEST_OUTPUT=\"$1\" \"$2\" --gtest_brief=1 --gtest_filter=SplitCommand.SlabCrossedTwiceKeepsThePiecesOnTheSidePointsSide && /usr/bin/python3 \"$3\" \"$1/split_two_arms.txt\""
                 sh ${split_out} $<TARGET_FILE:test_edit> ${CMAKE_SOURCE_DIR}/tests/edit/split_oracle.py)
set_tests_properties(split_oracle PROPERTIES ENVIRONMENT
                     "MX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;MX_RESOURCE_DIR=${CMAKE_BINARY_DIR}/resources")

# The polygon engine's outside oracle: the geometry tests write 2,000 random pairs with our results
# and python3-shapely checks relations and areas.
set(poly_out ${CMAKE_BINARY_DIR}/test-output/poly-oracle)
add_test(NAME poly_oracle
         COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && MX_TEST_OUTPUT=\"$1\" \"$2\" --gtest_brief=1 --gtest_filter=PolyOps.WritesRandomPairsForTheOracle && /usr/bin/python3 \"$3\" \"$1/poly_oracle.txt\""
                 sh ${poly_out} $<TARGET_FILE:test_geom> ${CMAKE_SOURCE_DIR}/tests/oracles/poly_oracle.py)

# The hidden-line passes' outside oracle: the test writes a building's projected polygons with the
# visible pieces and hidden stretches of two methods, and a depth buffer of the oracle's own judges
# them (python3-numpy, which python3-shapely brings).
set(hline_out ${CMAKE_BINARY_DIR}/test-output/hidden-line-oracle)
add_test(NAME hidden_line_oracle
         COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && MX_TEST_OUTPUT=\"$1\" \"$2\" --gtest_brief=1 --gtest_filter=HiddenLine.WritesABuildingForTheOracle && /usr/bin/python3 \"$3\" \"$1/hidden_line_oracle.txt\""
                 sh ${hline_out} $<TARGET_FILE:test_M> ${CMAKE_SOURCE_DIR}/tests/oracles/zbuffer.py)
set_tests_properties(hidden_line_oracle PROPERTIES ENVIRONMENT
                     "MX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;MX_RESOURCE_DIR=${CMAKE_BINARY_DIR}/resources")

# The visible-polygon and merge passes' outside oracle: the test writes a building's projected
# polygons, the painter's-order list and the merged pieces; a depth buffer of the oracle's own judges
# the order and python3-shapely the pieces.
set(painter_out ${CMAKE_BINARY_DIR}/test-output/painter-oracle)
add_test(NAME painter_oracle
         COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && MX_TEST_OUTPUT=\"$1\" \"$2\" --gtest_brief=1 --gtest_filter=VisPgons.WritesABuildingForThePainterOracle && /usr/bin/python3 \"$3\" \"$1/painter_oracle.txt\""
                 sh ${painter_out} $<TARGET_FILE:test_M> ${CMAKE_SOURCE_DIR}/tests/oracles/painter.py)
set_tests_properties(painter_oracle PROPERTIES ENVIRONMENT
                     "MX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;MX_RESOURCE_DIR=${CMAKE_BINARY_DIR}/resources")

# The add-on manager's tests and the program's load the sample add-ons.
foreach(t test_program test_addons test_platform)
  if(TARGET ${t})
    add_dependencies(${t} mx_sample_addons)
  endif()
endforeach()

# The STL add-on's geometry (its triangulation and its file reader) is tested apart from the add-on.
if(TARGET test_addons)
  target_sources(test_addons PRIVATE ${CMAKE_SOURCE_DIR}/addons/stl/stl_mesh.cc)
  target_include_directories(test_addons PRIVATE ${CMAKE_SOURCE_DIR}/addons/stl)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/addons/stl/stl_mesh.cc TARGET_DIRECTORY test_addons
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endif()
# The DXF add-on: its format module is tested in the add-ons' test binary, which also loads the
# installed add-on; the program's tests find it in the program's add-on folder.
set_source_files_properties(${CMAKE_SOURCE_DIR}/addons/dxf/dxf_format.cc PROPERTIES
                            SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
if(TARGET test_addons)
  target_sources(test_addons PRIVATE ${CMAKE_SOURCE_DIR}/addons/dxf/dxf_format.cc)
  target_include_directories(test_addons PRIVATE ${CMAKE_SOURCE_DIR}/addons)
endif()
# Both load the add-ons that come with the program from its add-on folder (the STL add-on as well
# as the DXF one), so both are built first.
foreach(t test_program test_addons)
  if(TARGET ${t})
    add_dependencies(${t} mx_program_addons stl_files)
  endif()
endforeach()
