// The model's material lists as a model file's lists are merged into them, and the pen search by
// colour. MergeMatList (mode 1) of 100 and of 1,000 payloads of 20 materials each, 15 of their names
// shared by every payload and 5 new in each: the time per payload (the items counter counts payloads)
// must stay flat as the list grows. FindNearestPen over 1M colours beside a plain loop over the 99
// pen colours in an array. Run single-threaded: bench_model_materials_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "attributes/attr_store.h"
#include "platform/toolbox/memory.h"

namespace {

using namespace m3d;

// One payload: 15 shared materials, then 5 named for the payload.
std::vector<UmatRec> Payload(int32_t p) {
  std::vector<UmatRec> recs(20);
  for (int32_t i = 0; i < 20; ++i) {
    UmatRec& r = recs[static_cast<size_t>(i)];
    if (i < 15) {
      std::snprintf(r.name, sizeof r.name, "Shared %d", i);
    } else {
      std::snprintf(r.name, sizeof r.name, "Payload %d item %d", p, i);
    }
    r.mtype = 2;
    r.red = static_cast<uint16_t>(1000 * i);
    r.kd = 100;
    r.texCos = 1.0f;
  }
  return recs;
}

void BM_MergeMatListPerPayload(benchmark::State& state) {
  const int32_t payloads = static_cast<int32_t>(state.range(0));
  std::vector<std::vector<UmatRec>> all;
  for (int32_t p = 0; p < payloads; ++p) all.push_back(Payload(p));
  for (auto _ : state) {
    state.PauseTiming();
    ReleaseModelStore();
    if (InitModelStore(nullptr, nullptr, true) != 0) {
      state.SkipWithError("no model store");
      return;
    }
    std::vector<std::vector<UmatRec>> work = all;
    state.ResumeTiming();
    for (auto& recs : work) {
      int16_t map[20];
      int32_t mats = 0, fills = 0, textures = 0;
      MergeMatList(1, &mats, map, 20, recs.data(), 0, &fills, 0, nullptr, &textures, 0, nullptr);
      benchmark::DoNotOptimize(map);
    }
    state.PauseTiming();
    if (GetUMATNum() != 15 + 5 * payloads) state.SkipWithError("the merged list is not as expected");
    state.ResumeTiming();
  }
  ReleaseModelStore();
  state.SetItemsProcessed(state.iterations() * payloads);
}
BENCHMARK(BM_MergeMatListPerPayload)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 99 pens of spread colours in a fresh attribute store.
bool MakePens() {
  DisposeAttrManager();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = tb::NewHandle(0);
    InstallAttrBlock(k, 0, &empty);
  }
  for (int p = 1; p <= 99; ++p) {
    char body[16] = {};
    const float width = 0.25f;
    const uint16_t rgb[3] = {static_cast<uint16_t>(p * 661), static_cast<uint16_t>((p * 7919) % 65536),
                             static_cast<uint16_t>((p * 104729) % 65536)};
    std::memcpy(body, &width, 4);
    std::memcpy(body + 4, rgb, sizeof rgb);
    char name[32];
    std::snprintf(name, sizeof name, "pen %d", p);
    if (AddAttrWith(kAttrPen, name, 0, body, sizeof body, nullptr) != 0) return false;
  }
  return true;
}

uint16_t Colour(uint32_t i, int k) { return static_cast<uint16_t>((i * (2654435761u >> (8 * k))) >> 16); }

void BM_FindNearestPen(benchmark::State& state) {
  if (!MakePens()) {
    state.SkipWithError("no pens");
    return;
  }
  constexpr uint32_t kColours = 1000000;
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < kColours; ++i) {
      const uint16_t c[3] = {Colour(i, 0), Colour(i, 1), Colour(i, 2)};
      sum += FindNearestPen(c);
    }
    benchmark::DoNotOptimize(sum);
  }
  DisposeAttrManager();
  state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(BM_FindNearestPen)->Unit(benchmark::kMillisecond);

// The reference: the same search over the 99 colours held in an array.
void BM_PlainPenLoop(benchmark::State& state) {
  uint16_t pens[99][3];
  for (int p = 1; p <= 99; ++p) {
    pens[p - 1][0] = static_cast<uint16_t>(p * 661);
    pens[p - 1][1] = static_cast<uint16_t>((p * 7919) % 65536);
    pens[p - 1][2] = static_cast<uint16_t>((p * 104729) % 65536);
  }
  constexpr uint32_t kColours = 1000000;
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < kColours; ++i) {
      const int32_t c[3] = {Colour(i, 0), Colour(i, 1), Colour(i, 2)};
      int best = 1, bestDiff = 100000;
      for (int p = 0; p < 99; ++p) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(pens[p][k] - c[k]));
        if (d < bestDiff) bestDiff = d, best = p + 1;
      }
      sum += best;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(BM_PlainPenLoop)->Unit(benchmark::kMillisecond);

}  // namespace
