#include "windows/palette_dispatch.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/menus.h"
#include "windows/open_windows.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "geom/elem_ref_points.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/shared_palette.h"
#include "windows/view_camera_values.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "database/table_reads.h"

namespace {

PaletteSeams gSeams;
NavPaletteRec gView{};
bool gNoFrames = false;  // the path palette's item 41 is dimmed: the set has no frames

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

// The radio buttons of the projection choice.
struct ProjItems {
  int16_t first, second;
};
ProjItems ProjItemsOf(int16_t dialogId) {
  switch (dialogId) {
    case kNavPathPalette: return {30, 31};
    case kNavNetworkPalette: return {21, 22};
    case kNavOrbitPalette: return {14, 15};
    default: return {0, 0};
  }
}

// The sun button of a palette and its azimuth field (the altitude field is the one before it).
ProjItems SunItemsOf(int16_t dialogId) {
  switch (dialogId) {
    case kNavPathPalette: return {40, 18};
    case kNavNetworkPalette: return {24, 14};
    case kNavOrbitPalette: return {16, 13};
    default: return {0, 0};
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
  // The projection's two radio buttons: the first gives 1, the second 2.
  const ProjItems p = ProjItemsOf(dialogId);
  if (p.first != 0) {
    if (GetDItemValue(p.first) > 0.0001) rec->projChoice = 1;
    else if (GetDItemValue(p.second) > 0.0001) rec->projChoice = 2;
  }
  if (dialogId == kNavOrbitPalette) {
    rec->flags = static_cast<uint8_t>((GetDItemValue(36) > 0.0001 ? 1 : 0) | (GetDItemValue(32) > 0.0001 ? 2 : 0));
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
  const ProjItems p = ProjItemsOf(dialogId);
  if (p.first != 0) {
    SetDItemValue(p.first, false, r.projChoice == 2 ? 0 : 1);
    SetDItemValue(p.second, false, r.projChoice == 2 ? 1 : 0);
  }
  if (dialogId == kNavOrbitPalette) {
    SetDItemValue(36, false, (r.flags & 1) != 0 ? 1 : 0);
    SetDItemValue(32, false, (r.flags & 2) != 0 ? 1 : 0);
    SetDItemValue(33, false, (r.flags & 2) != 0 ? 0 : 1);
  }
  GrayDItem(5, !NavDeleteEnabled());
  ClearDItemsChanged();
}

bool ItemChanged(int16_t item) { return IsDItemChanged(item); }

const CamSet* LiveSet(int32_t ind) {
  if (ind < 1 || ind > CountOf(kCamSetType)) return nullptr;
  const CamSet* set = reinterpret_cast<const CamSet*>(GetCamSetRec(ind));
  return set->head.state > 0 ? set : nullptr;
}

// The kind of the palette a dialog id shows (-1 for other ids).
int16_t KindOfPalette(int16_t dialogId) {
  switch (dialogId) {
    case kNavPathPalette: return 0;
    case kNavNetworkPalette: return 10;
    case kNavOrbitPalette: return 11;
    default: return -1;
  }
}

// The open navigation palette (of any kind) and its dialog id.
tb::WindowPtr AnyNavPaletteWin(int16_t* dialogId) {
  for (const int16_t id : {kNavPathPalette, kNavNetworkPalette, kNavOrbitPalette}) {
    if (tb::WindowPtr w = FindPaletteWin(id); w != nullptr) {
      if (dialogId != nullptr) *dialogId = id;
      return w;
    }
  }
  return nullptr;
}

bool PlanOpen() { return FindWin(kFloorPlanKind) != nullptr; }

void RedrawPlanCameraSets() {
  if (gSeams.redrawPlan != nullptr && FindWin(kFloorPlanKind) != nullptr) gSeams.redrawPlan();
}

void ClearSelectionSeam() {
  if (gSeams.clearSelection != nullptr) gSeams.clearSelection();
}

// Item 7: the live sets of the current kind, "%02d  %s" with the set's number less one and its name;
// the current one chosen.
void FillSetPopup(int16_t kind) {
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), 7, &control);
  if (menu == nullptr) return;
  for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
  int16_t chosen = 0, n = 0;
  for (int32_t i = 1; i <= CountOf(kCamSetType) && n < 255; ++i) {
    const CamSet* set = LiveSet(i);
    if (set == nullptr || set->kind != kind) continue;
    char name[33];
    std::memcpy(name, set->name, 32);
    name[32] = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%02d  %s", static_cast<int>(i - 1), name);
    unsigned char pstr[256];
    const size_t len = std::strlen(text);
    pstr[0] = static_cast<unsigned char>(len);
    std::memcpy(pstr + 1, text, len);
    // Appended as a blank item and then named, so that no character of the name acts as a menu mark.
    static const unsigned char kBlank[] = {1, ' '};
    tb::AppendMenu(menu, kBlank);
    tb::SetMenuItemText(menu, static_cast<int16_t>(n + 1), pstr);
    ++n;
    if (i == GetCurCamSet()) chosen = n;
  }
  if (control != nullptr) tb::SetControlMaximum(control, n);
  SetDItemValue(7, false, chosen > 0 ? chosen : 1);
}

// The set of the current kind at a position of the set pop-up (0 none).
int32_t SetAtPopupPos(int16_t kind, int32_t pos) {
  int32_t n = 0;
  for (int32_t i = 1; i <= CountOf(kCamSetType); ++i) {
    const CamSet* set = LiveSet(i);
    if (set == nullptr || set->kind != kind) continue;
    if (++n == pos) return i;
  }
  return 0;
}

int32_t gLastFrame = 0;
// The dialog palette (navigation, selection criteria, script watch, shared project) whose edit field
// the user clicked into: it takes the keys until a click elsewhere accepts the typing.
tb::WindowPtr gNavTyping = nullptr;

// Refills the open palette dialogId (its context current).
void FillOpenPalette(int16_t dialogId, const NavPaletteRec* given) {
  int32_t cam = 0;
  const int32_t count = CountSelCameras(&cam);
  NavPaletteRec rec = given != nullptr ? *given : gView;
  if (count > 0) GetCamPaletteData(cam, &rec);
  FillSetPopup(KindOfPalette(dialogId));
  SetDItemValue(6, false, KindOfPalette(dialogId) == 0 ? 1 : KindOfPalette(dialogId) == 11 ? 2 : 3);
  char text[256] = {};
  if (count > 0) {
    GetIndStr(text, 559, 9);
    SetDItemText(9, text);
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(count));
    SetDItemText(10, text);
  } else {
    GetIndStr(text, 559, 10);
    SetDItemText(9, text);
    SetDItemText(10, "");
  }
  if (dialogId == kNavPathPalette) {
    // The frame: the selected camera's place in its chain when exactly one is selected.
    const int32_t frame = count == 1 ? CountCamChain(cam) : 0;
    const CamSet* set = LiveSet(GetCurCamSet());
    int32_t lo = 0, hi = 0;
    if (set != nullptr && set->firstCam > 0 && set->firstCam <= GetElemCount(kCameraType, nullptr, false)) {
      std::memcpy(&lo, reinterpret_cast<const char*>(set) + 100, sizeof lo);
      if (lo < 1) lo = 1;
      std::memcpy(&hi, reinterpret_cast<const char*>(set) + 108, sizeof hi);
      if (hi <= 0) {
        const Camera* c = reinterpret_cast<const Camera*>(GetCameraRec(set->firstCam));
        hi = c->prevCam < 0 && c->prevCam > INT32_MIN ? -c->prevCam : 0;
      }
    }
    SetDItemMin(35, lo);
    SetDItemMax(35, std::max(lo, hi));
    SetDItemValue(35, false, frame);
    gLastFrame = frame;
    gNoFrames = count == 0;
    GrayDItem(41, gNoFrames);
  }
  WritePalette(dialogId, rec);
}

