#include "planfile/settings_sects.h"
#include "planfile/old_env_sects.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "addons/addon_startup.h"
#include "base/byte_order.h"
#include "base/tools_typesets.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "library/lib_part_list.h"
#include "library/loaded_lib.h"
#include "M/store/env_record.h"
#include "M/store/model_file.h"
#include "plandraw/draw_startup.h"
#include "windows/color_palettes.h"
#include "windows/view_contexts.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "database/plan_stream.h"
#include "planfile/prefs_blocks.h"
#include "planfile/settings_sects_tools.h"
#include "planfile/view_keyframes.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/print.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "settings/plan_settings.h"
#include "shell/run_state.h"
#include "tools/section_tool.h"
#include "M/store/view3d_access.h"

namespace {

// One field of a section image: int16 'h', int32 'l', double 'd', a zero-terminated text 's' of len
// bytes, or 'k' a module record of len bytes whose field layout is its module's. Bytes not listed are
// single bytes (nothing to swap).
struct SectField {
  int16_t off;
  char kind;
  int16_t len;
};

struct SectDesc {
  int16_t id;
  int16_t size;
  std::vector<SectField> fields;
};

std::vector<SectField> Shorts(int16_t from, int n) {
  std::vector<SectField> f;
  for (int i = 0; i < n; ++i) f.push_back({static_cast<int16_t>(from + 2 * i), 'h', 2});
  return f;
}
std::vector<SectField> Doubles(int16_t from, int n) {
  std::vector<SectField> f;
  for (int i = 0; i < n; ++i) f.push_back({static_cast<int16_t>(from + 8 * i), 'd', 8});
  return f;
}
std::vector<SectField> Join(std::initializer_list<std::vector<SectField>> parts) {
  std::vector<SectField> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
SectField Rec(int16_t off, int16_t len) { return {off, 'k', len}; }
SectField Str(int16_t off, int16_t len) { return {off, 's', len}; }
SectField L(int16_t off) { return {off, 'l', 4}; }

// The fixed-size sections in writing order; 313 is also written alone for section windows.
const std::vector<SectDesc>& Descs() {
  static const std::vector<SectDesc> descs = {
      {316, 104, {Rec(0, 104)}},
      {317, 120, {Rec(0, 120)}},
      {318, 120, {Rec(0, 120)}},
      {319, 72, Join({Shorts(0, 2), Shorts(6, 1), {L(8), L(12), Str(16, 16)}, Shorts(32, 1)})},
      {320, 72, Join({Shorts(0, 2), Shorts(6, 1), {L(8), L(12), Str(16, 16)}, Shorts(32, 1)})},
      {473, 80, {Rec(0, 80)}},
      {474, 120, {Rec(0, 120)}},
      {475, 96, {Rec(0, 96)}},
      {323, 320, Join({Shorts(0, 3), Doubles(8, 2), Shorts(32, 6), Doubles(48, 3), Shorts(80, 4), Doubles(88, 3),
                       Shorts(116, 1), {Rec(128, 72), Rec(208, 72)}})},
      {324, 128, Join({Shorts(0, 3), Doubles(8, 3), Shorts(48, 1), Shorts(52, 2), Doubles(56, 4), Shorts(88, 2)})},
      {476, 128, {Rec(0, 12), {12, 'h', 2}, Rec(14, 114)}},
      {451, 32, Join({Shorts(0, 4), {Str(16, 16)}})},
      {284, 72, Join({Shorts(0, 3), {Str(8, 16)}, Shorts(24, 3), {Str(32, 16)}, Shorts(48, 3)})},
      {452, 112, {Rec(0, 112)}},
      {327, 168, Join({Shorts(0, 1), Doubles(8, 1), {Rec(16, 48)}, Doubles(80, 4), Shorts(128, 3), Shorts(134, 3),
                       Shorts(140, 2), {L(144)}, Doubles(152, 1)})},
      {459, 240, Join({Shorts(2, 2), Shorts(14, 3), Doubles(24, 2), Shorts(48, 3), {Rec(56, 16), Rec(88, 104)},
                       Shorts(218, 1)})},
      {515, 360, Join({Shorts(0, 1), Shorts(4, 2), Doubles(8, 1), Shorts(42, 3), Doubles(48, 2), Shorts(64, 1),
                       {Rec(72, 120), Rec(208, 120)}})},
      {331, 48, Join({{L(0)}, Shorts(4, 2), {L(12)}})},
      {107, 124, {Rec(0, 124)}},
      {95, 14, {}},
      {311, 212, {Rec(0, 176), Rec(176, 36)}},
      {291, 24, {L(0), L(4), L(8), Rec(12, 12)}},
      {460, 88, Join({{L(0)}, Shorts(4, 2)})},
      {456, 168, Join({Doubles(0, 8), Shorts(68, 2), {Str(72, 32)}, Doubles(104, 3), Shorts(146, 1)})},
      // The room listing's record (its story range swapped), then a record kept as read.
      {458, 96, Join({Shorts(0, 2), {Rec(48, 48)}})},
      {462, 200, Join({Shorts(0, 3), Doubles(16, 1), {Str(24, 72)}, Shorts(96, 4), Doubles(104, 3), Shorts(128, 1)})},
      {463, 128, {Rec(0, 120), {120, 'd', 8}}},
      {464, 56, Join({Shorts(0, 3), {Str(8, 48)}})},
      {518, 112, {Rec(0, 112)}},
      {313, 696, Join({Doubles(0, 2), Shorts(16, 2), Doubles(24, 80)})},
      {312, 56, Join({Doubles(0, 2), Shorts(16, 3), Shorts(22, 2), Shorts(26, 3), Shorts(32, 1), Shorts(34, 3),
                      Shorts(40, 1)})},
  };
  return descs;
}

const SectDesc* FindDesc(int16_t id) {
  for (const SectDesc& d : Descs()) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

// The kept images, created zeroed on first use.
std::map<int16_t, std::vector<uint8_t>>& Images() {
  static std::map<int16_t, std::vector<uint8_t>> images;
  return images;
}
std::vector<uint8_t>& Image(const SectDesc& d) {
  auto& img = Images()[d.id];
  if (img.size() != static_cast<size_t>(d.size)) img.assign(static_cast<size_t>(d.size), 0);
  return img;
}

tb::Handle gList310 = nullptr;    // 8-byte head + entries
tb::Handle gLibNames = nullptr;   // library part list: names
tb::Handle gLibIndex = nullptr;   // library part list: offsets
// The placed parts name parts of the loaded library (not the indices of a list just read).
bool gPartsBound = true;

constexpr int32_t k310Head = 8, k310Entry = 80;
constexpr int32_t k332Head = 40, k332Entry = 120;
constexpr int32_t kMaxListEntries = 1 << 16;

void Kill(tb::Handle* h) {
  if (*h != nullptr) tb::DisposeHandle(*h);
  *h = nullptr;
}

int16_t Write(const void* data, int32_t n) { return StreamWrite(PlanRefNum(), &n, data); }
int16_t ReadInto(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = StreamRead(PlanRefNum(), &got, data);
  if (err != 0) return err;
  return got == n ? 0 : tb::eofErr;
}

void SwapFields(const SectDesc& d, uint8_t* img, const std::vector<uint8_t>& previous) {
  for (const SectField& f : d.fields) {
    uint8_t* p = img + f.off;
    switch (f.kind) {
      case 'h': SwapShort(p); break;
      case 'l': SwapLong(p); break;
      case 'd': SwapDouble(p); break;
      case 's':
        p[f.len - 1] = 0;
        TranslateTextField(reinterpret_cast<char*>(p), static_cast<size_t>(f.len));
        break;
      default:  // a module record whose layout this module does not know: keep what was there
        std::memcpy(p, previous.data() + f.off, static_cast<size_t>(f.len));
        break;
    }
  }
}

}  // namespace

int32_t BoundIdCounter(int32_t counter) {
  if (counter < 1) return 1;
  return counter > kMaxIdCounter ? kMaxIdCounter : counter;
}

namespace {

double DoubleAt(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void PutDoubleAt(uint8_t* p, double v) { std::memcpy(p, &v, sizeof v); }

// The default record of a construction tool read from a file: taken when it passes the tool's
// check, else the tool keeps its own. The image then holds what is in force.
template <typename Rec>
void TakeToolRecord(uint8_t* img, Rec* current) {
  Rec rec;
  std::memcpy(&rec, img, sizeof rec);
  if (CheckToolRecord(&rec)) *current = rec;
  std::memcpy(img, current, sizeof rec);
}

template <typename Rec>
void PutToolRecord(uint8_t* img, const Rec& current) {
  std::memcpy(img, &current, sizeof current);
}

// Fills the module values into an image.
void KeepListSect(uint8_t*) {}
bool TakeListSect(const uint8_t*) { return true; }
ListSettingsSectHooks gListSectHooks{KeepListSect, TakeListSect, KeepListSect, TakeListSect};
void NoProjReset() {}
ProjSettingsSectHooks gProjSectHooks{KeepListSect, TakeListSect, NoProjReset};

void Gather(int16_t id, uint8_t* img) {
  GatherDraftingToolSect(id, img);
  switch (id) {
    case 316: PutToolRecord(img, ToolDefaults().wall); break;
    case 518: PutToolRecord(img, ToolDefaults().wall2); break;
    case 452: PutToolRecord(img, ToolDefaults().colu); break;
    case 473: PutToolRecord(img, ToolDefaults().ceil); break;
    case 474: PutToolRecord(img, ToolDefaults().oldRoof); break;
    case 475: PutToolRecord(img, ToolDefaults().newRoof); break;
    case 463: PutToolRecord(img, ToolDefaults().room); break;
    case 317: GetLibDefault(kLibDefaultWindow, nullptr, nullptr, img); break;
    case 318: GetLibDefault(kLibDefaultDoor, nullptr, nullptr, img); break;
    case 324:
      PutShortAt(img + 4, PlanSettings().fonts[0]);
      PutShortAt(img + 88, PlanSettings().fonts[1]);
      break;
    case 476:
      PutToolRecord(img, SectionToolSets());
      PutShortAt(img + 12, PlanSettings().fonts[2]);
      break;
    case 327:
      std::memcpy(img + 128, &GetBaseColor1(), 6);
      std::memcpy(img + 134, &GetBaseColor2(), 6);
      PutShortAt(img + 140, ToolCode());
      PutLongAt(img + 144, CurDrawScale().denom);
      break;
    case 331: PutLongAt(img, GetUnIdCounter()); break;
    case 460: gListSectHooks.gather(img); break;
    case 458: gListSectHooks.gatherRooms(img); break;
    case 456: PutShortAt(img + 146, CurStoryInfo().curCamSet); break;
    case 311: gProjSectHooks.gather(img); break;
    case 312: std::memcpy(img, CurLight3D(), kLight3DSettingsSize); break;
    case 107: {
      tb::Handle pr = PrintRecordHandle();
      if (pr != nullptr && tb::GetHandleSize(pr) >= 124) std::memcpy(img, *pr, 124);
      break;
    }
    default: break;
  }
}

// Puts the values of a read image where they belong, with the corrections of the reader.
void Apply(int16_t id, uint8_t* img, bool swapped, bool inSettingsFile, const std::vector<uint8_t>& previous) {
  switch (id) {
    case 95:
      img[5] = 0;
      img[13] = img[8];
      break;
    case 323:
    case 515:
    case 451:
    case 284:
    case 464: TakeDraftingToolSect(id, img); break;
    case 324:
      PlanSettings().fonts[0] = GetShortAt(img + 4);
      PlanSettings().fonts[1] = GetShortAt(img + 88);
      TakeDraftingToolSect(id, img);
      break;
    case 476: {
      PlanSettings().fonts[2] = GetShortAt(img + 12);
      // The section tool keeps its own font: the section's word at 12 is the plan's text font.
      PutShortAt(img + 12, SectionToolSets().font);
      TakeToolRecord(img, &SectionToolSets());
      PutShortAt(img + 12, PlanSettings().fonts[2]);
      break;
    }
    case 316: TakeToolRecord(img, &ToolDefaults().wall); break;
    case 460:
      // The element listing's settings; a record the listing refuses leaves them as they were.
      if (!gListSectHooks.take(img)) std::memcpy(img, previous.data(), previous.size());
      break;
    case 458:
      // The room listing's settings in the first record; the second is kept as read.
      if (!gListSectHooks.takeRooms(img)) std::memcpy(img, previous.data(), std::min<size_t>(previous.size(), 48));
      break;
    case 518: TakeToolRecord(img, &ToolDefaults().wall2); break;
    case 452: TakeToolRecord(img, &ToolDefaults().colu); break;
    case 473: TakeToolRecord(img, &ToolDefaults().ceil); break;
    case 474: TakeToolRecord(img, &ToolDefaults().oldRoof); break;
    case 475: TakeToolRecord(img, &ToolDefaults().newRoof); break;
    case 317:
    case 318: {
      // The window's and the door's settings block: taken when it can be a default; the image then
      // holds what is in force. The default part is not in the block: a file's index names no part
      // of the loaded library.
      const int16_t libId = id == 317 ? kLibDefaultWindow : kLibDefaultDoor;
      OpeningSettings rec;
      std::memcpy(&rec, img, sizeof rec);
      if (CheckOpeningDefault(&rec)) SetLibDefault(libId, nullptr, nullptr, &rec);
      GetLibDefault(libId, nullptr, nullptr, img);
      break;
    }
    case 327: {
      int16_t tool = GetShortAt(img + 140);
      if (tool > 26) tool = 1;
      PutShortAt(img + 140, tool);
      if (DoubleAt(img + 152) < 0.01) PutDoubleAt(img + 152, 1.0);
      SetToolCode(tool);
      tb::RGBColor base1{}, base2{};
      std::memcpy(&base1, img + 128, 6);
      std::memcpy(&base2, img + 134, 6);
      SetBaseColor1(base1);
      SetBaseColor2(base2);
      if (inSettingsFile) {
        std::memcpy(img + 144, previous.data() + 144, 4);
      } else if (GetLongAt(img + 144) > 0) {
        CurDrawScale().denom = GetLongAt(img + 144);
        CurDrawScale().factor = CurDrawScale().denom * 0.001;
      }
      break;
    }
    case 331:
      if (inSettingsFile) {
        std::memcpy(img, previous.data(), 4);
        std::memcpy(img + 12, previous.data() + 12, 4);
      }
      // A counter from a file is bounded: ids are handed out by counting it up.
      PutLongAt(img, BoundIdCounter(GetLongAt(img)));
      SetUnIdCounter(GetLongAt(img));
      break;
    case 456:
      if (inSettingsFile) std::memcpy(img + 146, previous.data() + 146, 2);
      else CurStoryInfo().curCamSet = GetShortAt(img + 146);
      TakeDraftingToolSect(id, img);
      break;
    case 463: {
      // The stamp part is a part of the loaded library, which a file's index does not name: the
      // tool keeps its own (it looks one up by its category when it has none).
      PutLongAt(img + offsetof(RoomSettings, stampPart), ToolDefaults().room.stampPart);
      TakeToolRecord(img, &ToolDefaults().room);
      if (DoubleAt(img + 120) < 0.0001) {
        PutDoubleAt(img + 120, 3.0);
        std::memcpy(&ToolDefaults().room, img, sizeof(RoomSettings));
      }
      break;
    }
    case 311:
      // The plan's 3D projection; a record that cannot be one leaves the projection as it was. The
      // image then holds what is in force.
      if (!swapped) gProjSectHooks.take(img);
      gProjSectHooks.gather(img);
      break;
    case 312: {
      // The document's light: its view state takes the light direction and colours at once.
      Light3DSettings light{};
      std::memcpy(&light, img, sizeof light);
      SetLight3DSettings(light);
      ApplyPrefColors3D(false);
      break;
    }
    case 107: {
      // The page setup of the other platform is not taken: the printer's default stands in.
      tb::Handle pr = PrintRecordHandle();
      if (pr == nullptr || tb::GetHandleSize(pr) < 124) break;
      auto* rec = reinterpret_cast<tb::THPrint>(pr);
      tb::PrOpen();
      if (swapped) {
        tb::PrintDefault(rec);
      } else {
        std::memcpy(*pr, img, 124);
        tb::PrValidate(rec);
      }
      tb::PrClose();
      std::memcpy(img, *pr, 124);
      break;
    }
    default: break;
  }
}

// The floor plan's zoom history as it is now into a view section image (313): the count at 16 and
// again at 18, the boxes from 24; the view origin at 0 stays. Only while the plan's database is the
// one in use, so that its context (and so the live view) is the plan window's; a section window's
// view section, written from its own data, keeps what was read for it. A live history without an
// entry leaves the image as it is.
void GatherPlanZoomHistory(uint8_t* img, size_t size) {
  if (DbWinKind() != kFloorPlanWinKind) return;
  const LiveView& live = GetLiveView();
  if (live.zoomCount < 1 || live.zoomCount > kZoomHistoryLen) return;
  constexpr size_t kBoxesAt = 24;
  if (size < kBoxesAt + sizeof(Box) * kZoomHistoryLen) return;
  std::memset(img + kBoxesAt, 0, sizeof(Box) * kZoomHistoryLen);
  std::memcpy(img + kBoxesAt, live.zoomHist, sizeof(Box) * static_cast<size_t>(live.zoomCount));
  PutShortAt(img + 16, live.zoomCount);
  PutShortAt(img + 18, live.zoomCount);
}

int16_t WriteFixed(const SectDesc& d, bool planView = false) {
  std::vector<uint8_t> img = Image(d);
  Gather(d.id, img.data());
  if (planView && d.id == kSectViewHistory) GatherPlanZoomHistory(img.data(), img.size());
  int16_t err = PutSectHead(d.id, d.size);
  if (err == 0) err = Write(img.data(), d.size);
  return err;
}

int16_t WriteCounted(int16_t id, tb::Handle* list, int32_t head, int32_t entry) {
  int32_t count = 0;
  if (*list != nullptr && tb::GetHandleSize(*list) >= head) {
    count = id == kSectCountedList ? GetShortAt(**list + 6) : GetLongAt(**list);
  }
  if (count < 0) return 1;
  if (*list == nullptr || static_cast<int64_t>(tb::GetHandleSize(*list)) < head + int64_t{count} * entry) {
    // No list, or one that does not hold its entries: an empty one.
    std::vector<uint8_t> empty(static_cast<size_t>(head), 0);
    int16_t err = PutSectHead(id, head);
    if (err == 0) err = Write(empty.data(), head);
    return err;
  }
  const int32_t n = head + count * entry;
  int16_t err = PutSectHead(id, n);
  if (err == 0) err = Write(**list, n);
  return err;
}

int16_t WriteHandleSect(int16_t id, tb::Handle h) {
  const int32_t n = h != nullptr ? tb::GetHandleSize(h) : 0;
  int16_t err = PutSectHead(id, n);
  if (err == 0 && n > 0) err = Write(*h, n);
  return err;
}

// A counted list: head, then count entries; the stored length must be exactly that.
int16_t ReadCounted(int16_t id, int32_t length, tb::Handle* list, int32_t head, int32_t entry) {
  const bool swap = SwapOnRead();
  if (length < head) return -1;
  std::vector<uint8_t> h(static_cast<size_t>(head));
  int16_t err = ReadInto(h.data(), head);
  if (err != 0) return err;
  int32_t count = 0;
  if (id == kSectCountedList) {
    if (swap) {
      SwapShort(h.data() + 4);
      SwapShort(h.data() + 6);
    }
    count = GetShortAt(h.data() + 6);
  } else {
    if (swap) SwapValues(h.data(), 4, head / 4);
    count = GetLongAt(h.data());
  }
  if (count < 0 || count > kMaxListEntries || length - head != count * entry) {
    StreamSkip(length - head);
    return -1;
  }
  tb::Handle fresh = tb::NewHandleClear(head + (count + 1) * entry);
  if (fresh == nullptr) return tb::memFullErr;
  std::memcpy(*fresh, h.data(), static_cast<size_t>(head));
  err = ReadInto(*fresh + head, count * entry);
  if (err != 0) {
    tb::DisposeHandle(fresh);
    return err;
  }
  tb::SetHandleSize(fresh, head + count * entry);
  for (int32_t i = 0; swap && i < count; ++i) {
    char* e = *fresh + head + i * entry;
    if (id == kSectCountedList) {
      SwapShort(e);
      SwapShort(e + 4);
      SwapValues(e + 8, 8, 9);
    } else {
      e[31] = 0;
      TranslateTextField(e, 32);
      SwapShort(e + 32);
      SwapShort(e + 34);
      SwapLong(e + 36);
      SwapValues(e + 40, 8, 9);
    }
  }
  Kill(list);
  *list = fresh;
  return 0;
}

// Section 332: the keyframe list's state, then its records in use.
int16_t WriteViewKeyList() {
  ViewKeyList state = gViewKeyList;
  const int32_t room = gViewKeyframes != nullptr ? tb::GetHandleSize(gViewKeyframes) / k332Entry : 0;
  state.count = std::clamp(state.count, 0, room);
  state.capacity = std::max(state.capacity, state.count);
  const int32_t n = k332Head + state.count * k332Entry;
  int16_t err = PutSectHead(kSect3DViewList, n);
  if (err == 0) err = Write(&state, k332Head);
  if (err == 0 && state.count > 0) err = Write(*gViewKeyframes, state.count * k332Entry);
  return err;
}

int16_t ReadViewKeyList(int32_t length) {
  tb::Handle block = nullptr;
  const int16_t err = ReadCounted(kSect3DViewList, length, &block, k332Head, k332Entry);
  if (err != 0) {
    Kill(&block);
    return err;
  }
  return TakeStoredViewList(block) ? 0 : tb::memFullErr;
}

// Reads length bytes into a new handle; nil and the code on failure.
int16_t ReadBody(int32_t length, tb::Handle* out) {
  int32_t left = 0;
  int16_t err = PlanBytesLeft(PlanRefNum(), &left);
  if (err != 0) return err;
  if (length > left) return -1;
  tb::Handle h = tb::NewHandleClear(length);
  if (h == nullptr) return tb::memFullErr;
  err = ReadInto(*h, length);
  if (err != 0) {
    tb::DisposeHandle(h);
    return err;
  }
  *out = h;
  return 0;
}

}  // namespace

void SetListSettingsSectHooks(const ListSettingsSectHooks& hooks) {
  gListSectHooks.gather = hooks.gather != nullptr ? hooks.gather : KeepListSect;
  gListSectHooks.take = hooks.take != nullptr ? hooks.take : TakeListSect;
  gListSectHooks.gatherRooms = hooks.gatherRooms != nullptr ? hooks.gatherRooms : KeepListSect;
  gListSectHooks.takeRooms = hooks.takeRooms != nullptr ? hooks.takeRooms : TakeListSect;
}

void SetProjSettingsSectHooks(const ProjSettingsSectHooks& hooks) {
  gProjSectHooks.gather = hooks.gather != nullptr ? hooks.gather : KeepListSect;
  gProjSectHooks.take = hooks.take != nullptr ? hooks.take : TakeListSect;
  gProjSectHooks.reset = hooks.reset != nullptr ? hooks.reset : NoProjReset;
}

int32_t SettingSectSize(int16_t id) {
  const SectDesc* d = FindDesc(id);
  return d != nullptr ? d->size : 0;
}

bool IsSettingSect(int16_t id) {
  return FindDesc(id) != nullptr || id == kSectCountedList || id == kSect3DViewList || id == kSect3DEnvironment ||
         id == kSectAddOnData;
}

bool GetSettingSect(int16_t id, uint8_t* buf) {
  const SectDesc* d = FindDesc(id);
  if (d == nullptr) return false;
  std::memcpy(buf, Image(*d).data(), static_cast<size_t>(d->size));
  Gather(id, buf);
  return true;
}

bool PutSettingSect(int16_t id, const uint8_t* buf) {
  const SectDesc* d = FindDesc(id);
  if (d == nullptr) return false;
  std::vector<uint8_t> img(buf, buf + d->size);
  std::vector<uint8_t> previous = Image(*d);
  Gather(id, previous.data());
  Apply(id, img.data(), false, false, previous);
  Image(*d) = img;
  return true;
}

int16_t WriteSettingSects(bool sectionWindowOnly) {
  if (sectionWindowOnly) return WriteFixed(*FindDesc(kSectViewHistory));
  int16_t err = 0;
  for (const SectDesc& d : Descs()) {
    if (d.id == kSect3DColors) continue;  // after the 3D environment
    if (err == 0) err = WriteFixed(d, true);
    if (err == 0 && d.id == 311) err = WriteCounted(kSectCountedList, &gList310, k310Head, k310Entry);
    if (err == 0 && d.id == 291) err = WriteViewKeyList();
  }
  if (err == 0) {
    uint8_t env[kEnvSectionSize];
    PackEnvSection(env);
    err = PutSectHead(kSect3DEnvironment, kEnvSectionSize);
    if (err == 0) err = Write(env, kEnvSectionSize);
  }
  if (err == 0) err = WriteFixed(*FindDesc(kSect3DColors));
  if (err == 0) {
    tb::Handle addOn = PackAddOnData();
    err = WriteHandleSect(kSectAddOnData, addOn);
    if (addOn != nullptr) tb::DisposeHandle(addOn);
  }
  if (err == 0) err = WriteLibPartList(kSectLibPartList);
  return err;
}

void SetCountedList(tb::Handle list) {
  if (list == gList310) return;
  Kill(&gList310);
  gList310 = list;
}

bool TakeStoredViewList(tb::Handle block) {
  static_assert(k332Entry == kViewEntrySize && k332Head == sizeof(ViewKeyList));
  if (block == nullptr) return false;
  const int32_t size = tb::GetHandleSize(block);
  if (size < k332Head) {
    Kill(&block);
    return false;
  }
  ViewKeyList state{};
  std::memcpy(&state, *block, sizeof state);
  const int32_t held = (size - k332Head) / k332Entry;
  state.count = std::clamp(state.count, 0, held);
  // Room for ten more records than the block brings, as an insertion would grow it.
  tb::Handle records = tb::NewHandleClear((state.count + 10) * k332Entry);
  if (records == nullptr) {
    Kill(&block);
    return false;
  }
  std::memcpy(*records, *block + k332Head, static_cast<size_t>(state.count) * k332Entry);
  Kill(&block);
  TakeViewKeyList(state, records);
  return true;
}

int16_t ReadSettingSect(int16_t id, int32_t length, bool inSettingsFile) {
  if (length < 0) return -1;
  const bool swap = SwapOnRead();
  if (id == kSectCountedList) return ReadCounted(id, length, &gList310, k310Head, k310Entry);
  if (id == kSect3DViewList) return ReadViewKeyList(length);
  if (id == kSect3DEnvironment || id == kSectAddOnData) {
    tb::Handle body = nullptr;
    const int16_t err = ReadBody(length, &body);
    if (err != 0) return err;
    if (id == kSect3DEnvironment) {
      // The "ENV5" tag and the record, read as the model file's section 303 is (the other byte order
      // swapped in); the older record, whatever its tag, is converted; a section that cannot be used
      // resets the environment.
      const auto* bytes = reinterpret_cast<const uint8_t*>(*body);
      const bool older = length == 4 + kOldEnvRecSize || length == 4 + kOldEnvRecSize + kOldEnvPathSize;
      if (length >= 4 && (older || std::memcmp(bytes, "ENV5", 4) == 0)) {
        if (TakeEnvSectPayload(bytes + 4, length - 4, swap) == 0) ApplyPrefColors3D(false);
      } else {
        ResetEnv3D();
      }
      tb::DisposeHandle(body);
    } else if (swap) {
      // Add-on data of the other platform, whose layout belongs to the add-ons: dropped.
      tb::DisposeHandle(body);
    } else {
      UnpackAddOnData(length > 0 ? body : nullptr);
      tb::DisposeHandle(body);
    }
    return 0;
  }
  const SectDesc* d = FindDesc(id);
  if (d == nullptr) return StreamSkip(length);
  if (length != d->size) return StreamSkip(length);
  std::vector<uint8_t> img(static_cast<size_t>(d->size));
  const int16_t err = ReadInto(img.data(), d->size);
  if (err != 0) {
    // A page setup that could not be read gives way to the printer's default one.
    tb::Handle pr = PrintRecordHandle();
    if (id == 107 && pr != nullptr && tb::GetHandleSize(pr) >= 124) {
      tb::PrOpen();
      tb::PrintDefault(reinterpret_cast<tb::THPrint>(pr));
      tb::PrClose();
    }
    return err;
  }
  // What the settings are now, the module values included: kept fields come from here.
  std::vector<uint8_t> previous = Image(*d);
  Gather(id, previous.data());
  if (swap) SwapFields(*d, img.data(), previous);
  Apply(id, img.data(), swap, inSettingsFile, previous);
  Image(*d) = img;
  return 0;
}

void GetPlanLibPartList(tb::Handle* names, tb::Handle* index) {
  *names = gLibNames;
  *index = gLibIndex;
}

void SetPlanLibPartList(tb::Handle names, tb::Handle index) {
  if (names != gLibNames) Kill(&gLibNames);
  if (index != gLibIndex) Kill(&gLibIndex);
  gLibNames = names;
  gLibIndex = index;
}

void SetPlanPartsBound(bool bound) { gPartsBound = bound; }
bool PlanPartsBound() { return gPartsBound; }

int16_t WriteLibPartList(int16_t id) {
  tb::Handle names = gLibNames, index = gLibIndex;
  tb::Handle built[2] = {nullptr, nullptr};
  if (gPartsBound && CountLoadedLibParts() > 0) {
    // The elements name parts of the loaded library: its titles go with the plan.
    if (!BuildLibPartList(&built[0], &built[1])) return tb::memFullErr;
    names = built[0];
    index = built[1];
  }
  const int32_t a = names != nullptr ? tb::GetHandleSize(names) : 0;
  const int32_t b = index != nullptr ? tb::GetHandleSize(index) : 0;
  int16_t err = PutSectHead(id, 8 + a + b);
  if (err == 0) err = Write(&a, 4);
  if (err == 0) err = Write(&b, 4);
  if (err == 0 && a > 0) err = Write(*names, a);
  if (err == 0 && b > 0) err = Write(*index, b);
  for (tb::Handle h : built) {
    if (h != nullptr) tb::DisposeHandle(h);
  }
  return err;
}

int16_t ReadLibPartList(int32_t length) {
  int32_t a = 0, b = 0;
  int16_t err = StreamReadLong(PlanRefNum(), &a);
  if (err == 0) err = StreamReadLong(PlanRefNum(), &b);
  if (err != 0) return err;
  if (a < 0 || b < 0 || b % 4 != 0 || length < 8 || int64_t{a} + b != length - 8) return -1;
  tb::Handle names = nullptr, index = nullptr;
  err = ReadBody(a, &names);
  if (err == 0) err = ReadBody(b, &index);
  if (err != 0) {
    if (names != nullptr) tb::DisposeHandle(names);
    return err;
  }
  // Every offset must name an entry (int32 and a length byte) whose name lies inside the pool.
  const bool swap = SwapOnRead();
  for (int32_t i = 0; i < b / 4 && err == 0; ++i) {
    char* op = *index + 4 * i;
    if (swap) SwapLong(op);
    const int32_t off = GetLongAt(op);
    if (off < 0 || off > a - 5 || off + 5 + static_cast<uint8_t>((*names)[off + 4]) > a) {
      err = -1;
      break;
    }
    if (swap) {
      SwapLong(*names + off);
      unsigned char* name = reinterpret_cast<unsigned char*>(*names + off + 4);
      TranslateTextField(reinterpret_cast<char*>(name + 1), name[0]);
    }
  }
  if (err != 0) {
    tb::DisposeHandle(names);
    tb::DisposeHandle(index);
    return err;
  }
  SetPlanLibPartList(names, index);
  // Until they are bound, the placed parts are indices into this list.
  gPartsBound = false;
  return 0;
}

void Swap3DColorBlock(uint8_t* block) {
  const SectDesc* d = FindDesc(kSect3DColors);
  SwapFields(*d, block, std::vector<uint8_t>(static_cast<size_t>(d->size), 0));
}

namespace {

tb::Handle* const kKeptHandles[4] = {&gList310, &gViewKeyframes, &gLibNames, &gLibIndex};

tb::Handle CopyOf(tb::Handle h) {
  if (h == nullptr) return nullptr;
  tb::Handle copy = h;
  return tb::HandToHand(&copy) == tb::noErr ? copy : nullptr;
}

}  // namespace

void SaveSettingSects(SettingSectsState* state) {
  state->images.clear();
  for (const SectDesc& d : Descs()) {
    std::vector<uint8_t> img(static_cast<size_t>(d.size));
    GetSettingSect(d.id, img.data());
    state->images[d.id] = std::move(img);
  }
  for (int i = 0; i < 4; ++i) state->handles[i] = CopyOf(*kKeptHandles[i]);
  state->viewKeyList = gViewKeyList;
  state->env.assign(Env3DRecBytes(), Env3DRecBytes() + kEnv3DRecSize);
  const auto* tools = reinterpret_cast<const uint8_t*>(ToolDefaults().obj);
  state->libTools.assign(tools, tools + sizeof ToolDefaults().obj);
  state->partsBound = gPartsBound;
}

void RestoreSettingSects(SettingSectsState* state) {
  for (auto& [id, img] : state->images) PutSettingSect(id, img.data());
  for (int i = 0; i < 4; ++i) {
    Kill(kKeptHandles[i]);
    *kKeptHandles[i] = state->handles[i];
    state->handles[i] = nullptr;
  }
  gViewKeyList = state->viewKeyList;
  if (state->env.size() == static_cast<size_t>(kEnv3DRecSize)) SetEnv3DRecRange(0, kEnv3DRecSize, state->env.data());
  state->env.clear();
  if (state->libTools.size() == sizeof ToolDefaults().obj) {
    std::memcpy(ToolDefaults().obj, state->libTools.data(), state->libTools.size());
  }
  state->libTools.clear();
  gPartsBound = state->partsBound;
  state->images.clear();
}

void DropSettingSects(SettingSectsState* state) {
  for (tb::Handle& h : state->handles) Kill(&h);
  state->images.clear();
  state->env.clear();
  state->libTools.clear();
}

void ResetSettingSects() {
  Images().clear();
  gProjSectHooks.reset();
  Kill(&gList310);
  ResetViewKeyframes();
  Kill(&gLibNames);
  Kill(&gLibIndex);
  gPartsBound = true;
}
