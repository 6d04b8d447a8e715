/*
 * Writes the pieces of a drawing file into an open file number: the scrambled header, the section
 * heads, and the sections for fonts, drawing information, view settings and window rectangle, plus
 * the contents of temporary files and heaps. A section is built in memory or measured beforehand,
 * because its length goes out ahead of its body. All output passes through PutPQBytes, which
 * shares one error flag with the copying functions; once that flag is set, later writes do
 * nothing, so a caller can issue a run of writes and test the flag afterwards. The pieces land in
 * the file in the order of the calls.
 */
#include "addons/pq_drawing.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/linked_views.h"
#include "base/string_lists.h"
#include "database/plan_db.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/quickdraw.h"
#include "output/font_registry.h"
#include "windows/doc_titles.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

// The PQPut helpers and the header code copy values byte for byte from memory, so the machine's
// byte order becomes the file's.
static_assert(std::endian::native == std::endian::little, "the drawing is written in little-endian order");

namespace {

constexpr int32_t kCopyBlock = 64 * 1024;
constexpr int16_t kPQTexts = 1030;
constexpr int16_t kStoryTexts = 504;
constexpr int32_t kViewInfoSize = 792;
constexpr int32_t kWinRectSize = 16;
constexpr int32_t kMaxInfoText = 255;

uint8_t gPQWriteError = 0;

// The bytes of a text cut to max characters, with its terminator.
void AppendCText(std::vector<uint8_t>* out, const char* text, size_t max) {
  const size_t n = text != nullptr ? strnlen(text, max) : 0;
  out->insert(out->end(), text, text + n);
  out->push_back(0);
}

// Item of a string list, with a plain fallback when the list lacks it.
std::string ListText(int16_t list, int16_t item, const char* fallback) {
  char buf[256] = "";
  if (!GetIndStr(buf, list, item) || buf[0] == '\0') return fallback;
  return buf;
}

}  // namespace

// Handed out by reference, so code elsewhere can clear the flag before a run or raise it after a
// failure of its own.
uint8_t& PQWriteError() { return gPQWriteError; }

// A short write counts as a failure too: FSWrite reports the bytes written through n. A count of
// zero or less writes nothing and leaves the flag alone.
void PutPQBytes(int16_t refNum, int32_t count, const void* data) {
  if (gPQWriteError != 0 || count <= 0) return;
  int32_t n = count;
  if (tb::FSWrite(refNum, &n, data) != tb::noErr || n != count) gPQWriteError = 1;
}

// memcpy allows offsets that are not aligned for the type, such as the length at offset 2 of a
// section head.
void PQPut16(uint8_t* p, size_t at, int16_t v) { std::memcpy(p + at, &v, 2); }
void PQPut32(uint8_t* p, size_t at, int32_t v) { std::memcpy(p + at, &v, 4); }
void PQPutD(uint8_t* p, size_t at, double v) { std::memcpy(p + at, &v, 8); }

// The key bytes repeat every four, counted from the start of the scrambled range and not from the
// start of the header. Bytes outside the range, or past length, stay as they are. With byte 0x41
// and key byte 0x0F, the xor gives 0x4E and the complement stores 0xB1.
void ScramblePQHeader(uint8_t* bytes, int32_t length, uint32_t key) {
  uint8_t k[4];
  std::memcpy(k, &key, 4);
  for (int32_t i = 0; i < kPQScrambledCount && kPQScrambledFrom + i < length; ++i) {
    uint8_t& b = bytes[kPQScrambledFrom + i];
    b = static_cast<uint8_t>(~(b ^ k[i % 4]));
  }
}

// Complementing first and then applying the xor undoes the scrambling: 0xB1 becomes 0x4E, then
// 0x41 with key byte 0x0F. The key and the range must be those used for scrambling.
void UnscramblePQHeader(uint8_t* bytes, int32_t length, uint32_t key) {
  uint8_t k[4];
  std::memcpy(k, &key, 4);
  for (int32_t i = 0; i < kPQScrambledCount && kPQScrambledFrom + i < length; ++i) {
    uint8_t& b = bytes[kPQScrambledFrom + i];
    b = static_cast<uint8_t>(static_cast<uint8_t>(~b) ^ k[i % 4]);
  }
}

// Xors the bytes as little-endian 32-bit words; a last partial word fills the low bytes. For 01 02
// 03 04 05 the result is 0x04030201 ^ 0x05 = 0x04030204.
uint32_t PQHeaderCheck(const uint8_t* bytes, int32_t length) {
  uint32_t check = 0;
  for (int32_t i = 0; i < length; ++i) check ^= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
  return check;
}

