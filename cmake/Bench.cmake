# Google Benchmark programs: built with the normal build, never run by the tests.
find_package(benchmark REQUIRED)
file(GLOB MX_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${MX_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE mxcore benchmark::benchmark benchmark::benchmark_main)
  target_compile_options(bench_${name} PRIVATE ${MX_TEST_OPTIONS})
endforeach()

# The script engine's benchmarks run each case beside the same chunk in Lua, a reference used by the
# benchmark only and never linked into the program.
if(TARGET bench_script_bench)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
  target_link_libraries(bench_script_bench PRIVATE PkgConfig::LUA)
endif()
