/*
 * Keeps reservation records of varying size packed end to end in one handle, in ascending order of
 * owner number, and draws the active ones of the current story as coloured outlines with a name
 * label. A pending record is measured, locked and then merged into the list, replacing its owner's
 * earlier one. Drawing starts from the installed pass drawer, walks the list twice and turns each
 * record into points, which also feed the snap grid. Every walk steps by ReservationRecSize, whose
 * 0 means either the end of the list or a damaged record.
 */
#include "plandraw/reservation_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "windows/snap_grid.h"
#include "base/core_hooks.h"
#include "shell/editor_hooks.h"

namespace {

// Nil until a list is set or the first reservation is stored. SetReservationList only replaces the
// pointer, so the former handle is left to its caller.
tb::Handle gList = nullptr;

constexpr int16_t kLabelFont = 1;
constexpr int16_t kLabelSize = 9;
constexpr uint16_t kDarkLimit = 32769;

// Copies the bytes, so a field may stand at an unaligned offset. Nothing is checked here: the
// caller must know that the field lies within the record.
template <class T>
T ReadAt(const char* p, int32_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// The owner of the record at offset, signed in or not.
int16_t OwnerAt(tb::Handle list, int32_t offset) {
  return static_cast<int16_t>(std::abs(ReadAt<int16_t>(*list, offset + kReserveOwnerAt)));
}

int64_t ListSize(tb::Handle list) {
  return list == nullptr || *list == nullptr ? 0 : static_cast<int64_t>(tb::GetHandleSize(list));
}

// The array of count entries of entrySize bytes whose count and offset stand at countAt: its offset,
// or -1 when it does not lie within the record.
int64_t ArrayAt(const char* rec, int32_t recSize, int32_t countAt, int32_t entrySize, int32_t* count) {
  const int32_t n = ReadAt<int32_t>(rec, countAt);
  const int32_t at = ReadAt<int32_t>(rec, countAt + 4);
  *count = 0;
  if (n < 0) return -1;
  // An empty array gives 0 whatever its stored offset, which keeps it apart from the -1 of a
  // damaged one.
  if (n == 0) return 0;
  // The sum is taken in 64 bits so that a huge count cannot wrap and pass the test.
  if (at < kReserveHeadSize || int64_t{at} + int64_t{n} * entrySize > recSize) return -1;
  *count = n;
  return at;
}

// The area's colour: own green, others red; lighter on a dark background.
tb::RGBColor AreaColour(bool own) {
  tb::RGBColor back{};
  tb::GetBackColor(&back);
  // The strongest channel decides: a pure blue background (0, 0, 65535) counts as light and gets
  // the darker colours.
  const uint16_t value = std::max({back.red, back.green, back.blue});
  if (value < kDarkLimit) {
    return own ? tb::RGBColor{0x4000, 0xFFFF, 0x4000} : tb::RGBColor{0xFFFF, 0x4000, 0x4000};
  }
  return own ? tb::RGBColor{0, 0x8000, 0} : tb::RGBColor{0xFFFF, 0, 0};
}

// Draws or removes one record. Removal runs through the same geometry in white, so both modes must
// compute identical pixels and snap keys.
void DrwReservation(tb::Handle list, int32_t offset, bool own) {
  std::vector<Coord> pts;
  int32_t count = 0;
  if (!GetReservationShape(list, offset, &pts, &count) || count < 2) return;
  const int16_t owner = ReadAt<int16_t>(*list + offset, kReserveOwnerAt);
  const bool removing = gRemoving() != 0;
  tb::RGBColor fore{};
  tb::GetForeColor(&fore);
  const tb::RGBColor colour = AreaColour(own);
  if (removing) {
    PenPatWhite();
  } else {
    tb::RGBForeColor(&colour);
  }
  tb::PenSize(3, 3);
  // The 3 x 3 pen paints right of and below each point: moved up and left by one it straddles the line.
  std::vector<tb::Point> px(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    px[i] = CoordToPt(pts[i]);
    // Stopping at -32767 keeps the result within int16: -32768 less one would wrap to the far
    // positive side.
    px[i].h = static_cast<int16_t>(std::max(px[i].h - 1, -32767));
    px[i].v = static_cast<int16_t>(std::max(px[i].v - 1, -32767));
  }
  // Starting at the last point makes the first LineTo the closing edge, as the points do not
  // repeat their first.
  tb::MoveTo(px.back().h, px.back().v);
  for (const tb::Point& p : px) tb::LineTo(p.h, p.v);
  tb::PenNormal();

  if (gMiniature() == 0) {
    // The label at the lowest point (ties broken by the larger x).
    size_t low = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
      const double dy = pts[i].y - pts[low].y;
      // For (0, 0), (5, 0), (5, 3) the second point ties in y and wins by its larger x; the third
      // lies higher and changes nothing.
      if (dy < -0.0001 || (std::fabs(dy) <= 0.0001 && pts[i].x > pts[low].x)) low = i;
    }
    char name[256] = {0};
    GetEditorHooks().memberName(static_cast<int16_t>(owner < 0 ? -owner : owner), name);
    const size_t len = strnlen(name, 255);
    tb::TextFont(kLabelFont);
    tb::TextSize(kLabelSize);
    tb::TextFace(tb::bold);
    const int16_t w = tb::TextWidth(name, 0, static_cast<int16_t>(len));
    const tb::Point p = CoordToPt(pts[low]);
    // With p at (100, 100) and a text 30 wide the box is 65 to 95 across and 86 to 95 down, then
    // grows by 2 on each side; the text starts at 65 on baseline 93.
    tb::Rect label{static_cast<int16_t>(p.v - 14), static_cast<int16_t>(p.h - 5 - w), static_cast<int16_t>(p.v - 5),
                   static_cast<int16_t>(p.h - 5)};
    tb::InsetRect(&label, -2, -2);
    if (removing) {
      tb::EraseRect(&label);
    } else {
      tb::RGBForeColor(&colour);
      tb::PaintRect(&label);
      tb::RGBColor back{};
      tb::GetBackColor(&back);
      tb::RGBForeColor(&back);
      tb::MoveTo(static_cast<int16_t>(p.h - 5 - w), static_cast<int16_t>(p.v - 7));
      tb::DrawText(name, 0, static_cast<int16_t>(len));
    }
    tb::TextFace(0);
  }
  tb::RGBForeColor(&fore);

  if (gRecording() == 0) return;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Coord a = pts[i], b = pts[(i + 1) % pts.size()];
    // Edge and start point share this 1-based number. It must come out the same when removing,
    // since the snap entries are looked up by it.
    const int16_t sub = static_cast<int16_t>(std::min<size_t>(i + 1, INT16_MAX));
    const SnapRef ref{kSnapKindReserveEdge, 0, sub, owner};
    const SnapKey key{kSnapKindReservePoint, 0, sub};
    if (removing) {
      ForgetSnapElem(ref);
      RemoveSnapPoint(CoordToPt(a), key, owner);
    } else {
      AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, ref);
      AddSnapPoint(CoordToPt(a), key, owner);
    }
  }
}