// The pending values applied (item 2, a frame step, the closing).
void ApplyPalette(int16_t dialogId) {
  CommitDItemNumbers(false);
  NavPaletteRec rec = gView;
  ReadPalette(dialogId, &rec);
  ApplyNavValues(dialogId, rec, NavChangeMask(dialogId, ItemChanged));
  ClearDItemsChanged();
}

// 1203: the frame number changed: the camera at that frame becomes the selected one.
void StepToFrame(int16_t dialogId) {
  const int32_t frame = GetDItemLong(35);
  if (frame == gLastFrame) return;
  ApplyPalette(dialogId);
  ClearSelectionSeam();
  const int32_t cam = frame > 0 ? GetNthCamInSet(frame) : 0;
  if (cam > 0) AddSelEntry(kSelKindCamera, cam, 1);
  FillOpenPalette(dialogId, nullptr);
}

void NavPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event, int16_t dialogId) {
  if (DlgContextOfWindow(window) == nullptr) return;
  SelectDlgOfWin(window);
  tb::DialogPtr dialog = nullptr;
  int16_t item = 0;
  // The dialog layer's filter first (number fields take only what can belong to a number), then the
  // Dialog Manager.
  tb::EventRecord e = event;
  if (!DispatchDlgFilter(window, &e, &item) && (!tb::IsDialogEvent(&e) || !tb::DialogSelect(&e, &dialog, &item))) return;
  // A click leaves the field being typed: its entry is taken over (keys keep it pending, so that a
  // number can be typed through forms that are no number yet, such as "-" or "1.").
  if (e.what == tb::mouseDown) CommitDItemNumbers(false);
  const int16_t kind = KindOfPalette(dialogId);
  if (event.what == tb::mouseDown) gNavTyping = DItemKindOf(window, item) == tb::editText ? window : nullptr;
  switch (item) {
    case 2:
      ApplyPalette(dialogId);
      FillOpenPalette(dialogId, nullptr);
      break;
    case 3:
      if (PlanOpen() && gSeams.newCamSet != nullptr && gSeams.newCamSet(kind, true) != 0) {
        SelectDlgOfWin(window);
        FillOpenPalette(dialogId, nullptr);
      }
      break;
    case 4:
      if (PlanOpen() && gSeams.renameCamSet != nullptr) {
        gSeams.renameCamSet(kind);
        SelectDlgOfWin(window);
        FillOpenPalette(dialogId, nullptr);
      }
      break;
    case 5:
      if (PlanOpen() && gSeams.deleteCamSet != nullptr && NavDeleteEnabled()) {
        const CamSet* set = LiveSet(GetCurCamSet());
        char name[33] = {};
        if (set != nullptr) std::memcpy(name, set->name, 32);
        gSeams.deleteCamSet(name, kind);
        const int16_t now = GetCurCamSetKind();
        if (now != kind) {
          CloseWin(window);
          OpenNavPalette(nullptr, 0, 0);
          return;
        }
        SelectDlgOfWin(window);
        FillOpenPalette(dialogId, nullptr);
      }
      break;
    case 6: {
      const int16_t value = static_cast<int16_t>(GetDItemLong(6));
      if (CamSetKindOfPopup(value) != kind) {
        SetCamSetKind(value);
        return;  // this palette was closed
      }
      break;
    }
    case 7:
      if (PlanOpen()) {
        const int32_t set = SetAtPopupPos(kind, GetDItemLong(7));
        if (set > 0 && set != GetCurCamSet()) {
          ClearSelectionSeam();
          SetCurCamSet(set);
          if (gSeams.loadCamSetGlobals != nullptr) gSeams.loadCamSetGlobals();
          RedrawPlanCameraSets();
          SelectDlgOfWin(window);
        }
        FillOpenPalette(dialogId, nullptr);
      }
      break;
    case 36:
    case 37:
      if (dialogId == kNavPathPalette) {
        const int32_t step = item == 37 ? 1 : -1;
        const double v = std::clamp(GetDItemValue(35) + step, GetDItemMin(35), GetDItemMax(35));
        SetDItemValue(35, false, v);
      }
      break;
    case 39:
    case 41:
      if (dialogId == kNavPathPalette && gSeams.camSetCommand != nullptr && (item == 39 || PlanOpen())) {
        gSeams.camSetCommand(item == 39 ? 1 : 2);
        SelectDlgOfWin(window);
        FillOpenPalette(dialogId, nullptr);
      }
      break;
    case 16:
    case 24:
    case 40: {
      const ProjItems sun = SunItemsOf(dialogId);
      if (sun.first == item && gSeams.sunDialog != nullptr) {
        double azimuth = FoldAngle(GetDItemValue(sun.second));
        double altitude = GetDItemValue(sun.second - 1);
        if (gSeams.sunDialog(&azimuth, &altitude)) {
          SelectDlgOfWin(window);
          SetDItemValue(sun.second, true, FoldAngle(azimuth));
          SetDItemValue(sun.second - 1, true, altitude);
        }
        SelectDlgOfWin(window);
      }
      break;
    }
    default:
      break;
  }
  if (FindPaletteWin(dialogId) != window) return;
  SelectDlgOfWin(window);
  if (dialogId == kNavPathPalette) StepToFrame(dialogId);
  GrayDItem(5, !NavDeleteEnabled());
}

