# Google Benchmark programs: built with the normal build, never run by the tests.
find_package(benchmark REQUIRED)
file(GLOB MX_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${MX_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE mxcore benchmark::benchmark benchmark::benchmark_main)
endforeach()
