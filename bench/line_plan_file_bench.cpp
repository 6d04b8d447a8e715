// The plan file of lines: the line writes of a 3D view saved as a plan of lines, for 10^4 and 10^5
// lines into a real file (the header, attributes and closing sections included). The time per line
// (the "per line" counter) stays flat from 10^4 to 10^5: the lines are buffered and written a
// section at a time, not flushed per record.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "database/record_layouts.h"
#include "planfile/line_plan_file.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace {

Line OutLine(int32_t i) {
  Line rec;
  std::memset(&rec, 0, sizeof rec);
  const uint8_t pen = static_cast<uint8_t>(1 + i % 20);
  std::memcpy(&rec, &pen, 1);
  rec.head.layer = 1;
  rec.beg = Coord{i * 0.01, 0.0};
  rec.end = Coord{i * 0.01, 1.0 + i % 7};
  rec.lineType = 1;
  return rec;
}

void BM_LinePlanFileWrites(benchmark::State& state) {
  char templ[] = "/tmp/mxlineplanbenchXXXXXX";
  if (mkdtemp(templ) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = templ;
  int16_t vol = 0;
  int32_t dir = 0;
  tb::HostPathToDirID(root, &vol, &dir);
  const unsigned char name[] = "\x08lines.mvm";
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    tb::HDelete(vol, dir, name);
    tb::HCreate(vol, dir, name, tb::FourCC("MVDX"), tb::FourCC("PLMD"));
    int16_t ref = 0;
    if (tb::HOpenDF(vol, dir, name, tb::fsRdWrPerm, &ref) != tb::noErr) {
      state.SkipWithError("the file cannot be opened");
      break;
    }
    BeginLinePlanFile(ref, name);
    for (int32_t i = 0; i < n; ++i) {
      const Line l = OutLine(i);
      WriteLineToPlanFile(&l);
    }
    if (EndLinePlanFile() != 0) state.SkipWithError("the file was not written");
    tb::FSClose(ref);
  }
  state.counters["per line"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  emu::RemoveHostTree(root);
}
BENCHMARK(BM_LinePlanFileWrites)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