// A click in a palette's edit field gives that palette the keys (the main loop then routes typing
// to it instead of the Info box and the control box) until a click elsewhere; a click on any other
// item of the palette ends the typing.
void NoteTypingClick(tb::WindowPtr window, const tb::EventRecord& event) {
  if (event.what != tb::mouseDown) return;
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(window);
  tb::Point local = event.where;
  tb::GlobalToLocal(&local);
  if (old != nullptr) tb::SetPort(old);
  const int16_t item = static_cast<int16_t>(tb::FindDialogItem(window, local) + 1);
  gNavTyping = item > 0 && DItemKindOf(window, item) == tb::editText ? window : nullptr;
}

}  // namespace

PaletteSeams& PaletteSeamTable() { return gSeams; }

void EnablePaletteCmds(bool enable) {
  // The menu updaters call this between events: the dialog and port current before stay current.
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  const DlgContextHandle before = CurrDlgContext();
  const uint8_t mode = GetCoreHooks().shareMode();
  const CamSet* set = LiveSet(GetCurCamSet());
  const bool othersSet = mode == 'C' && set != nullptr && set->head.ownerId != GetCoreHooks().curMemberId();
  for (int16_t id : {kNavPathPalette, kNavNetworkPalette, kNavOrbitPalette}) {
    tb::WindowPtr w = FindPaletteWin(id);
    if (w == nullptr || DlgContextOfWindow(w) == nullptr) continue;
    SelectDlgOfWin(w);
    const bool path = id == kNavPathPalette;
    for (int16_t item : {2, 3, 4, 5, 6, 7, 40}) GrayDItem(item, !enable);
    if (path) GrayDItem(39, !enable);
    if (path) GrayDItem(41, !enable || gNoFrames);
    if (!enable) continue;
    // A visitor, and anyone while the shared-project palette is open, changes no camera set. A plan
    // that is not shared (mode 0, the palette never opened) keeps every command.
    if (mode == 'V' || SharedProject().active) {
      for (int16_t item : {3, 4, 5}) GrayDItem(item, true);
      if (path) GrayDItem(41, true);
    }
    if (othersSet) {
      GrayDItem(4, true);
      GrayDItem(5, true);
      if (path) GrayDItem(41, true);
    }
    if (!NavDeleteEnabled()) GrayDItem(5, true);
  }
  if (gSeams.criteriaEnable != nullptr) gSeams.criteriaEnable(enable);
  if (before != nullptr) SetCurrDlgContext(before);
  if (old != nullptr) tb::SetPort(old);
}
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
  // A window whose port was current may be closed by the handler (the shared project's cancel
  // opens a new plan in place of the old one): its port is not put back then.
  const bool oldWasWindow = old != nullptr && GetWinListIndex(old) >= 0;
  // Noted before the palette's handler runs: a click may close the palette.
  if (id == 1301 || id == 1914 || id == kSharedProjectPalette) NoteTypingClick(window, event);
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
  if (oldWasWindow && GetWinListIndex(old) < 0) old = nullptr;
  // A handler that closed its palette (the shared project's finish) leaves none of its port current.
  if (GetWinListIndex(window) < 0) {
    tb::WindowPtr cur = CurWin();
    if (old != nullptr && old != window) tb::SetPort(old);
    else if (cur != nullptr) tb::SetPort(cur);
    else return;
  } else if (old != nullptr) {
    tb::SetPort(old);
  }
  tb::ForeColor(tb::blackColor);
}

