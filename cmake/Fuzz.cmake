# Fuzz targets of the readers of stored data (fuzz/targets/<target>.cpp).
#
# With MX_FUZZ=ON (the clang build that fuzz/run configures, sanitizer and fuzzer flags given by it)
# every target becomes a libFuzzer program fuzz_<target>. Otherwise, when the tests are built, all
# targets go into one plain program, fuzz_replay, and ctest replays each target's committed corpus
# fuzz/corpus/<target>/ through it, so every test run checks the corpora without clang.
option(MX_FUZZ "Build the libFuzzer targets (clang only)" OFF)

file(GLOB MX_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/targets/*.cpp)
list(SORT MX_FUZZ_TARGETS)
set(MX_FUZZ_SUPPORT ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cpp ${CMAKE_SOURCE_DIR}/fuzz/db_image.cpp
                    ${CMAKE_SOURCE_DIR}/fuzz/old_plan_run.cpp
                    ${CMAKE_SOURCE_DIR}/addons/dxf/dxf_format.cc)
# The resource compiler's modules beside its main file (which the rescomp_text target includes
# without its main).
file(GLOB MX_RESCOMP_MODULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/rescomp/*.cpp)
list(REMOVE_ITEM MX_RESCOMP_MODULES ${CMAKE_SOURCE_DIR}/tools/rescomp/rescomp.cpp)

if(MX_FUZZ)
  foreach(src ${MX_FUZZ_TARGETS})
    get_filename_component(name ${src} NAME_WE)
    add_executable(fuzz_${name} ${src} ${MX_FUZZ_SUPPORT})
    if(name STREQUAL "rescomp_text")
      target_sources(fuzz_${name} PRIVATE ${MX_RESCOMP_MODULES})
    endif()
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/addons)
    target_compile_definitions(fuzz_${name} PRIVATE MX_FUZZ_LIBFUZZER=1 MX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(fuzz_${name} PRIVATE mxcore)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    # Targets that start the script engine read its keyword texts from the program's resources.
    if(TARGET mx_resources)
      add_dependencies(fuzz_${name} mx_resources)
    endif()
  endforeach()
elseif(MX_BUILD_TESTS)
  add_executable(fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp ${MX_FUZZ_SUPPORT} ${MX_FUZZ_TARGETS}
                             ${MX_RESCOMP_MODULES})
  target_include_directories(fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/addons)
  target_compile_definitions(fuzz_replay PRIVATE MX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(fuzz_replay PRIVATE mxcore)
  target_compile_options(fuzz_replay PRIVATE ${MX_TEST_OPTIONS})
  if(TARGET mx_resources)
    add_dependencies(fuzz_replay mx_resources)
  endif()
  foreach(src ${MX_FUZZ_TARGETS})
    get_filename_component(name ${src} NAME_WE)
    add_test(NAME fuzz_${name} COMMAND fuzz_replay ${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    # Readers that start from the program's installed files (the plotter drivers) find them in the
    # compiled resources.
    set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "MX_RESOURCE_DIR=${CMAKE_BINARY_DIR}/resources")
    mx_test_cost(fuzz_${name} fuzz_${name} 1)
  endforeach()
endif()
