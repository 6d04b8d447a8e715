// FLC animations continued by a later frame: the input is the scratch file (its first four bytes,
// little-endian, give its length) followed by the movie file as the previous call left them, or as
// another program changed them. A refused pair leaves no scratch file; an accepted one is a movie
// whose header gives the file's length, its size and its frames, one more than before.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/win32/dib_types.h"
#include "render/flc_movies.h"

namespace {

constexpr uint8_t kFlcName[] = "\x09movie.flc";
constexpr uint8_t kFlcScratch[] = "\x0b" "FLCTemp.tmp";

// A packed 8-bit bitmap of 8 x 4 with a 16-entry table, its pixels shifted by k.
std::vector<uint8_t> FlcDib(int k) {
  std::vector<uint8_t> d(40 + 64 + 8 * 4, 0);
  const w32::BITMAPINFOHEADER info{40, 8, 4, 1, 8, 0, 0, 0, 0, 16, 0};
  std::memcpy(d.data(), &info, 40);
  for (int i = 0; i < 16; ++i) d[40 + 4 * i + 2] = static_cast<uint8_t>(i * 16);
  for (int i = 0; i < 32; ++i) d[104 + i] = static_cast<uint8_t>((i + k) % 16);
  return d;
}

bool FlcWrite(int16_t vol, int32_t dir, const std::vector<uint8_t>& dib, int16_t frame) {
  return WriteFLCMovie(kFlcName, vol, dir, vol, dir, dib.data(), static_cast<int32_t>(dib.size()), frame, 0, 3);
}

uint32_t FlcLe(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

MX_FUZZ_TARGET(flc_file) {
  if (size < 4) return 0;
  uint32_t scratchSize = 0;
  std::memcpy(&scratchSize, data, 4);
  if (scratchSize > size - 4) return 0;
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  const std::string folder = mxfuzz::ScratchDir();
  mxfuzz::WriteHostFile(folder + "/FLCTemp.tmp", data + 4, scratchSize);
  mxfuzz::WriteHostFile(folder + "/movie.flc", data + 4 + scratchSize, size - 4 - scratchSize);
  const std::string before = mxfuzz::ReadHostFile(folder + "/movie.flc");
  const bool ok = FlcWrite(vol, dir, FlcDib(5), 1);
  const std::string after = mxfuzz::ReadHostFile(folder + "/movie.flc");
  const bool scratchLeft = !mxfuzz::ReadHostFile(folder + "/FLCTemp.tmp").empty();
  if (!ok && scratchLeft) std::abort();
  if (ok) {
    if (after.size() < 128 || FlcLe(after, 0, 4) != after.size() || FlcLe(after, 4, 2) != 0xAF12) std::abort();
    if (FlcLe(after, 6, 2) != FlcLe(before, 6, 2) + 1) std::abort();
  }
  tb::HDelete(vol, dir, kFlcScratch);
  tb::HDelete(vol, dir, kFlcName);
  return 0;
}

MX_FUZZ_SEEDS(flc_file) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  const std::string folder = mxfuzz::ScratchDir();
  // The files after one and after two frames of a run.
  for (int frames = 1; frames <= 2; ++frames) {
    bool ok = true;
    for (int f = 0; f < frames && ok; ++f) ok = FlcWrite(vol, dir, FlcDib(f), static_cast<int16_t>(f));
    if (!ok) continue;
    const std::string scratch = mxfuzz::ReadHostFile(folder + "/FLCTemp.tmp");
    const std::string movie = mxfuzz::ReadHostFile(folder + "/movie.flc");
    std::string input(4, '\0');
    const auto n = static_cast<uint32_t>(scratch.size());
    std::memcpy(&input[0], &n, 4);
    out.Add("seed-" + std::to_string(frames), input + scratch + movie);
    tb::HDelete(vol, dir, kFlcScratch);
    tb::HDelete(vol, dir, kFlcName);
  }
}
