// Hot paths of the text and byte-order services: converting a large element table read from a file
// of the other byte order, and writing and parsing length texts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/number_parsing.h"
#include "base/value_texts.h"
#include "platform/toolbox/memory.h"

// Swaps one zero-filled block of n records, 296 bytes each, in place on every pass: 20000 records
// make 5,920,000 bytes. Items are records, so the rates of both sizes compare directly.
static void BM_SwapWallTable(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  InitFontScripts();
  tb::Handle h = tb::NewHandleClear(296 * n);
  // Set once outside the timed loop and put back to false after it, so that benchmarks run later
  // in the same process don't inherit it.
  SetOtherByteOrder(true);
  for (auto _ : state) {
    SwapWallRec(h, 0, 296 * n);
    benchmark::DoNotOptimize(**h);
  }
  SetOtherByteOrder(false);
  tb::DisposeHandle(h);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SwapWallTable)->Arg(1000)->Arg(20000);

static void BM_LengthTextRoundTrip(benchmark::State& state) {
  InitNumberTexts();
  UnitPrefs u = GetWorkingUnits();
  u.lengthUnit = static_cast<int16_t>(state.range(0));
  SetWorkingUnits(u);
  char text[kNumTextSize];
  double x = 1.6891, v = 0;
  for (auto _ : state) {
    LengthToStr(false, text, x);
    // Parses the text just written, so a pass times both directions; x stays 1.6891 and only the
    // unit differs between runs.
    StrToValue(text, &v, false, false);
    benchmark::DoNotOptimize(v);
  }
  InitNumberTexts();
}
BENCHMARK(BM_LengthTextRoundTrip)->Arg(1)->Arg(6)->Arg(8);

static void BM_FormatLenStr(benchmark::State& state) {
  char text[kNumTextSize];
  double x = 0;
  for (auto _ : state) {
    FormatLenStr(1, "-", x, 10, 3, true, false, false, true, text);
    benchmark::DoNotOptimize(text[0]);
    // Moves the value on so that passes don't repeat one number: 0 first, about 1.0 after 1000
    // passes.
    x += 0.001;
  }
}
BENCHMARK(BM_FormatLenStr);
