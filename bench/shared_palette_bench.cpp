// The conflict marks of the shared project's sign-in palette: what BuildRequest does once the rows are
// chosen (the request laid out and read back, the active reservations read from the project's list,
// every story row and every layer row tested against them), with every story and layer of the plan
// chosen and reservations of one story and five layers each, no areas. Three plans in one run: 200
// stories, 500 layers and 100 reservations; the same rows against 1,000 reservations; ten times the
// rows (2,000 stories, 5,000 layers) against 100. The counters give the nanoseconds per row and
// reservation of each and the growth of that figure for ten times the reservations and ten times the
// rows: work that grows linearly with rows x reservations keeps both near 1. A run whose rows are not
// marked as the reservations say fails instead of reporting a time.
// (The palette's own lists and window are not made: the figure is that of the tests it runs per row.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"
#include "program_setup.h"
#include "shared/cohortix_records.h"
#include "shared/reserve_conflicts.h"

namespace {

struct PlanSize {
  int32_t stories, layers, reserves;
};

// A reservation record of the owner with the lists, laid out as the palette lays a request out.
tb::Handle MakeRecord(int16_t owner, const std::vector<int32_t>& stories, const std::vector<int32_t>& layers) {
  tb::Handle h = tb::NewHandleClear(RequestRoom(static_cast<int32_t>(stories.size()), static_cast<int32_t>(layers.size()), 0, 0));
  if (h == nullptr) return nullptr;
  ReserveRec head{};
  head.tag = kReserveTag;
  head.owner = owner;
  std::memcpy(*h, &head, sizeof head);
  static const std::vector<Coord> kNoPoints;
  static const std::vector<int32_t> kNone;
  if (!LayOutRequest(h, kNoPoints, stories, layers, kNone, kNone)) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  return h;
}

// The project's reservation list: reservation k (owner k + 2, signed in) holds story k mod stories + 1
// and the five layers from 5 k mod layers + 1 on.
tb::Handle MakeReserveList(const PlanSize& size) {
  std::vector<char> bytes;
  for (int32_t k = 0; k < size.reserves; ++k) {
    std::vector<int32_t> layers;
    for (int32_t j = 0; j < 5; ++j) layers.push_back((5 * k + j) % size.layers + 1);
    tb::Handle rec = MakeRecord(static_cast<int16_t>(k + 2), {k % size.stories + 1}, layers);
    if (rec == nullptr) return nullptr;
    ReserveRec head{};
    std::memcpy(&head, *rec, sizeof head);
    bytes.insert(bytes.end(), *rec, *rec + head.size);
    tb::DisposeHandle(rec);
  }
  tb::Handle list = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (list != nullptr && !bytes.empty()) std::memcpy(*list, bytes.data(), bytes.size());
  return list;
}

// One marking pass as BuildRequest makes it: the rows that collide.
int32_t MarkRows(tb::Handle request, tb::Handle list, const std::vector<int32_t>& stories,
                 const std::vector<int32_t>& layers) {
  static const std::vector<Coord> kNoPoints;
  static const std::vector<int32_t> kNone;
  if (!LayOutRequest(request, kNoPoints, stories, layers, kNone, kNone)) return -1;
  ReserveView req;
  if (!ReadReserveView(*request, tb::GetHandleSize(request), &req)) return -1;
  const std::vector<ReserveView> others = ActiveReserves(list);
  int32_t hits = 0;
  for (int32_t s : stories) hits += StoryConflicts(s, req, others) ? 1 : 0;
  for (int32_t l : layers) hits += LayerConflicts(l, req, others) ? 1 : 0;
  return hits;
}

void BM_RequestConflictsGrowth(benchmark::State& state) {
  const PlanSize sizes[3] = {{200, 500, 100}, {200, 500, 1000}, {2000, 5000, 100}};
  double perCell[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const PlanSize& size = sizes[k];
      std::vector<int32_t> stories(static_cast<size_t>(size.stories)), layers(static_cast<size_t>(size.layers));
      for (int32_t i = 0; i < size.stories; ++i) stories[static_cast<size_t>(i)] = i + 1;
      for (int32_t i = 0; i < size.layers; ++i) layers[static_cast<size_t>(i)] = i + 1;
      tb::Handle list = MakeReserveList(size);
      tb::Handle request = MakeRecord(-1, {}, {});
      if (list == nullptr || request == nullptr) {
        state.SkipWithError("no memory for the lists");
        return;
      }
      // Every story some reservation holds collides (the request holds all layers), and so does every
      // layer some reservation holds.
      const int32_t heldStories = std::min(size.reserves, size.stories);
      const int32_t heldLayers = std::min(5 * size.reserves, size.layers);
      int32_t hits = 0;
      const double seconds =
          benchsetup::BestSeconds(k == 0 ? 5 : 3, [&] { hits = MarkRows(request, list, stories, layers); });
      tb::DisposeHandle(list);
      tb::DisposeHandle(request);
      if (hits != heldStories + heldLayers) {
        state.SkipWithError("the rows were not marked as the reservations say");
        return;
      }
      perCell[k] = seconds / (static_cast<double>(size.stories + size.layers) * size.reserves) * 1e9;
    }
  }
  state.counters["ns_per_row_reserve"] = perCell[0];
  state.counters["ns_10x_reserves"] = perCell[1];
  state.counters["ns_10x_rows"] = perCell[2];
  state.counters["growth_reserves"] = perCell[0] > 0 ? perCell[1] / perCell[0] : 0;
  state.counters["growth_rows"] = perCell[0] > 0 ? perCell[2] / perCell[0] : 0;
}
BENCHMARK(BM_RequestConflictsGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
