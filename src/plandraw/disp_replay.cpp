// The replay of the display lists: one walk per list, one drawer per opcode.
#include <cstdint>
#include <cstring>

#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/text_measure.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_primitives.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/window_list.h"

namespace {

constexpr int32_t kHeadSize = static_cast<int32_t>(sizeof(DispRec));

// One record of a walk: its bytes, its checked size, its header.
struct RecView {
  const uint8_t* p;
  int32_t size;
  DispRec h;
};

void CallHook(const RecView& r) {
  if (DispReplayHook hook = GetDispReplayHook(r.h.opcode)) {
    DispReplayArgs args{};
    args.rec = r.p;
    args.size = r.size;
    args.head = r.h;
    hook(args);
  }
}

// Draws one record. False when a size inside it is bad (the walk then ends as for a bad step).
bool ReplayRecord(const RecView& r) {
  switch (r.h.opcode) {
    case kDispHotspot:
    case kDispPictElem:
    case kDispCamera:
    case kDispCamLink:
    case kDispSymbPict:
      CallHook(r);
      return true;
    default:
      return true;
  }
}

// Selects the record's pen; a pen-101 record first puts its colour into the program colour of pen 101.
void SelectRecordPen(const RecView& r) {
  if (r.h.pen == kDispRGBPen && r.size >= kDispRGBMinSize) {
    tb::RGBColor c;
    std::memcpy(&c, r.p + kDispRGBOffset, sizeof c);
    tb::RGBColor cur;
    GetProgramPenColor(kDispRGBPen, &cur);
    if (cur.red != c.red || cur.green != c.green || cur.blue != c.blue) {
      SetProgramPenColor(kDispRGBPen, c);
      if (GetCurPenFore() == kDispRGBPen) ForgetPenFore();
    }
  }
  if (r.h.pen != GetCurPenFore()) SetPenFore(r.h.pen);
}

// The step to the next record: 16 into a group, the own size of a wall record, else the size. 0 for
// a bad one.
int32_t RecordStep(const RecView& r) {
  if (IsDispGroupOpcode(r.h.opcode)) return kHeadSize;
  if (r.h.opcode == kDispWall || r.h.opcode == kDispWallB) {
    if (r.size < kHeadSize + 4) return 0;
    const int32_t own = ReadDispRec<int32_t>(r.p + offsetof(DispWallRec, ownSize));
    return own > 0 && own <= r.size ? own : 0;
  }
  return r.size;
}

}  // namespace

void DrwDispList(tb::GrafPtr window, tb::Handle* rgn, DispList* list) {
  (void)window;
  (void)rgn;
  if (list == nullptr || list->data == nullptr || *list->data == nullptr || list->used < 1) return;
  if (tb::GetHandleSize(list->data) < list->used) {
    DispBadRecordAlert();
    return;
  }
  const tb::SignedByte state = tb::HGetState(list->data);
  tb::HLock(list->data);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(*list->data);
  const int32_t used = list->used;
  int32_t offset = 0;
  while (offset < used) {
    if (CheckUserBreak()) break;
    if (offset > used - kHeadSize) {
      DispBadRecordAlert();
      break;
    }
    RecView r{base + offset, 0, ReadDispRec<DispRec>(base + offset)};
    if (r.h.size <= 0 || r.h.size > used - offset) {
      DispBadRecordAlert();
      break;
    }
    r.size = r.h.size;
    SelectRecordPen(r);
    if (!ReplayRecord(r)) {
      DispBadRecordAlert();
      break;
    }
    const int32_t step = RecordStep(r);
    if (step <= 0) {
      DispBadRecordAlert();
      break;
    }
    offset += step;
  }
  tb::HSetState(list->data, state);
}

void DrwDispLists(tb::GrafPtr window) {
  const int16_t oldPen = GetCurPenFore();
  SetPenFore(255);
  const bool fractChanged = SetPlanFractFonts(true);
  PushCursor(kWatchCursorKind);
  const WinKind kind = GetWinKind(window);
  if (kind == 21 || kind == 24) {
    DrwOpeningRef(window);
  } else if (kind == 20) {
    DrwCamPath();
  }
  tb::Handle rgn = nullptr;
  const bool roomsFirst = gRoomFillOrder() == 3;
  DrwDispList(window, &rgn, roomsFirst ? &gRoomDispList() : &gFillDispList());
  DrwDispList(window, &rgn, roomsFirst ? &gFillDispList() : &gRoomDispList());
  DrwDispList(window, &rgn, &gMainDispList());
  DrwDispList(window, &rgn, &gTopDispList());
  PopCursor();
  if (fractChanged) SetPlanFractFonts(false);
  SetPenFore(oldPen);
  if (rgn != nullptr) tb::DisposeHandle(rgn);
}
