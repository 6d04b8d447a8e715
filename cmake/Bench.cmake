# Google Benchmark programs: built with the normal build, never run by the tests.
find_package(benchmark REQUIRED)
file(GLOB MX_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
# The script engine's benchmarks run each case beside the same chunk in Lua, a reference used by the
# benchmark only and never linked into the program.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
# A build that only has to show that the benchmarks build (./test's) links them all into one program,
# bench_all, instead of one program each: every program holds the whole library, so one program per
# benchmark costs gigabytes of disk and minutes of linking. bench/run's own build keeps one program
# per benchmark, so that each can be run alone.
option(MX_BENCH_ONE_PROGRAM "Link every benchmark into the one program bench_all" OFF)
if(MX_BENCH_ONE_PROGRAM)
  add_executable(bench_all ${MX_BENCH_SOURCES})
  target_link_libraries(bench_all PRIVATE mxcore benchmark::benchmark benchmark::benchmark_main PkgConfig::LUA)
  target_compile_options(bench_all PRIVATE ${MX_TEST_OPTIONS})
  # The add-on model benchmark sees the published add-on header.
  target_include_directories(bench_all PRIVATE ${CMAKE_SOURCE_DIR}/sdk)
else()
  foreach(src ${MX_BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE mxcore benchmark::benchmark benchmark::benchmark_main)
    target_compile_options(bench_${name} PRIVATE ${MX_TEST_OPTIONS})
  endforeach()
  target_link_libraries(bench_script_bench PRIVATE PkgConfig::LUA)
  target_include_directories(bench_addon_model_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk)
endif()
# The DXF save benchmark saves through the add-on the program finds in its add-on folder.
if(TARGET bench_dxf_plan_save_bench)
  add_dependencies(bench_dxf_plan_save_bench mx_program_addons)
endif()
if(TARGET bench_all)
  add_dependencies(bench_all mx_program_addons)
endif()
