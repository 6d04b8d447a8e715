// The 3D view as vectors over building-like models (rows of wall boxes on slabs, about 1k, 10k and
// 100k faces, projected in the default view), and the section polygon collection's flush.
// - BM_PictTargetLines: PutView3DToPict into the clipboard's picture recording, whole lines; the run
//   fails unless every line the drawing pass hands out was recorded.
// - BM_PictTargetPieces: the same with the visible stretches of edges (PictPieces3D).
// The items counter is edges: lines per second should stay flat from 1k to 100k faces.
// - BM_FlushSectPolys: walls cut in two pieces stacked on a horizontal seam (so the seam merge has
//   work), 5 segments a piece; 1k and 10k pieces are 5k and 50k segments. Items are segments: the
//   time per segment at 50k should stay within about twice that at 5k (the merges are sorts). The
//   run fails unless every piece came out as a fill.
// Run single-threaded: bench_vect_out_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "base/user_break.h"
#include "planfile/clip_commands.h"
#include "views3d/output/sect_polys.h"
#include "views3d/output/vect_out.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"

#include "wall_box_rows.h"

namespace {

using wall_box_rows::BuildModel;
using wall_box_rows::kImageH;
using wall_box_rows::kImageW;

int64_t gRefCount = 0;
int16_t RefLine(void*, Line*, double, double, double, double) {
  ++gRefCount;
  return 0;
}
int16_t RefPieces(void*, Line*, int16_t* count, double, double, double, double, double*, double*) {
  gRefCount += *count > 0 ? *count : 0;
  return 0;
}

void RunPictTarget(benchmark::State& state, bool pieces) {
  const int64_t edges = BuildModel(state.range(0));
  ClearInterrupted();
  Box box{};
  GetImageModelBox(&box);
  // What the drawing pass hands out (the lines or stretches), for the check.
  gRefCount = 0;
  DrawView3D(&box, false, 0, 0, false, 1, 0, RefLine, RefPieces, nullptr, pieces, false, false, false, false);
  int32_t recorded = 0;
  for (auto _ : state) {
    StartVectPictRecording();
    benchmark::DoNotOptimize(PutView3DToPict(45, 100, &box, pieces));
    recorded = StopVectPictRecording();
  }
  if (recorded == 0 || recorded != gRefCount) state.SkipWithError("not every line of the pass was recorded");
  state.SetItemsProcessed(state.iterations() * edges);
}

void BM_PictTargetLines(benchmark::State& state) { RunPictTarget(state, false); }
BENCHMARK(BM_PictTargetLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PictTargetPieces(benchmark::State& state) { RunPictTarget(state, true); }
BENCHMARK(BM_PictTargetPieces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int64_t gFills = 0;
int16_t CountSectFill(void*, const SectFillOut*) {
  ++gFills;
  return 0;
}
int16_t CountSectLine(void*, Line*, double, double, double, double) { return 0; }

void BM_FlushSectPolys(benchmark::State& state) {
  const int32_t pieces = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FreeSectPolys();
    if (InitSectPolys() != 0) {
      state.SkipWithError("no arrays");
      return;
    }
    // Piece i: wall i / 2, lower (even) or upper (odd) half; walls side by side 0.5 apart.
    for (int32_t i = 0; i < pieces; ++i) {
      const double x0 = (i / 2) * 0.5, x1 = x0 + 0.3, y0 = (i % 2) * 1.5, y1 = y0 + 1.5;
      const Coord pts[6] = {{0, 0}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
      const int32_t ends[2] = {0, 5};
      SectPolyInput in;
      in.pen = 3;
      in.defaultEdgePen = 2;
      in.layer = 1;
      in.elemId = i / 2 + 1;
      in.nContours = 1;
      in.ends = ends;
      in.nPoints = 5;
      in.coords = pts;
      AddSectPoly(in);
    }
    gFills = 0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(FlushSectPolys(1, CountSectFill, CountSectLine, nullptr));
  }
  FreeSectPolys();
  if (gFills != pieces) state.SkipWithError("not every piece came out");
  state.SetItemsProcessed(state.iterations() * pieces * 5);
}
BENCHMARK(BM_FlushSectPolys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