void ClosePaletteDialog(tb::WindowPtr window) {
  const int16_t id = GetPaletteDlgId(window);
  if (window == gNavTyping) gNavTyping = nullptr;
  switch (id) {
    case kNavPathPalette:
    case kNavNetworkPalette:
    case kNavOrbitPalette:
      if (DlgContextOfWindow(window) != nullptr && SelectDlgOfWin(window)) ApplyPalette(id);
      break;
    case 1301:
      if (gSeams.criteriaClose != nullptr) gSeams.criteriaClose(window);
      break;
    case 1914:
      if (gSeams.endDebugRun != nullptr) gSeams.endDebugRun();
      break;
    case kSharedProjectPalette:
      CloseSharedPalette(window);
      break;
    default:
      break;  // a tool palette: the window's disposal forgets it (window_create.cpp DisposeWin)
  }
}

tb::WindowPtr NavTypingWin() {
  // A palette closed meanwhile has left the window list.
  if (gNavTyping != nullptr && GetWinListIndex(gNavTyping) < 0) gNavTyping = nullptr;
  return gNavTyping;
}

void EndNavTyping() { gNavTyping = nullptr; }

void FillNavPalette() {
  int16_t id = 0;
  if (OpenNavPaletteWin(&id) == nullptr) return;
  CommitDItemNumbers(false);
  NavPaletteRec rec = gView;
  ReadPalette(id, &rec);
  int32_t cam = 0;
  if (CountSelCameras(&cam) == 0) gView = rec;
}