void ReservationPass(int16_t) { DrwReservations(); }

}  // namespace

tb::Handle ReservationList() { return gList; }
void SetReservationList(tb::Handle list) { gList = list; }

// A nonzero result is at least the head size and ends within the list, so walks advance and may
// read any head field. A nil list gives 0.
int32_t ReservationRecSize(tb::Handle list, int32_t offset) {
  const int64_t size = ListSize(list);
  if (offset < 0 || int64_t{offset} + kReserveHeadSize > size) return 0;
  const int32_t rec = ReadAt<int32_t>(*list + offset, kReserveSizeAt);
  if (rec < kReserveHeadSize || int64_t{offset} + rec > size) return 0;
  return rec;
}

// Gives the points without a closing repeat. An empty point list still returns true with count 0,
// so callers that draw must test the count.
bool GetReservationShape(tb::Handle list, int32_t offset, std::vector<Coord>* points, int32_t* count) {
  points->clear();
  if (count != nullptr) *count = 0;
  const int32_t recSize = ReservationRecSize(list, offset);
  if (recSize == 0) return false;
  const char* rec = *list + offset;
  switch (ReadAt<uint8_t>(rec, kReserveShapeAt)) {
    case 0: {
      int32_t n = 0;
      const int64_t at = ArrayAt(rec, recSize, kReservePointCountAt, 16, &n);
      if (at < 0) return false;
      for (int32_t i = 0; i < n; ++i) points->push_back(ReadAt<Coord>(rec, static_cast<int32_t>(at) + 16 * i));
      break;
    }
    case 1:
    case 2: {
      const Box b = ReadAt<Box>(rec, kReserveBoxAt);
      *points = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
      const double a = ReadAt<double>(rec, kReserveAngleAt);
      // Shape 2 turns the box about the plan origin, not its own centre: at 90 degrees the corner
      // (2, 1) becomes (-1, 2). The angle is in radians.
      if (ReadAt<uint8_t>(rec, kReserveShapeAt) == 2 && std::isfinite(a)) {
        const double s = std::sin(a), c = std::cos(a);
        for (Coord& p : *points) p = Coord{p.x * c - p.y * s, p.x * s + p.y * c};
      }
      break;
    }
    default:
      return false;
  }
  // One infinite or NaN coordinate rejects the whole shape, before it can reach the pixel
  // conversion.
  for (const Coord& p : *points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      points->clear();
      return false;
    }
  }
  if (count != nullptr) *count = static_cast<int32_t>(points->size());
  return true;
}

