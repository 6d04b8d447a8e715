/*
 * Reads, checks, installs and writes the block of small view pictures kept in a plan file. The
 * block is a 32-bit count followed by entries, each a fixed part with its picture bytes directly
 * behind it. Reading only checks the block and stores it whole; the previews reach a window when
 * ApplyPlanPreviews later takes the block back and parses it again. Writing builds the same layout
 * in memory, then sends the section head and the block to the plan stream.
 */
#include "planfile/preview_sections.h"

#include <cmath>
#include <cstring>

#include "base/byte_order.h"
#include "database/plan_stream.h"
#include "planfile/plan_format.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/image_worlds.h"
#include "windows/stored_views.h"

namespace {

// A failed query counts as nothing left, so ReadQuickPreviews then refuses any length above 0.
int32_t Left() {
  int32_t left = 0;
  return PlanBytesLeft(PlanRefNum(), &left) == 0 ? left : 0;
}

// An infinite edge could pass the order tests, hence the explicit finite checks; a box of zero
// width or height fails too.
bool FiniteBox(const Box& b) {
  return std::isfinite(b.xMin) && std::isfinite(b.yMin) && std::isfinite(b.xMax) && std::isfinite(b.yMax) &&
         b.xMax > b.xMin && b.yMax > b.yMin;
}

tb::Rect RectAt(const uint8_t* p) {
  tb::Rect r{};
  r.top = GetShortAt(p);
  r.left = GetShortAt(p + 2);
  r.bottom = GetShortAt(p + 4);
  r.right = GetShortAt(p + 6);
  return r;
}

// Copies bytes in this machine's order, so p needs no alignment.
void PutShort(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }

}  // namespace

// All or nothing: any break leaves out shorter than count, and the test at the end then empties
// it. Entries hold offsets into body, not pointers, so the caller must keep the block to reach the
// pictures.
bool ParsePreviewBlock(const uint8_t* body, int64_t length, std::vector<PreviewEntry>* out) {
  out->clear();
  if (body == nullptr || length < 4) return false;
  const int32_t count = GetLongAt(body);
  // Each preview takes at least its fixed part and a picture header: a count beyond that is a lie.
  if (count < 0 || count > (length - 4) / (kPreviewFixedSize + static_cast<int64_t>(sizeof(tb::Picture)))) return false;
  int64_t at = 4;
  for (int32_t i = 0; i < count; ++i) {
    if (at + kPreviewFixedSize > length) break;
    const uint8_t* p = body + at;
    PreviewEntry e;
    e.values.key = GetLongAt(p);
    e.values.story = GetShortAt(p + 4);
    e.values.livePan = p[6] != 0 ? 1 : 0;
    e.values.kind = p[7];
    e.values.picRect = RectAt(p + 8);
    std::memcpy(&e.values.box, p + 16, sizeof e.values.box);
    std::memcpy(&e.values.background, p + 48, sizeof e.values.background);
    e.pictureSize = GetLongAt(p + 54);
    e.pictureAt = at + kPreviewFixedSize;
    // A floor-plan preview has no key, a section's has one.
    if (!(e.values.kind == 20 && e.values.key == 0) && !(e.values.kind == 22 && e.values.key > 0)) break;
    const tb::Rect& r = e.values.picRect;
    if (!IsImageSizeSound(int32_t{r.right} - r.left, int32_t{r.bottom} - r.top) || !FiniteBox(e.values.box)) break;
    // The lower bound also refuses negative sizes, and the sum is 64-bit, so a huge size cannot
    // wrap past the length test.
    if (e.pictureSize < static_cast<int32_t>(sizeof(tb::Picture)) || e.pictureAt + e.pictureSize > length) break;
    tb::Picture head{};
    std::memcpy(&head, body + e.pictureAt, sizeof head);
    if (!IsImageSizeSound(int32_t{head.picFrame.right} - head.picFrame.left,
                          int32_t{head.picFrame.bottom} - head.picFrame.top))
      break;
    out->push_back(e);
    at = e.pictureAt + e.pictureSize;
  }
  // Bytes left over after the last entry also make the block invalid.
  if (static_cast<int32_t>(out->size()) != count || at != length) {
    out->clear();
    return false;
  }
  return true;
}

