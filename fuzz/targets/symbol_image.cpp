// Symbol images of the other byte order (the 2D symbol data of SYIM heap blocks): converted in place
// in a buffer of exactly the input's size; then the drawing items of the converted image counted
// against its records, as a section window counts a virtual symbol's; and the image as a marked
// virtual symbol's SYIM block exploded into plain elements for a copy and those freed again, as a
// copy in a section window does.
#include <cstring>
#include <memory>

#include "base/code_pages.h"
#include "fuzz_target.h"
#include "base/sym2d_records.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "db_image.h"
#include "platform/toolbox/memory.h"
#include "views3d/sections/sect_images.h"

namespace {

void ExplodeAsVirtSy(const char* bytes, size_t size) {
  if (size > 0x7FFFFFF) return;
  mxfuzz::BeginPlanDb();
  tb::Handle image = tb::NewHandle(static_cast<int32_t>(size));
  if (image != nullptr && size > 0) std::memcpy(*image, bytes, size);
  const int32_t memo = image != nullptr ? NewSymbImMemoInd() : 0;
  if (memo > 0 && PutSymbImMemo(memo, &image)) {
    const int32_t ind = NewVirtSyInd();
    VirtSy v{};
    v.head.state = 1;
    v.head.layer = 1;
    v.kind = 5;
    v.symbImage = memo;
    v.sizeX = v.sizeY = 1.0;
    v.pos = Coord{1.5, -2.0};
    if (ind > 0) PutSymbKindRec(ind, &v, 5);
    if (ind > 0 && NewSelFlags() == 0) {
      SetFlag(GetSelFlagsOfType(kVirtSyType, &CurSelFlags()), ind, true);
      tb::Handle list = nullptr;
      ExplodeSelVirtSy(&list);
      FreeExplodedElems(&list);
      DisposeSelFlags();
    }
  }
  if (image != nullptr) tb::DisposeHandle(image);
  mxfuzz::EndPlanDb();
}

}  // namespace

MX_FUZZ_TARGET(symbol_image) {
  std::unique_ptr<char[]> buf(new char[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(buf.get(), data, size);
  Swap2DRecords(buf.get(), static_cast<int32_t>(size), GetSysPlatform());
  CountImageDataPrims(buf.get(), static_cast<int32_t>(size), true);
  ExplodeAsVirtSy(buf.get(), size);
  return 0;
}

namespace {

// A record of the other (big-endian) order: its length and kind, then fields put by offset.
struct BigRecord {
  std::string bytes;
  BigRecord(int32_t length, uint8_t kind) : bytes(static_cast<size_t>(length), '\0') {
    Put<int32_t>(0, length);
    bytes[4] = static_cast<char>(kind);
  }
  template <typename T>
  void Put(size_t at, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    for (size_t i = 0; i < sizeof v; ++i) bytes[at + i] = b[sizeof v - 1 - i];
  }
};

}  // namespace

MX_FUZZ_SEEDS(symbol_image) {
  BigRecord header(88, 1);
  header.bytes[5] = 14;  // version
  header.Put<int16_t>(6, kPlatformMac);
  header.Put<double>(8, -2.5);
  header.Put<int32_t>(48, 768);
  BigRecord line(48, 3);
  for (int i = 0; i < 4; ++i) line.Put<double>(8 + 8 * static_cast<size_t>(i), 1.5 * i);
  BigRecord text(96, 5);
  text.bytes[11] = 5;
  text.Put<int32_t>(60, 2);
  text.Put<int32_t>(64, 5);
  text.Put<int32_t>(68, 80);
  text.Put<int32_t>(72, 6);
  text.Put<int32_t>(76, 88);
  std::memcpy(text.bytes.data() + 80, "ab\ncd", 5);
  text.Put<int16_t>(90, 3);
  text.Put<int16_t>(92, 5);
  BigRecord end(8, 0);
  out.Add("seed-line-and-text", header.bytes + line.bytes + text.bytes + end.bytes);
  out.Add("seed-header-only", header.bytes + end.bytes);
  // A sound image of one line (its end offset and line count in the header), which a virtual symbol
  // explodes into one plain line.
  BigRecord counted = header;
  counted.Put<int32_t>(48, 88 + 48);
  counted.Put<int32_t>(56, 1);
  BigRecord one(48, 3);
  one.bytes[5] = 1;
  one.Put<int16_t>(6, 1);
  for (int i = 0; i < 4; ++i) one.Put<double>(8 + 8 * static_cast<size_t>(i), i < 2 ? 0.0 : 2.0);
  one.Put<int16_t>(40, 1);
  out.Add("seed-one-line", counted.bytes + one.bytes + end.bytes);
}