bool IsReservationOnStory(tb::Handle list, int32_t offset, int16_t story) {
  const int32_t recSize = ReservationRecSize(list, offset);
  if (recSize == 0) return false;
  const char* rec = *list + offset;
  int32_t n = 0;
  const int64_t at = ArrayAt(rec, recSize, kReserveStoryCountAt, 4, &n);
  // Here an empty story list (0) and a damaged one (-1) mean the same: the record shows on no
  // story.
  if (at <= 0) return false;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = ReadAt<int32_t>(rec, static_cast<int32_t>(at) + 4 * i);
    // The all-stories mark counts only as the first entry; further on it is compared like any
    // story number.
    if ((i == 0 && s == kReserveAllEntries) || s == story) return true;
  }
  return false;
}

// Works the size out from the lists and ignores the size field; 0 means the record cannot be
// stored.
int32_t PendingReserveSize(tb::Handle pending) {
  if (pending == nullptr) return 0;
  const int32_t have = tb::GetHandleSize(pending);
  if (have < kReserveHeadSize) return 0;
  const int32_t count = ReadAt<int32_t>(*pending, kReserveStoryCountAt);
  const int32_t at = ReadAt<int32_t>(*pending, kReserveStoryCountAt + 4);
  // The story list needs a valid offset even when it is empty, unlike the lists checked below.
  if (count < 0 || at < kReserveHeadSize) return 0;
  int64_t end = int64_t{at} + int64_t{count} * 4;
  // The points and the layer, section and camera-path lists may lie behind the stories: the record
  // ends where the last of them ends.
  struct Array {
    int32_t countAt, each;
  };
  for (const Array a : {Array{kReservePointCountAt, 16}, Array{kReserveStoryCountAt + 8, 4},
                        Array{kReserveStoryCountAt + 16, 4}, Array{kReserveStoryCountAt + 24, 4}}) {
    const int32_t n = ReadAt<int32_t>(*pending, a.countAt);
    const int32_t off = ReadAt<int32_t>(*pending, a.countAt + 4);
    if (n < 0) return 0;
    if (n == 0) continue;
    if (off < kReserveHeadSize) return 0;
    end = std::max(end, int64_t{off} + int64_t{n} * a.each);
  }
  // Rounds up to a multiple of 8: an end at 212 gives 216, and 216 stays 216.
  const int64_t size = (end + 7) / 8 * 8;
  // The record was made with room for its lists: the size must stay within it.
  return size <= have ? static_cast<int32_t>(size) : 0;
}