int16_t ReadQuickPreviews(int32_t length) {
  if (length < 0 || length > Left()) return -1;
  // The pictures are bitmaps of this machine's order; a file of the other order keeps none.
  if (SwapOnRead()) return StreamSkip(length);
  tb::Handle h = tb::NewHandle(length);
  if (h == nullptr) return tb::memFullErr;
  int32_t n = length;
  // A length of 0 skips the read but still ends in -1, because the parser wants at least the
  // 4-byte count.
  const int16_t err = length > 0 ? StreamRead(PlanRefNum(), &n, *h) : 0;
  if (err != 0 || n != length) {
    tb::DisposeHandle(h);
    return err != 0 ? err : tb::eofErr;
  }
  std::vector<PreviewEntry> entries;
  if (!ParsePreviewBlock(reinterpret_cast<const uint8_t*>(*h), length, &entries)) {
    tb::DisposeHandle(h);
    return -1;
  }
  // The handle is handed over here and not disposed; ApplyPlanPreviews collects it.
  StorePreviewBlock(h);
  return 0;
}

void ApplyPlanPreviews(tb::WindowPtr planWindow) {
  // Taken before the window test so that the block is freed even without a window.
  tb::Handle block = TakeStoredViews(kPreviewPictures);
  if (planWindow == nullptr) {
    if (block != nullptr) tb::DisposeHandle(block);
    return;
  }
  DropPreviews(planWindow, 0);
  if (block == nullptr) return;
  std::vector<PreviewEntry> entries;
  const int64_t length = tb::GetHandleSize(block);
  if (ParsePreviewBlock(reinterpret_cast<const uint8_t*>(*block), length, &entries)) {
    for (const PreviewEntry& e : entries) {
      tb::Handle pic = tb::NewHandle(e.pictureSize);
      // Out of memory ends the loop but keeps the previews already added.
      if (pic == nullptr) break;
      std::memcpy(*pic, *block + e.pictureAt, static_cast<size_t>(e.pictureSize));
      AddPreview(planWindow, e.values, reinterpret_cast<tb::PicHandle>(pic));
    }
  }
  tb::DisposeHandle(block);
  // Previews of stories the plan does not have are not kept.
  DropStoryPreviews();
}

int16_t WriteQuickPreviewsSect(tb::WindowPtr planWindow) {
  int64_t bytes = 0;
  const int32_t count = planWindow != nullptr ? CountPreviews(planWindow, &bytes) : 0;
  // A section is at most what its 32-bit length states: previews beyond that are not written.
  if (count <= 0 || bytes > INT32_MAX) return 0;
  std::vector<uint8_t> block(static_cast<size_t>(bytes));
  // Starts behind the count, which is filled in last, when the number really written is known. A
  // single 1000-byte picture leaves at = 4 + kPreviewFixedSize + 1000.
  int64_t at = 4;
  int32_t written = 0;
  for (int32_t i = NextPreview(planWindow, 0); i > 0; i = NextPreview(planWindow, i)) {
    PreviewValues v;
    tb::PicHandle pic = nullptr;
    if (!GetPreview(i, &v, &pic)) continue;
    const int32_t size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(pic));
    // Keeps the copy inside the buffer sized from CountPreviews; stopping early still gives a
    // valid block, as head and count use at and written.
    if (at + kPreviewFixedSize + size > bytes) {
      ReleasePreviewPicture(pic);
      break;
    }
    uint8_t* p = block.data() + at;
    PutLongAt(p, v.key);
    PutShort(p + 4, v.story);
    p[6] = v.livePan;
    p[7] = static_cast<uint8_t>(v.kind);
    PutShort(p + 8, v.picRect.top);
    PutShort(p + 10, v.picRect.left);
    PutShort(p + 12, v.picRect.bottom);
    PutShort(p + 14, v.picRect.right);
    std::memcpy(p + 16, &v.box, sizeof v.box);
    std::memcpy(p + 48, &v.background, sizeof v.background);
    PutLongAt(p + 54, size);
    std::memcpy(p + kPreviewFixedSize, *reinterpret_cast<tb::Handle>(pic), static_cast<size_t>(size));
    ReleasePreviewPicture(pic);
    at += kPreviewFixedSize + size;
    ++written;
  }
  PutLongAt(block.data(), written);
  int16_t err = PutSectHead(kSectQuickPreviews, static_cast<int32_t>(at));
  int32_t n = static_cast<int32_t>(at);
  if (err == 0) err = StreamWrite(PlanRefNum(), &n, block.data());
  return err;
}