void MakePQHeader(uint8_t out[kPQHeaderSize], uint32_t fileType, const char* name, uint32_t clock) {
  // Zeroing first gives the unused bytes and the space behind a short name a fixed value, which
  // the check then covers.
  std::memset(out, 0, kPQHeaderSize);
  out[0] = 1;
  out[1] = 51;
  out[2] = 1;
  out[3] = 1;
  PQPut32(out, 4, 200);
  std::memcpy(out + 8, &fileType, 4);
  PQPut16(out, 12, static_cast<int16_t>(tb::GetScriptManagerVariable(18)));
  PQPut16(out, 14, static_cast<int16_t>(tb::GetScriptManagerVariable(40)));
  // Four bytes, so the terminator is copied with the text.
  std::memcpy(out + 16, "2.0", 4);
  const size_t n = name != nullptr ? strnlen(name, kPQNameMax) : 0;
  if (n > 0) std::memcpy(out + kPQNameAt, name, n);
  std::memcpy(out + kPQClockAt, &clock, 4);
  // The clock value stored in the header is also the scrambling key. The check is taken after this
  // step, so it covers the scrambled bytes, and a reader has to verify it before unscrambling.
  ScramblePQHeader(out, kPQHeaderSize, clock);
  const uint32_t check = PQHeaderCheck(out, kPQCheckAt);
  std::memcpy(out + kPQCheckAt, &check, 4);
}

void PutPQHeader(uint32_t fileType, int16_t refNum, const char* name) {
  uint32_t clock = 0;
  tb::GetDateTime(&clock);
  uint8_t header[kPQHeaderSize];
  MakePQHeader(header, fileType, name, clock);
  PutPQBytes(refNum, kPQHeaderSize, header);
}

// The length counts the body alone, without this head, and must match the bytes the caller writes
// next.
void PutPQSectHead(int16_t id, int32_t length, int16_t refNum) {
  uint8_t head[kPQSectHeadSize];
  PQPut16(head, 0, id);
  PQPut32(head, 2, length);
  PutPQBytes(refNum, kPQSectHeadSize, head);
}

bool CopyPQTempFile(int16_t refNum, int fd) {
  if (gPQWriteError != 0) return false;
  // The descriptor may stand anywhere, for instance at the end after the size test in PutPQHeap,
  // so the copy rewinds it first.
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    gPQWriteError = 1;
    return false;
  }
  std::vector<uint8_t> block(kCopyBlock);
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    // A read interrupted by a signal has delivered nothing and is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      gPQWriteError = 1;
      return false;
    }
    if (got == 0) break;
    PutPQBytes(refNum, static_cast<int32_t>(got), block.data());
    if (gPQWriteError != 0) return false;
  }
  return true;
}

void PutPQHeap(int16_t refNum, uint8_t heapNumber, int32_t heapSize, int tempFd) {
  uint8_t head[4 + kPQHeapHeadSize] = {};
  // The size is written twice, before the heap head and as its first field. It includes the heap
  // head but not these four leading bytes.
  PQPut32(head, 0, heapSize);
  PQPut32(head, 4, heapSize);
  head[8] = heapNumber;
  head[9] = 1;
  PutPQBytes(refNum, sizeof head, head);
  // The items follow the head; the temporary file must hold exactly the rest of the heap, or the
  // offsets in the table would point past what is written.
  const off_t end = tempFd >= 0 ? ::lseek(tempFd, 0, SEEK_END) : -1;
  if (end != static_cast<off_t>(heapSize) - kPQHeapHeadSize) {
    gPQWriteError = 1;
    return;
  }
  CopyPQTempFile(refNum, tempFd);
}

int16_t PutPQFonts(int16_t refNum, const uint8_t* usedFlags, int32_t count) {
  const int16_t installed = CountInstalledFonts();
  for (int16_t slot = 1; slot <= installed; ++slot) {
    const int16_t id = InstalledFontId(slot);
    // The flags are indexed by font id plus one, so id -1 uses entry 0 and id 3 uses entry 4. Ids
    // outside the table count as unused.
    const int32_t flag = int32_t{id} + 1;
    if (usedFlags == nullptr || flag < 0 || flag >= count || usedFlags[flag] == 0) continue;
    char name[256] = "";
    if (!FindFontNameById(false, id, name)) continue;
    // The body is the id followed by the terminated name: a six-letter name gives 2 + 6 + 1 = 9
    // bytes.
    std::vector<uint8_t> data(2);
    PQPut16(data.data(), 0, id);
    AppendCText(&data, name, 255);
    PutPQSectHead(kPQSectFont, static_cast<int32_t>(data.size()), refNum);
    PutPQBytes(refNum, static_cast<int32_t>(data.size()), data.data());
    if (gPQWriteError != 0) return tb::ioErr;
  }
  return 0;
}

