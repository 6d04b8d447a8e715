/*
 * Turns a list of coloured rectangles on a strip of stacked frames into run-length coded pictures,
 * one per frame, plus a table of offsets and sizes. SnapRegionRects comes first and aligns the
 * rectangles to 4-pixel blocks; EncodeRegionTrack does not call it. The encoder sorts the regions,
 * walks the strip downwards in 4-row bands and emits runs through AppendRun. Both results go out
 * as new handles that the caller then owns.
 */
#include "render/region_track.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kRegionFail = -1111;
constexpr int32_t kBlock = 4;
constexpr int32_t kMaxRunBlocks = 256;

int16_t SnapToBlock(int32_t v, int32_t limit) {
  v = std::clamp(v, 0, limit);
  return static_cast<int16_t>((v + 2) / kBlock * kBlock);
}

// n blocks of colour c, split into runs the opcodes can count.
void AppendRun(std::vector<uint8_t>* out, int32_t n, uint8_t c) {
  // A count of zero writes nothing, so empty margins need no test by the caller. 300 blocks become
  // a run of 256 (0x70, 0xFF, c) and one of 44 (0x70, 0x2B, c).
  while (n > 0) {
    const int32_t run = std::min(n, kMaxRunBlocks);
    if (run <= 16) {
      out->push_back(static_cast<uint8_t>(0x5F + run));
    } else {
      out->push_back(0x70);
      out->push_back(static_cast<uint8_t>(run - 1));
    }
    out->push_back(c);
    n -= run;
  }
}

tb::Handle HandleOf(const void* bytes, size_t size) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(size));
  if (h != nullptr && size > 0) std::memcpy(*h, bytes, size);
  return h;
}

}  // namespace

void SnapRegionRects(RegionRect* regions, int32_t count, int32_t width, int32_t height) {
  for (int32_t i = 0; regions != nullptr && i < count; ++i) {
    RegionRect& r = regions[i];
    const int32_t right = std::clamp<int32_t>(r.right, 0, width), bottom = std::clamp<int32_t>(r.bottom, 0, height);
    // Bounding by the clamped right and bottom turns an inverted rectangle into an empty one.
    const int32_t left = std::clamp<int32_t>(r.left, 0, right), top = std::clamp<int32_t>(r.top, 0, bottom);
    r.left = SnapToBlock(left, width);
    r.right = SnapToBlock(right, width);
    r.top = SnapToBlock(top, height);
    r.bottom = SnapToBlock(bottom, height);
    // Snapping up at the far side may pass a width that is not a whole number of blocks.
    if (r.right > width) r.right = static_cast<int16_t>(width / kBlock * kBlock);
    if (r.bottom > height) r.bottom = static_cast<int16_t>(height / kBlock * kBlock);
    // Lowering the far side can leave the near one beyond it: with width 10, a left of 10 snaps to
    // 12 while right drops to 8, so left becomes 8 and the region is empty.
    if (r.left > r.right) r.left = r.right;
    if (r.top > r.bottom) r.top = r.bottom;
  }
}

bool CompareRegionTop(const RegionRect& a, const RegionRect& b) { return a.top < b.top; }

int16_t EncodeRegionTrack(int32_t width, int32_t height, int16_t frameCount, int32_t regionCount, RegionRect* regions,
                          tb::Handle* data, tb::Handle* table) {
  *data = nullptr;
  *table = nullptr;
  if (regions == nullptr || regionCount < 1 || regionCount > kMaxRegionRects || frameCount < 1) return kRegionFail;
  if (width < kBlock || width > 32767 || height < kBlock * frameCount || height > 32767) return kRegionFail;
  const int32_t frameHeight = height / frameCount;
  const int32_t blocks = width / kBlock;
  // The region index below only moves forward, across frames too, so the regions must be in order
  // of their tops.
  std::stable_sort(regions, regions + regionCount, CompareRegionTop);
  std::vector<uint8_t> bytes;
  std::vector<int32_t> frames;
  int32_t current = 0;
  for (int32_t j = 0; j < frameCount; ++j) {
    const size_t start = bytes.size();
    // Room for the header, filled in once the runs are coded and the size is known.
    bytes.resize(start + 4);
    for (int32_t y = j * frameHeight; y < (j + 1) * frameHeight; y += kBlock) {
      while (regions[current].bottom <= y && current + 1 < regionCount) ++current;
      const RegionRect& r = regions[current];
      if (r.top <= y && y < r.bottom) {
        // Coordinates are snapped to whole blocks inside the strip; a region that was not is
        // kept inside the band's blocks all the same.
        const int32_t left = std::clamp<int32_t>(r.left / kBlock, 0, blocks);
        // Starting the clamp at left keeps the middle run from going negative, and the three runs
        // add up to the full width: with 80 blocks, a region from x 40 to 120 gives 10, 20 and 50.
        const int32_t right = std::clamp<int32_t>(r.right / kBlock, left, blocks);
        AppendRun(&bytes, left, 0);
        AppendRun(&bytes, right - left, static_cast<uint8_t>(r.code & 0xFF));
        AppendRun(&bytes, blocks - right, 0);
      } else {
        AppendRun(&bytes, blocks, 0);
      }
    }
    const uint32_t size = static_cast<uint32_t>(bytes.size() - start);
    bytes[start] = static_cast<uint8_t>(0xA0 + ((size >> 24) & 0x0F));
    bytes[start + 1] = static_cast<uint8_t>(size >> 16);
    bytes[start + 2] = static_cast<uint8_t>(size >> 8);
    bytes[start + 3] = static_cast<uint8_t>(size);
    frames.push_back(static_cast<int32_t>(start));
    frames.push_back(static_cast<int32_t>(size));
  }
  *data = HandleOf(bytes.data(), bytes.size());
  *table = HandleOf(frames.data(), frames.size() * sizeof(int32_t));
  if (*data == nullptr || *table == nullptr) {
    if (*data != nullptr) tb::DisposeHandle(*data);
    if (*table != nullptr) tb::DisposeHandle(*table);
    *data = *table = nullptr;
    return kRegionFail;
  }
  return 0;
}