// The record must not move during the call, as its raw pointer is used after memory may have been
// allocated.
bool StoreReservation(const char* record, int32_t size, int16_t ownerId) {
  if (record == nullptr || size < kReserveHeadSize || ownerId <= 0) return false;
  tb::Handle list = ReservationList();
  if (list == nullptr) {
    list = tb::NewHandle(0);
    if (list == nullptr) return false;
    SetReservationList(list);
  }
  const int32_t listSize = tb::GetHandleSize(list);
  int32_t offset = 0;
  int32_t replaced = 0;
  while (offset < listSize) {
    const int32_t recSize = ReservationRecSize(list, offset);
    if (recSize == 0) return false;  // damaged: nothing is put behind it
    const int16_t owner = OwnerAt(list, offset);
    // Stops at the first owner not below the new one. With owners 2, 5, 9, storing 5 replaces the
    // second record and storing 7 goes in before 9.
    if (owner < ownerId) {
      offset += recSize;
      continue;
    }
    if (owner == ownerId) {
      // The member's earlier reservation gives way; a signed-in owner is told by a beep.
      if (ReadAt<int16_t>(*list, offset + kReserveOwnerAt) > 0) tb::SysBeep(1);
      replaced = recSize;
    }
    break;
  }
  // With a nil target Munger replaces the given number of bytes at the offset; a length of 0
  // inserts.
  if (tb::Munger(list, offset, nullptr, replaced, record, size) < 0) return false;
  // The stored record carries its owner and its size.
  std::memcpy(*list + offset + kReserveOwnerAt, &ownerId, sizeof ownerId);
  // Later walks step by this field, so it must equal the number of bytes just put in.
  std::memcpy(*list + offset + kReserveSizeAt, &size, sizeof size);
  return true;
}

bool StorePendingReservation(tb::Handle pending, int16_t memberId) {
  const int32_t size = PendingReserveSize(pending);
  if (size <= 0) return false;
  const tb::SignedByte state = tb::HGetState(pending);
  tb::HLock(pending);
  const bool stored = StoreReservation(*pending, size, memberId);
  // Putting the saved state back, instead of unlocking, leaves a handle locked that was locked
  // before.
  tb::HSetState(pending, state);
  return stored;
}

void DrwReservations() {
  tb::Handle list = gList;
  if (ListSize(list) < kReserveHeadSize) return;
  if (gPlotPass() != 0 || gPrinting() != 0 || !IsScreenTarget()) return;
  const bool fract = SetPlanFractFonts(false);
  const int16_t story = GetCurStory();
  const tb::SignedByte state = tb::HGetState(list);
  tb::HLock(list);
  // Others' areas go first and own ones second, so own outlines and labels end up on top where
  // they overlap.
  for (int pass = 0; pass < 2; ++pass) {
    const bool ownPass = pass == 1;
    int32_t offset = 0;
    while (const int32_t size = ReservationRecSize(list, offset)) {
      const char* rec = *list + offset;
      const int16_t owner = ReadAt<int16_t>(rec, kReserveOwnerAt);
      const bool own = GetCoreHooks().isAreaMine(owner);
      if (own == ownPass && ReadAt<uint8_t>(rec, kReserveActiveAt) != 0 && IsReservationOnStory(list, offset, story)) {
        DrwReservation(list, offset, own);
      }
      offset += size;
    }
  }
  tb::HSetState(list, state);
  if (fract) SetPlanFractFonts(true);
}

// Until this has run, the redraw passes do not reach ReservationPass.
void InstallReservationDrawer() { SetPassDrawer(kReservationDrawer, ReservationPass); }
