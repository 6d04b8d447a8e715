#include "windows/palette_dispatch.h"

#include <cstdio>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "geom/elem_ref_points.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/view_camera_values.h"
#include "windows/window_records.h"

namespace {

PaletteSeams gSeams;
NavPaletteRec gView{};

// Where an item of a navigation palette keeps its value, and its bit of the change mask.
enum Slot : int8_t {
  kNone = -1, kV0 = 0, kV1, kV2, kV3, kV4, kV5, kV6, kV7, kName, kProj, kOption, kInt1, kInt2, kV13, kV14, kV15, kFlags
};
struct ItemSlot {
  int16_t item;
  Slot slot;
  uint32_t bit;
  bool folded;  // the azimuth-like value 4, shown through FoldAngle
};
constexpr ItemSlot kPath[] = {{11, kV6, 0x20, false},   {12, kV7, 0x40, false},  {13, kV0, 0x10, false},
                              {14, kV1, 0x80, false},   {15, kV2, 0x100, false}, {16, kV3, 0x4, false},
                              {17, kV5, 0x400, false},  {18, kV4, 0x200, true},  {38, kOption, 0x2, false},
                              {30, kProj, 0x1, false},  {31, kProj, 0x1, false}};
constexpr ItemSlot kNetwork[] = {{11, kName, 0x20000, false}, {12, kV6, 0x20, false}, {13, kV5, 0x400, false},
                                 {14, kV4, 0x200, true},      {21, kProj, 0x1, false}, {22, kProj, 0x1, false}};
constexpr ItemSlot kOrbit[] = {{11, kV13, 0x2000, false}, {12, kV5, 0x400, false},   {13, kV4, 0x200, true},
                               {14, kProj, 0x1, false},   {15, kProj, 0x1, false},   {17, kInt1, 0x800, false},
                               {18, kV7, 0x40, false},    {19, kV15, 0x8000, false}, {20, kV2, 0x100, false},
                               {21, kInt2, 0x1000, false}, {22, kV14, 0x4000, false}, {32, kFlags, 0x10000, false},
                               {33, kFlags, 0x10000, false}, {36, kFlags, 0x10000, false}};

struct Table {
  const ItemSlot* items;
  size_t n;
};
Table TableOf(int16_t dialogId) {
  switch (dialogId) {
    case kNavPathPalette: return {kPath, sizeof kPath / sizeof kPath[0]};
    case kNavNetworkPalette: return {kNetwork, sizeof kNetwork / sizeof kNetwork[0]};
    case kNavOrbitPalette: return {kOrbit, sizeof kOrbit / sizeof kOrbit[0]};
    default: return {nullptr, 0};
  }
}

double* DoubleSlot(NavPaletteRec* rec, Slot s) {
  if (s >= kV0 && s <= kV7) return &rec->value[s - kV0];
  if (s == kV13) return &rec->value13;
  if (s == kV14) return &rec->value14;
  if (s == kV15) return &rec->value15;
  return nullptr;
}

int16_t CurSetKind() {
  const int32_t s = GetCurCamSet();
  if (s < 1 || s > GetElemCount(kCamSetType, nullptr, false)) return -1;
  const CamSet* set = reinterpret_cast<const CamSet*>(GetCamSetRec(s));
  return set->head.state > 0 ? set->kind : -1;
}

// The open navigation palette of the current set's kind, with its dialog context made current.
tb::WindowPtr OpenNavPaletteWin(int16_t* dialogId) {
  const int16_t id = NavPaletteIdOfKind(CurSetKind());
  tb::WindowPtr w = id != 0 ? FindPaletteWin(id) : nullptr;
  if (w == nullptr || DlgContextOfWindow(w) == nullptr) return nullptr;
  SelectDlgOfWin(w);
  *dialogId = id;
  return w;
}

void ReadPalette(int16_t dialogId, NavPaletteRec* rec) {
  const Table t = TableOf(dialogId);
  for (size_t i = 0; i < t.n; ++i) {
    const ItemSlot& s = t.items[i];
    if (double* d = DoubleSlot(rec, s.slot)) {
      const double v = GetDItemValue(s.item);
      *d = s.folded ? FoldAngle(v) : v;
    } else if (s.slot == kName) {
      char text[256] = {};
      GetDItemText(s.item, text);
      std::snprintf(rec->name, sizeof rec->name, "%s", text);
    } else if (s.slot == kInt1) {
      rec->int1 = static_cast<int16_t>(GetDItemLong(s.item));
    } else if (s.slot == kInt2) {
      rec->int2 = static_cast<int16_t>(GetDItemLong(s.item));
    } else if (s.slot == kOption) {
      rec->option = static_cast<uint8_t>(GetDItemLong(s.item));
    }
  }
}

void WritePalette(int16_t dialogId, const NavPaletteRec& rec) {
  const Table t = TableOf(dialogId);
  NavPaletteRec r = rec;
  for (size_t i = 0; i < t.n; ++i) {
    const ItemSlot& s = t.items[i];
    if (double* d = DoubleSlot(&r, s.slot)) {
      SetDItemValue(s.item, false, s.folded ? FoldAngle(*d) : *d);
    } else if (s.slot == kName) {
      SetDItemText(s.item, r.name);
    } else if (s.slot == kInt1) {
      SetDItemValue(s.item, false, r.int1);
    } else if (s.slot == kInt2) {
      SetDItemValue(s.item, false, r.int2);
    } else if (s.slot == kOption) {
      SetDItemValue(s.item, false, r.option);
    }
  }
  GrayDItem(5, !NavDeleteEnabled());
  ClearDItemsChanged();
}

bool ItemChanged(int16_t item) { return IsDItemChanged(item); }

void NavPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event, int16_t dialogId) {
  if (DlgContextOfWindow(window) == nullptr) return;
  SelectDlgOfWin(window);
  tb::DialogPtr dialog = nullptr;
  int16_t item = 0;
  if (!tb::IsDialogEvent(&event) || !tb::DialogSelect(&event, &dialog, &item)) return;
  if (item == 2) {
    NavPaletteRec rec = gView;
    ReadPalette(dialogId, &rec);
    ApplyNavValues(dialogId, rec, NavChangeMask(dialogId, ItemChanged));
    ClearDItemsChanged();
  }
  GrayDItem(5, !NavDeleteEnabled());
}

}  // namespace

