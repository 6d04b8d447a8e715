// The stored views a plan file carries for a window: the input is a 16-byte head (the view count, the
// first entry taken, the byte sizes of the boxes and the offsets blocks, each 32-bit) followed by the
// three blocks, the rest being the names block. Whatever they hold, the views taken lie inside the
// blocks and their names are at most 255 characters.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "windows/view_lists.h"

namespace {

int32_t Word(const uint8_t* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

std::string Head(int32_t count, int32_t from, int32_t boxBytes, int32_t offsetBytes) {
  std::string s(16, '\0');
  std::memcpy(&s[0], &count, 4);
  std::memcpy(&s[4], &from, 4);
  std::memcpy(&s[8], &boxBytes, 4);
  std::memcpy(&s[12], &offsetBytes, 4);
  return s;
}

}  // namespace

MX_FUZZ_TARGET(quick_views) {
  if (size < 16) return 0;
  const int32_t count = Word(data);
  const int32_t from = Word(data + 4);
  const int64_t rest = static_cast<int64_t>(size) - 16;
  const int64_t boxBytes = std::min<int64_t>(std::max(Word(data + 8), 0), rest);
  const int64_t offsetBytes = std::min<int64_t>(std::max(Word(data + 12), 0), rest - boxBytes);
  const int64_t nameBytes = rest - boxBytes - offsetBytes;
  // Each block in a buffer of its own, so that a read past one is caught.
  const std::vector<uint8_t> boxes(data + 16, data + 16 + boxBytes);
  const std::vector<uint8_t> offsets(data + 16 + boxBytes, data + 16 + boxBytes + offsetBytes);
  const std::vector<uint8_t> names(data + 16 + boxBytes + offsetBytes, data + size);
  std::vector<StoredView> views;
  const bool ok = ReadQuickViewBlocks(count, from, boxes.data(), boxBytes, offsets.data(), offsetBytes, names.data(),
                                      nameBytes, &views);
  if (!ok && !views.empty()) std::abort();
  if (ok && static_cast<int64_t>(views.size()) != int64_t{count} - from) std::abort();
  for (const StoredView& v : views) {
    if (v.name.size() > static_cast<size_t>(kMaxViewName)) std::abort();
  }
  return 0;
}

MX_FUZZ_SEEDS(quick_views) {
  // Four entries: the two fixed ones and "Hall", "Kitchen".
  std::string boxes(4 * kViewBoxSize, '\0');
  for (int i = 0; i < 4; ++i) {
    const double b[4] = {double(i), double(i), double(i) + 2, double(i) + 1};
    std::memcpy(&boxes[i * kViewBoxSize], b, sizeof b);
  }
  const int32_t offs[4] = {0, 1, 2, 7};
  const std::string offsets(reinterpret_cast<const char*>(offs), sizeof offs);
  const std::string names("\0\0Hall\0Kitchen\0", 15);
  out.Add("seed-two-views", Head(4, 2, static_cast<int32_t>(boxes.size()), 16) + boxes + offsets + names);
  out.Add("seed-unended-name", Head(4, 2, static_cast<int32_t>(boxes.size()), 16) + boxes + offsets +
                                   std::string("\0\0Hall\0Kitchen", 14));
  const int32_t bad[4] = {0, 1, 2, 4000};
  out.Add("seed-offset-past", Head(4, 2, static_cast<int32_t>(boxes.size()), 16) + boxes +
                                  std::string(reinterpret_cast<const char*>(bad), sizeof bad) + names);
  out.Add("seed-count-past", Head(90, 2, static_cast<int32_t>(boxes.size()), 16) + boxes + offsets + names);
}
