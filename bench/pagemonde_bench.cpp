// A Pagemonde drawing of a generated plan of 100,000 elements (lines, fills and texts in turn),
// captured into the temporary files and assembled into the file, against writing the same number of
// bytes raw in the same 64 KiB blocks. The counter "ratio" is the drawing's time over the raw write's
// (the capture streams every record to its temporary file once and copies it into the drawing once).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/pq_capture.h"
#include "addons/pq_drawing.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace {

constexpr int32_t kElements = 100000;

// One element of the plan by its number: a line, a fill of a square or a text.
void CaptureElement(int32_t i) {
  const double x = (i % 300) * 2.0, y = (i / 300) * 2.0;
  switch (i % 3) {
    case 0: {
      Line l{};
      l.head.state = 1;
      l.head.layer = 1;
      l.beg = {x, y};
      l.end = {x + 1.5, y + 0.5};
      l.lineType = 1;
      PutPQBegGroup(kLineType, &l);
      PutPQLine(&l);
      break;
    }
    case 1: {
      const Coord pts[] = {{0, 0}, {x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}};
      const int32_t ends[] = {0, 5};
      PolySubRec desc{};
      desc.pen = 1;
      desc.pen2 = 2;
      desc.fill = 1;
      desc.pointCount = 5;
      desc.contourCount = 1;
      PutPQFill(&desc, 1, pts, ends, nullptr, nullptr, 0.0, 0, nullptr);
      break;
    }
    default: {
      Note n{};
      n.head.state = 1;
      n.head.layer = 1;
      n.pos = {x, y};
      n.size = 2.5f;
      n.width = 8.0f;
      PutPQNote("Room 12", n);
      break;
    }
  }
}

std::string BenchFile() { return emu::GetRunTempFolderPath() + "/bench.mpg"; }

// The drawing into a fresh file; its size in bytes.
int64_t WriteDrawing() {
  const std::string path = BenchFile();
  std::remove(path.c_str());
  int16_t vol = 0;
  int32_t dir = 0;
  tb::HostPathToDirID(emu::GetRunTempFolderPath(), &vol, &dir);
  unsigned char name[] = "\x09" "bench.mpg";
  tb::HCreate(vol, dir, name, 0, 0);
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, name, tb::fsRdWrPerm, &ref) != tb::noErr) return 0;
  OpenPQCapture();
  for (int32_t i = 0; i < kElements; ++i) CaptureElement(i);
  PutPQHeader(0x504C4F54, ref, "bench.mpg");
  WritePQSections(ref);
  PutPQSectHead(kPQSectEnd, 0, ref);
  ClosePQCapture();
  int32_t size = 0;
  tb::GetEOF(ref, &size);
  tb::FSClose(ref);
  return size;
}

// The same number of bytes written raw in 64 KiB blocks.
void WriteRaw(int64_t bytes) {
  const std::string path = BenchFile() + ".raw";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  std::vector<char> block(64 * 1024, 'r');
  for (int64_t left = bytes; left > 0;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    left -= static_cast<int64_t>(n);
  }
  ::close(fd);
  std::remove(path.c_str());
}

void BM_PagemondeDrawing(benchmark::State& state) {
  NewElemTables();
  InitMemoHeap();
  double drawing = 0.0, raw = 0.0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = WriteDrawing();
    const auto t1 = std::chrono::steady_clock::now();
    WriteRaw(bytes);
    const auto t2 = std::chrono::steady_clock::now();
    drawing += std::chrono::duration<double>(t1 - t0).count();
    raw += std::chrono::duration<double>(t2 - t1).count();
  }
  std::remove(BenchFile().c_str());
  DisposeElemTables();
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["ratio"] = raw > 0.0 ? drawing / raw : 0.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_PagemondeDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