PaletteSeams& PaletteSeamTable() { return gSeams; }
NavPaletteRec& ViewNavValues() { return gView; }

int16_t NavPaletteIdOfKind(int16_t setKind) {
  switch (setKind) {
    case 0: return kNavPathPalette;
    case 10: return kNavNetworkPalette;
    case 11: return kNavOrbitPalette;
    default: return 0;
  }
}

uint32_t NavChangeMask(int16_t dialogId, bool (*changed)(int16_t item)) {
  const Table t = TableOf(dialogId);
  uint32_t mask = 0;
  for (size_t i = 0; i < t.n; ++i) {
    if (changed(t.items[i].item)) mask |= t.items[i].bit;
  }
  return mask;
}

bool NavDeleteEnabled() {
  const int32_t n = GetElemCount(kCamSetType, nullptr, false);
  int32_t live = 0;
  for (int32_t i = 1; i <= n && live < 2; ++i) {
    if (GetCamSetRec(i)->state > 0) ++live;
  }
  return live > 1;
}

void ApplyNavValues(int16_t dialogId, const NavPaletteRec& rec, uint32_t mask) {
  (void)dialogId;
  int32_t camIndex = 0;
  const int32_t count = CountSelCameras(&camIndex);
  if (count == 0) {
    gView = rec;
    return;
  }
  if (mask != 0 && gSeams.applyCameraValues != nullptr) gSeams.applyCameraValues(count, camIndex, mask, rec);
}

void DispatchPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  if (window == nullptr) return;
  const int16_t id = GetPaletteDlgId(window);
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  switch (id) {
    case kNavPathPalette:
    case kNavNetworkPalette:
    case kNavOrbitPalette:
      NavPaletteEvent(window, event, id);
      break;
    case 1301:
      if (gSeams.criteriaEvent != nullptr) gSeams.criteriaEvent(window, event);
      break;
    case 1914:
      if (gSeams.watchEvent != nullptr) gSeams.watchEvent(window, event);
      break;
    case kSharedProjectPalette:
      if (gSeams.sharedEvent != nullptr) gSeams.sharedEvent(window, event);
      break;
    default:
      DispatchToolPaletteEvent(window, event);
      return;  // the tool palettes keep their own port and colours
  }
  if (old != nullptr) tb::SetPort(old);
  tb::ForeColor(tb::blackColor);
}

void ClosePaletteDialog(tb::WindowPtr window) {
  const int16_t id = GetPaletteDlgId(window);
  switch (id) {
    case kNavPathPalette:
    case kNavNetworkPalette:
    case kNavOrbitPalette:
      if (DlgContextOfWindow(window) != nullptr) {
        SelectDlgOfWin(window);
        NavPaletteRec rec = gView;
        ReadPalette(id, &rec);
        ApplyNavValues(id, rec, NavChangeMask(id, ItemChanged));
      }
      break;
    case 1301:
      if (gSeams.criteriaClose != nullptr) gSeams.criteriaClose(window);
      break;
    case 1914:
      if (gSeams.endDebugRun != nullptr) gSeams.endDebugRun();
      break;
    case kSharedProjectPalette:
      if (gSeams.sharedClose != nullptr) gSeams.sharedClose(window);
      break;
    default:
      break;  // a tool palette: the window's disposal forgets it (window_create.cpp DisposeWin)
  }
}

void FillNavPalette() {
  int16_t id = 0;
  if (OpenNavPaletteWin(&id) == nullptr) return;
  NavPaletteRec rec = gView;
  ReadPalette(id, &rec);
  int32_t cam = 0;
  if (CountSelCameras(&cam) == 0) gView = rec;
}

void UpdViewPalette() {
  int16_t id = 0;
  if (OpenNavPaletteWin(&id) == nullptr) return;
  int32_t cam = 0;
  NavPaletteRec rec = gView;
  if (CountSelCameras(&cam) > 0) GetCamPaletteData(cam, &rec);
  WritePalette(id, rec);
}

void UpdCameraPalette() { UpdViewPalette(); }