void UpdViewPalette() {
  int16_t id = 0;
  if (OpenNavPaletteWin(&id) == nullptr) return;
  FillOpenPalette(id, nullptr);
}

void UpdCameraPalette() { UpdViewPalette(); }

int16_t GetCurCamSetKind() {
  if (const CamSet* set = LiveSet(GetCurCamSet()); set != nullptr) return set->kind;
  int16_t openId = 0;
  const bool open = AnyNavPaletteWin(&openId) != nullptr;
  const int16_t want = open ? KindOfPalette(openId) : -1;
  int32_t found = 0;
  for (int32_t i = 1; i <= CountOf(kCamSetType) && found == 0; ++i) {
    const CamSet* set = LiveSet(i);
    if (set != nullptr && (want < 0 || set->kind == want)) found = i;
  }
  if (found > 0) {
    SetCurCamSet(found);
  } else if (gSeams.newCamSet != nullptr) {
    found = gSeams.newCamSet(want < 0 ? 0 : want, false);
  }
  if (found > 0 && gSeams.loadCamSetGlobals != nullptr) gSeams.loadCamSetGlobals();
  const CamSet* set = LiveSet(GetCurCamSet());
  return set != nullptr ? set->kind : int16_t{-1};
}

void SetCamSetKind(int16_t popupValue) {
  const int16_t kind = CamSetKindOfPopup(popupValue);
  if (kind < 0) return;
  int16_t openId = 0;
  tb::WindowPtr open = AnyNavPaletteWin(&openId);
  if (open != nullptr) {
    if (DlgContextOfWindow(open) != nullptr && SelectDlgOfWin(open)) ApplyPalette(openId);
    CloseWin(open);
  }
  if (!PlanOpen()) return;
  ClearSelectionSeam();
  int32_t found = 0;
  for (int32_t i = 1; i <= CountOf(kCamSetType) && found == 0; ++i) {
    const CamSet* set = LiveSet(i);
    if (set != nullptr && set->kind == kind) found = i;
  }
  RedrawPlanCameraSets();
  if (found > 0) {
    SetCurCamSet(found);
    if (gSeams.loadCamSetGlobals != nullptr) gSeams.loadCamSetGlobals();
  } else if (gSeams.newCamSet != nullptr) {
    gSeams.newCamSet(kind, false);
  }
  RedrawPlanCameraSets();
  if (open != nullptr) OpenNavPalette(nullptr, 0, 0);
}

void OpenNavPalette(const NavPaletteRec* rec, int32_t selCount, int32_t camIndex) {
  (void)camIndex;
  const int16_t id = NavPaletteIdOfKind(GetCurCamSetKind());
  if (id == 0) {
    Beep(1);
    return;
  }
  tb::WindowPtr w = FindPaletteWin(id);
  if (w == nullptr) {
    // A palette of another kind gives way.
    int16_t otherId = 0;
    if (tb::WindowPtr other = AnyNavPaletteWin(&otherId); other != nullptr) CloseWin(other);
    w = OpenTemplateWin(id, nullptr, nullptr, kPaletteWinKind, 0, nullptr, 0, nullptr);
    if (w == nullptr) return;
    // A palette without a remembered place opens at the right edge of the screen, below the
    // control box's default place.
    tb::Rect screen{};
    GetMainScreenRect(&screen, nullptr, nullptr);
    const int16_t width = static_cast<int16_t>(w->portRect.right - w->portRect.left);
    tb::Point corner{0, 0};
    tb::SetPort(w);
    tb::LocalToGlobal(&corner);
    if (corner.v < screen.top + 40) {
      tb::MoveWindow(w, static_cast<int16_t>(std::max<int>(screen.left, screen.right - width - 24)),
                     static_cast<int16_t>(screen.top + 160), tb::kFalse);
    }
  }
  tb::ShowWindow(w);
  BringPaletteForward(w, true);
  if (!SelectDlgOfWin(w)) return;
  FillOpenPalette(id, selCount == 0 ? rec : nullptr);
  tb::InvalRect(&w->portRect);
}