void PutPQDrawingInfo(int16_t refNum, int16_t viewKind) {
  LinkedViewRec rec{};
  char viewName[256] = "";
  // Without a view record or its name the section is left out entirely, and the error flag is not
  // raised.
  if (!MakeLinkedViewRec(&rec, viewKind) || !GetLinkedViewName(rec, viewName)) return;
  char planName[64] = "", title[64] = "";
  if (tb::WindowPtr plan = FindWin(20); plan != nullptr) GetWinFileName(plan, planName, title);
  const std::string plan = planName[0] != '\0' ? std::string(planName) : ListText(kStoryTexts, 14, "Untitled");
  char scale[64] = "", textA[256] = "", textB[256] = "";
  GetLinkedViewTexts(rec, scale, textA, textB);
  const std::string labels[5] = {
      ListText(kPQTexts, 14, "Plan:"),
      ListText(kPQTexts, rec.viewKind == 20 ? 15 : 16, rec.viewKind == 20 ? "Story:" : "Section:"),
      ListText(kPQTexts, 17, "Scale:"), ListText(kPQTexts, 18, "Selection:"), ListText(kPQTexts, 19, "Rooms:")};
  const std::string values[5] = {plan, viewName, scale, textA, textB};
  std::vector<uint8_t> data(4);
  // The number of texts that follow: five labels, each directly followed by its value. The loop
  // below must keep to this count.
  PQPut32(data.data(), 0, 10);
  for (int k = 0; k < 5; ++k) {
    AppendCText(&data, labels[k].c_str(), kMaxInfoText);
    AppendCText(&data, values[k].c_str(), kMaxInfoText);
  }
  PutPQSectHead(kPQSectDrawInfo, static_cast<int32_t>(data.size()), refNum);
  PutPQBytes(refNum, static_cast<int32_t>(data.size()), data.data());
}

namespace {

// The view section with the flag, the grid and snap settings, the scale and 20 zoom boxes.
void PutViewInfo(int16_t refNum, int8_t flag, const uint8_t grid[48], const double snap[4], const Box* zoom,
                 int16_t zoomNumber) {
  uint8_t v[kViewInfoSize] = {};
  v[32] = static_cast<uint8_t>(flag);
  if (grid != nullptr) {
    std::memcpy(v + 33, grid + 1, 3);
    std::memcpy(v + 36, grid + 4, 4);  // the two counts
    for (int k = 0; k < 4; ++k) {
      double d = 0.0;
      std::memcpy(&d, grid + 8 + 8 * k, 8);
      PQPutD(v, 40 + 8 * k, d * 1000.0);
    }
    std::memcpy(v + 72, grid + 40, 4);  // the two further counts
  }
  for (int k = 0; k < 4 && snap != nullptr; ++k) PQPutD(v, 80 + 8 * k, snap[k] * 1000.0);
  PQPutD(v, 120, static_cast<double>(CurDrawScale().denom));
  // Each box takes 32 bytes from offset 144, so 20 boxes end at 144 + 640 = 784, just where the
  // zoom number goes. A longer history would run into that field and past the block.
  for (int32_t z = 0; z < kZoomHistoryLen; ++z) {
    PQPutD(v, 144 + 32 * z, zoom[z].xMin * 1000.0);
    PQPutD(v, 152 + 32 * z, zoom[z].yMin * 1000.0);
    PQPutD(v, 160 + 32 * z, zoom[z].xMax * 1000.0);
    PQPutD(v, 168 + 32 * z, zoom[z].yMax * 1000.0);
  }
  PQPut16(v, 784, zoomNumber);
  PutPQSectHead(kPQSectViewInfo, kViewInfoSize, refNum);
  PutPQBytes(refNum, kViewInfoSize, v);
}

}  // namespace

void PutPQPlanViewInfo(int16_t refNum) {
  const LiveView& live = GetLiveView();
  const int8_t shown = live.gridMode != 0 ? 1 : -1;
  // Keeps the number within the boxes written: a count of 0 becomes 1, and one above
  // kZoomHistoryLen becomes kZoomHistoryLen.
  const int16_t zoom = static_cast<int16_t>(std::clamp<int32_t>(live.zoomCount, 1, kZoomHistoryLen));
  PutViewInfo(refNum, shown, live.grid, live.snapGrid, live.zoomHist, zoom);
}

// The shown rectangle stands in as the single zoom box; the other boxes stay zero, and the flag is
// -1 as for a plan with its grid mode off.
void PutPQ3DViewInfo(int16_t refNum) {
  Box zoom[kZoomHistoryLen] = {};
  zoom[0] = ShownRect();
  PutViewInfo(refNum, -1, nullptr, nullptr, zoom, 1);
}

void PutPQWindowRect(int16_t refNum) {
  tb::GrafPtr window = CurWin();
  tb::Rect r{};
  if (window != nullptr) {
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    // LocalToGlobal converts through the current port, so the window has to be made current first;
    // the previous port is put back afterwards.
    tb::SetPort(window);
    r = GetWinDrawRect(reinterpret_cast<tb::WindowPtr>(window), 0);
    tb::Point tl{r.top, r.left}, br{r.bottom, r.right};
    tb::LocalToGlobal(&tl);
    tb::LocalToGlobal(&br);
    r = tb::Rect{tl.v, tl.h, br.v, br.h};
    tb::SetPort(saved);
  }
  // The rectangle fills the first 8 of the 16 bytes and the rest stay zero. With no current window
  // the section is still written, with an all-zero rectangle.
  uint8_t data[kWinRectSize] = {};
  PQPut16(data, 0, r.top);
  PQPut16(data, 2, r.left);
  PQPut16(data, 4, r.bottom);
  PQPut16(data, 6, r.right);
  PutPQSectHead(kPQSectWinRect, kWinRectSize, refNum);
  PutPQBytes(refNum, kWinRectSize, data);
}
