# The benchmark framework's header and the standard headers the benchmarks include, parsed once into
# a precompiled header that every benchmark program reuses (they compile with the same options): a
# benchmark's source spends most of its compile time parsing them.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/bench_pch_anchor.cpp
     CONTENT "// Anchor of the benchmarks' precompiled header: a source with nothing of its own to compile.\n")
add_library(mx_bench_pch OBJECT ${CMAKE_BINARY_DIR}/bench_pch_anchor.cpp)
target_link_libraries(mx_bench_pch PRIVATE mxcore benchmark::benchmark)
target_compile_options(mx_bench_pch PRIVATE ${MX_TEST_OPTIONS})
target_precompile_headers(mx_bench_pch PRIVATE
  <benchmark/benchmark.h> <algorithm> <cmath> <cstdint> <cstring> <string> <vector>)
get_property(mx_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(t ${mx_targets})
  if(t MATCHES "^bench_")
    target_precompile_headers(${t} REUSE_FROM mx_bench_pch)
  endif()
endforeach()
