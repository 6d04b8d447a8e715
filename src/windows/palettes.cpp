#include "windows/palettes.h"

#include <array>
#include <vector>

#include "base/cursors.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/system_info.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "tools/input_services.h"
#include "shell/loop_tool_state.h"
#include "windows/control_box.h"
#include "windows/coord_box_window.h"
#include "windows/info_box.h"
#include "windows/open_windows.h"
#include "windows/prompt_stack.h"
#include "windows/quick_views_palette.h"
#include "windows/toolbox_pal.h"
#include "windows/view_contexts.h"
#include "windows/watch_palette.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kPaletteCount = 4;
constexpr int16_t kGap = 4;  // between palettes placed beside each other, and from the plan's edges
// The plan window's scroll bars take this much of its content at the right and the bottom.
constexpr int16_t kPlanScrollBarSpace = 15;

// The settings each palette was last opened with (two values per palette; QuickViews in slot 0).
struct OpenedLook {
  int16_t a = -1, b = -1;
};

struct PaletteWork {
  std::array<int16_t, kPaletteCount + 1> openedId{};  // the dialog each palette was opened with
  std::array<int16_t, kPaletteCount + 1> askedId{};   // the one last asked for
};

PaletteSettings gSettings;
PaletteWork gWork;
std::array<OpenedLook, kPaletteCount + 1> gOpened{};
std::array<tb::WindowPtr, kPaletteCount + 1> gWins{};
bool gAllShown = true;

bool ValidSub(int16_t sub) { return sub >= 1 && sub <= kPaletteCount; }

OpenedLook CurrentLook(int16_t sub) {
  switch (sub) {
    case kCoordBoxPalette: return {gSettings.coordFont, gSettings.coordLayout};
    case kControlBoxPalette: return {gSettings.ctlFont, gSettings.ctlLayout};
    case kInfoBoxPalette: return {InfoBoxPaletteLook().large, InfoBoxPaletteLook().promptLine};
    case kToolboxPalette: return {gSettings.toolIcons, gSettings.toolLayout};
    default: return {gSettings.viewsA, gSettings.viewsB};
  }
}

// The coordinate box's dialog: small or large font, layout variant, the wide variant for long unit
// texts, and in the 3D input mode one of the two 3D dialogs (the font and variant then go back to 0).
int16_t CoordBoxDialog(bool apply) {
  const UnitPrefs& u = GetWorkingUnits();
  const bool wide = u.lengthUnit > 4 || u.angleKind == 1 || u.angleKind == 4;
  int16_t id = static_cast<int16_t>((gSettings.coordFont != 0 ? 4011 : 4009) + (gSettings.coordLayout == 1 ? 1 : 0) + (wide ? 4 : 0));
  if (!Is3DInput()) return id;
  id = static_cast<int16_t>(id + 8);
  if (id == 4017 || id == 4021) return id;
  if (apply) {
    gSettings.coordFont = 0;
    gSettings.coordLayout = 0;
  }
  return id >= 4022 ? 4021 : 4017;
}

tb::Rect GlobalRectOf(tb::WindowPtr w) {
  tb::Rect g{};
  GetWinGlobalRect(w, &g);
  return g;
}

// The point 3 pixels inside the title bar's corner lies on a screen (on the main screen below the
// menu bar).
bool CornerOnScreen(const tb::Rect& place) {
  const int16_t caption = static_cast<int16_t>(w32::GetSystemMetrics(w32::SM_CYCAPTION));
  const tb::Point corner{static_cast<int16_t>(place.top - caption + 3), static_cast<int16_t>(place.left + 3)};
  tb::RgnHandle desk = tb::GetGrayRgn();
  if (desk == nullptr || !tb::PtInRgn(corner, desk)) return false;
  tb::Rect main{};
  GetMainScreenRect(&main, nullptr, nullptr);
  if (tb::PtInRect(corner, &main) && corner.v < main.top + tb::GetMBarHeight()) return false;
  return true;
}

// A palette's frame: its title bar above the content, the frame around the rest.
int16_t Caption() { return static_cast<int16_t>(w32::GetSystemMetrics(w32::SM_CYCAPTION)); }

// The whole palette (title bar and frame) of a content rectangle.
tb::Rect WithFrame(const tb::Rect& content) {
  const int16_t f = GetPaletteFrame();
  return tb::Rect{static_cast<int16_t>(content.top - Caption() - f), static_cast<int16_t>(content.left - f),
                  static_cast<int16_t>(content.bottom + f), static_cast<int16_t>(content.right + f)};
}

// The content rectangle of a width x height palette whose whole frame has its top-left corner at
// (top, left) or its bottom-right corner at (bottom, right).
tb::Rect FromTopLeft(int32_t top, int32_t left, int16_t width, int16_t height) {
  const int32_t t = top + Caption() + GetPaletteFrame(), l = left + GetPaletteFrame();
  return tb::Rect{static_cast<int16_t>(t), static_cast<int16_t>(l), static_cast<int16_t>(t + height), static_cast<int16_t>(l + width)};
}
tb::Rect FromBottomRight(int32_t bottom, int32_t right, int16_t width, int16_t height) {
  const int32_t b = bottom - GetPaletteFrame(), r = right - GetPaletteFrame();
  return tb::Rect{static_cast<int16_t>(b - height), static_cast<int16_t>(r - width), static_cast<int16_t>(b), static_cast<int16_t>(r)};
}

// The floor plan window's drawing area at its default place (global): the palettes placed by
// default keep clear of its title bar, its scroll bars and the bar below its drawing.
tb::Rect PlanDrawArea() {
  tb::Rect plan{};
  DefaultWinRect(kFloorPlanKind, &plan);
  plan.right = static_cast<int16_t>(plan.right - kPlanScrollBarSpace);
  plan.bottom = static_cast<int16_t>(plan.bottom - kPlanScrollBarSpace);
  return plan;
}

// The open palettes other than sub, as whole frames.
std::vector<tb::Rect> OtherPaletteFrames(int16_t sub) {
  std::vector<tb::Rect> out;
  for (int16_t other = 1; other <= kPaletteCount; ++other) {
    if (other == sub) continue;
    if (tb::WindowPtr w = PaletteWin(other); w != nullptr) out.push_back(WithFrame(GlobalRectOf(w)));
  }
  return out;
}

// A place in a corner of the area that meets an open palette moves down below it (or, placed at the
// bottom, up above it) while it stays inside the area.
tb::Rect AvoidOtherPalettes(int16_t sub, const tb::Rect& place, const tb::Rect& area, bool fromBottom) {
  tb::Rect out = place;
  const std::vector<tb::Rect> others = OtherPaletteFrames(sub);
  for (size_t tries = 0; tries <= others.size(); ++tries) {
    const tb::Rect mine = WithFrame(out);
    const tb::Rect* hit = nullptr;
    for (const tb::Rect& o : others) {
      tb::Rect common{};
      if (tb::SectRect(&mine, &o, &common)) hit = &o;
    }
    if (hit == nullptr) return out;
    const int16_t height = static_cast<int16_t>(out.bottom - out.top);
    const int16_t width = static_cast<int16_t>(out.right - out.left);
    const tb::Rect moved = fromBottom ? FromBottomRight(hit->top - kGap, out.right + GetPaletteFrame(), width, height)
                                      : FromTopLeft(hit->bottom + kGap, out.left - GetPaletteFrame(), width, height);
    const tb::Rect whole = WithFrame(moved);
    if (whole.top < area.top || whole.bottom > area.bottom) return place;
    out = moved;
  }
  return place;
}

// The default place of a palette: the toolbox in the strip the floor plan window leaves at the
// screen's left edge; the coordinate box in the bottom-left corner of the plan's drawing area, the
// control box in its top-right corner (on screens under 600 pixels beside the coordinate box), the
// Info box in its top-left corner or just below the control box when that is open and there is room.
tb::Rect DefaultPalettePlace(int16_t sub, int16_t width, int16_t height) {
  tb::Rect main{};
  int16_t screenH = 0;
  GetMainScreenRect(&main, nullptr, &screenH);
  const tb::Rect area = PlanDrawArea();
  tb::Rect out{};
  switch (sub) {
    case kToolboxPalette:
      PlaceBelowBar(&main, width, height, &out);
      return out;
    case kCoordBoxPalette:
      out = FromBottomRight(area.bottom - kGap, area.left + kGap + width + 2 * GetPaletteFrame(), width, height);
      return AvoidOtherPalettes(sub, out, area, true);
    case kControlBoxPalette:
      if (screenH >= 600) {
        out = FromTopLeft(area.top + kGap, area.right - kGap - width - 2 * GetPaletteFrame(), width, height);
        return AvoidOtherPalettes(sub, out, area, false);
      }
      if (tb::WindowPtr coord = PaletteWin(kCoordBoxPalette); coord != nullptr) {
        const tb::Rect c = WithFrame(GlobalRectOf(coord));
        out = FromBottomRight(c.bottom, c.right + kGap + width + 2 * GetPaletteFrame(), width, height);
      } else {
        out = FromBottomRight(area.bottom - kGap, area.left + kGap + width + 2 * GetPaletteFrame(), width, height);
      }
      return AvoidOtherPalettes(sub, out, area, true);
    default: {
      // Just below the control box when it is open and there is room.
      if (tb::WindowPtr ctl = PaletteWin(kControlBoxPalette); ctl != nullptr) {
        const tb::Rect c = WithFrame(GlobalRectOf(ctl));
        out = FromTopLeft(c.bottom + kGap, c.right - width - 2 * GetPaletteFrame(), width, height);
        if (WithFrame(out).bottom <= area.bottom) return out;
      }
      out = FromTopLeft(area.top + kGap, area.left + kGap, width, height);
      return AvoidOtherPalettes(sub, out, area, false);
    }
  }
}

// The place moved, when it must, so that the whole palette lies on the main screen below the menu
// bar; a palette larger than the screen keeps its title bar and left edge on it.
tb::Rect ClampIntoScreen(const tb::Rect& place) {
  tb::Rect main{};
  GetMainScreenRect(&main, nullptr, nullptr);
  main.top = static_cast<int16_t>(main.top + tb::GetMBarHeight());
  const tb::Rect whole = WithFrame(place);
  int32_t dh = 0, dv = 0;
  if (whole.right > main.right) dh = main.right - whole.right;
  if (whole.left + dh < main.left) dh = main.left - whole.left;
  if (whole.bottom > main.bottom) dv = main.bottom - whole.bottom;
  if (whole.top + dv < main.top) dv = main.top - whole.top;
  tb::Rect out = place;
  tb::OffsetRect(&out, static_cast<int16_t>(dh), static_cast<int16_t>(dv));
  return out;
}

void RebuildTips(int16_t sub) {
  tb::WindowPtr w = PaletteWin(sub);
  if (w == nullptr) return;
  switch (sub) {
    case kToolboxPalette:
      SetToolboxTips();
      break;
    case kInfoBoxPalette:
      InitInfoBoxToolTips(emu::AreToolTipsEnabled());
      break;
    case kControlBoxPalette:
      // The control box's tips follow what it shows; its refresh rebuilds them.
      ForgetShownCtlBox();
      UpdControlBox();
      break;
    case kCoordBoxPalette: {
      emu::RemoveToolTips(w);
      if (!emu::AreToolTipsEnabled()) break;
      for (int16_t item = 1; item <= 2; ++item) {
        if (tb::ControlHandle c = PaletteItemControl(w, item); c != nullptr) {
          emu::AssociateToolTipToCntl(c, item == 1 ? 6250 : 6251, nullptr);
        }
      }
      break;
    }
    default:
      emu::RemoveToolTips(w);
      break;
  }
}

// Opens a palette when it is closed: its dialog, window, items, place and activation.
void OpenPalette(int16_t sub, bool resetPlace) {
  if (!ValidSub(sub) || PaletteWin(sub) != nullptr) return;
  // Below 600 pixels the toolbox opened at its default place takes two columns.
  if (sub == kToolboxPalette) {
    tb::Rect remembered{};
    GetWinPlaceById(kPaletteWinKind, PaletteDialogId(sub), &remembered);
    int16_t screenH = 0;
    GetMainScreenRect(nullptr, nullptr, &screenH);
    if ((resetPlace || tb::EmptyRect(&remembered)) && screenH < 600) gSettings.toolLayout = 1;
  }
  const int16_t id = sub == kCoordBoxPalette ? CoordBoxDialog(true) : PaletteDialogId(sub);
  gWork.askedId[sub] = id;
  tb::WindowPtr w = NewPaletteWin(id, sub);
  if (w == nullptr) {
    Beep(1);
    return;
  }
  gWins[sub] = w;
  gWork.openedId[sub] = id;
  gOpened[sub] = CurrentLook(sub);
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(w);
  // The palette's items.
  if (sub == kToolboxPalette) {
    tb::Point size{};
    tb::Handle items = tb::GetResource(tb::FourCC("DITL"), id);
    if (BuildToolTable(items, gSettings.toolIcons != 0, gSettings.toolLayout, &size)) {
      tb::SizeWindow(w, size.h, size.v, tb::kTrue);
    }
  } else if (sub == kCoordBoxPalette) {
    OpenCoordBox(w, gSettings.coordFont == 0);
    ReadCoordFieldRects(w, Is3DInput(), (id >= 4013 && id <= 4016) || id >= 4021);
  }
  // The place: remembered, or the default one.
  const tb::Rect g = GlobalRectOf(w);
  const tb::Rect place = GetPalettePlace(sub, id, static_cast<int16_t>(g.right - g.left), static_cast<int16_t>(g.bottom - g.top), resetPlace);
  if (place.top != g.top || place.left != g.left) tb::MoveWindow(w, place.left, place.top, tb::kFalse);
  const tb::Rect now = GlobalRectOf(w);
  StoreWinPlaceById(kPaletteWinKind, id, &now);
  tb::SetPort(oldPort);
  ActivateWin(w, false);
  if (sub == kInfoBoxPalette) {
    InitInfoBoxState();
    UpdInfoBox(0);
    LastInfoBoxKind() = -1;
  } else if (sub == kToolboxPalette) {
    RedrawToolBoxItem();
  }
  // The control box draws everything anew with its tips.
  RebuildTips(sub);
}

void Reopen(int16_t sub, bool resetPlace) {
  ClosePalette(sub);
  OpenPalette(sub, resetPlace);
}

tb::WindowPtr WinOf(int16_t winKind, int16_t sub) {
  if (winKind == kQuickViewsKind) return FindWin(kQuickViewsKind);
  return winKind == kPaletteWinKind ? PaletteWin(sub) : nullptr;
}

// A dialog window uncovered while a modal dialog runs: a palette of the window list is drawn whole
// (its items and what it draws itself, as the toolbox's buttons and the coordinate box's fields);
// another dialog window its items.
void UpdateDlgWinBehindModal(tb::WindowPtr window) {
  if (GetWinKind(window) == kPaletteWinKind && GetWinListIndex(window) >= 0) {
    UpdateWin(window, true);
  } else {
    UpdateDlgWin(window);
  }
}

void DrawMenuBarPlainFonts() {
  const bool fract = tb::GetFractEnable();
  if (fract) tb::SetFractEnable(tb::kFalse);
  tb::DrawMenuBar();
  if (fract) tb::SetFractEnable(tb::kTrue);
}

}  // namespace

PaletteSettings& GetPaletteSettings() { return gSettings; }

bool InitPalettes(int16_t toolCount) {
  gWork = PaletteWork{};
  gOpened = {};
  gWins = {};
  ResetPromptStack();
  emu::RegisterToolTipInitProc(PaletteToolTipProc);
  SetOtherDlgUpdateProc(UpdateDlgWinBehindModal);
  return NewToolTable(toolCount);
}

int16_t PaletteDialogId(int16_t subKind) {
  switch (subKind) {
    case kCoordBoxPalette: return CoordBoxDialog(false);
    case kControlBoxPalette: {
      static constexpr int16_t kIds[2][2] = {{4007, 4005}, {4008, 4006}};
      return kIds[gSettings.ctlFont != 0 ? 1 : 0][gSettings.ctlLayout != 0 ? 1 : 0];
    }
    case kInfoBoxPalette: return InfoBoxDialogId();
    case kToolboxPalette:
      return static_cast<int16_t>(kToolboxFirstDialog + (gSettings.toolIcons != 0 ? 2 : 0) + (gSettings.toolLayout == 1 ? 1 : 0));
    default: return 0;
  }
}

int16_t OpenedPaletteDialog(int16_t subKind) { return ValidSub(subKind) ? gWork.openedId[subKind] : 0; }

tb::WindowPtr PaletteWin(int16_t subKind) {
  // Disposing a palette's window forgets it here (ForgetPaletteWin).
  return ValidSub(subKind) ? gWins[subKind] : nullptr;
}

tb::WindowPtr NewPaletteWin(int16_t dialogId, int16_t subKind) {
  return OpenTemplateWin(dialogId, nullptr, nullptr, kPaletteWinKind, subKind, nullptr, 0, nullptr);
}

void OpenCoordBox(bool resetPlace) { OpenPalette(kCoordBoxPalette, resetPlace); }
void OpenControlBox(bool resetPlace) { OpenPalette(kControlBoxPalette, resetPlace); }
void OpenInfoBox(bool resetPlace) { OpenPalette(kInfoBoxPalette, resetPlace); }
void OpenToolbox(bool resetPlace) { OpenPalette(kToolboxPalette, resetPlace); }
void ReopenCoordBox(bool resetPlace) { Reopen(kCoordBoxPalette, resetPlace); }
void ReopenControlBox(bool resetPlace, bool refresh) {
  Reopen(kControlBoxPalette, resetPlace);
  if (refresh) UpdControlBox();
}
void ReopenInfoBox(bool resetPlace) { Reopen(kInfoBoxPalette, resetPlace); }
void ReopenToolbox(bool resetPlace) { Reopen(kToolboxPalette, resetPlace); }

void ReopenChangedPalettes() {
  for (int16_t sub = 1; sub <= kPaletteCount; ++sub) {
    const OpenedLook now = CurrentLook(sub);
    if (PaletteWin(sub) == nullptr || (now.a == gOpened[sub].a && now.b == gOpened[sub].b)) continue;
    if (sub == kControlBoxPalette) {
      ReopenControlBox(false, true);
    } else {
      Reopen(sub, false);
    }
  }
  const OpenedLook views = CurrentLook(0);
  if (views.a != gOpened[0].a || views.b != gOpened[0].b) {
    gOpened[0] = views;
    OpenQuickViewsPalette(true);
  }
}

void ResetPalettes() {
  ReopenCoordBox(true);
  ReopenInfoBox(true);
  ReopenToolbox(true);
  ReopenControlBox(true, true);
  OpenQuickViewsPalette(true);
}

void ClosePalette(int16_t subKind) {
  tb::WindowPtr w = PaletteWin(subKind);
  if (w == nullptr) return;
  emu::RemoveToolTips(w);
  if (subKind == kCoordBoxPalette && CoordBoxPort() == w) OpenCoordBox(nullptr, false);
  if (subKind == kControlBoxPalette) {
    CancelCtlBoxEdit();
    ForgetShownCtlBox();
  }
  gWins[subKind] = nullptr;
  DisposeWin(w);
}

tb::Rect GetPalettePlace(int16_t subKind, int16_t dialogId, int16_t width, int16_t height, bool resetPlace) {
  tb::Rect r{};
  GetWinPlaceById(kPaletteWinKind, dialogId, &r);
  if (!resetPlace && !tb::EmptyRect(&r) && CornerOnScreen(r)) {
    return ClampIntoScreen(tb::Rect{r.top, r.left, static_cast<int16_t>(r.top + height), static_cast<int16_t>(r.left + width)});
  }
  return ClampIntoScreen(DefaultPalettePlace(subKind, width, height));
}

bool IsPaletteShown(int16_t winKind, int16_t subKind) { return GetPaletteShownFlag(winKind, subKind); }
bool AllPalettesShown() { return gAllShown; }

namespace {
constexpr int16_t kShownOrder[4] = {kCoordBoxPalette, kInfoBoxPalette, kToolboxPalette, kControlBoxPalette};
}  // namespace

void PackPaletteShownFlags(uint8_t block[kPaletteShownSize]) {
  for (int32_t i = 0; i < 4; ++i) block[i] = IsPaletteShown(kPaletteWinKind, kShownOrder[i]) ? 1 : 0;
  // The QuickViews palette's flag is set only while it is made (its window may be gone by quit).
  block[4] = IsPaletteShown(kQuickViewsKind, 0) ? 1 : 0;
  block[5] = gAllShown ? 1 : 0;
}

bool UnpackPaletteShownFlags(const uint8_t* data, int32_t size) {
  if (data == nullptr || size != kPaletteShownSize) return false;
  for (int32_t i = 0; i < kPaletteShownSize; ++i) {
    if (data[i] > 1) return false;
  }
  for (int32_t i = 0; i < 4; ++i) SetPaletteShownFlag(kPaletteWinKind, kShownOrder[i], data[i] != 0);
  SetPaletteShownFlag(kQuickViewsKind, 0, data[4] != 0);
  // Whether all are shown follows from the palettes themselves once they are open.
  gAllShown = data[5] != 0;
  return true;
}

bool PaletteSuitsFront(int16_t winKind, int16_t subKind, int16_t front) {
  if (front == 23 || front == 0) return false;
  const int16_t cls = GetWinClass(front);
  if (winKind == kQuickViewsKind) return front == 20 || front == 22;
  switch (subKind) {
    case kCoordBoxPalette: return cls == 1 || cls == 2;
    case kControlBoxPalette: return front == 20 || front == 22;
    case kInfoBoxPalette:
    case kToolboxPalette: return (cls == 1 && front != 24) || (front == 27 && Is3DInput());
    default: return false;
  }
}

void SetPaletteShown(tb::WindowPtr window, bool shown) {
  const int16_t kind = GetWinKind(window);
  if (kind != kPaletteWinKind && kind != kQuickViewsKind) return;
  SetPaletteShownFlag(kind, kind == kQuickViewsKind ? 0 : GetWinNumber(window), shown);
  if (WinRec* r = GetWinRec(window); r != nullptr) r->open = shown ? 1 : 0;
}

void ShowHidePalette(int16_t winKind, int16_t subKind, bool toggle, bool show, bool updateMenu) {
  if (winKind != kQuickViewsKind && !(winKind == kPaletteWinKind && ValidSub(subKind))) return;
  tb::WindowPtr w = WinOf(winKind, subKind);
  // The QuickViews palette is made when it is first asked for; until then it is not shown.
  const bool shown = IsPaletteShown(winKind, subKind) && (winKind != kQuickViewsKind || w != nullptr);
  const bool want = toggle ? !shown : show;
  if (want == shown) return;
  SetPaletteShownFlag(winKind, subKind, want);
  if (w == nullptr && want && winKind == kQuickViewsKind) w = OpenQuickViewsPalette(false);
  if (w != nullptr) SetPaletteShown(w, want);
  if (w != nullptr && want) {
    // Made visible only when the window in front suits it; else it shows when such a window comes.
    if (PaletteSuitsFront(winKind, subKind, CurWinKind())) {
      tb::ShowWindow(w);
      tb::HiliteWindow(w, tb::kTrue);
      ShowPalettesForKind(CurWinKind());
      if (winKind == kPaletteWinKind && subKind == kControlBoxPalette) {
        ForgetShownCtlBox();
        UpdControlBox();
      }
    }
  } else if (w != nullptr) {
    const bool wasTop = GetTopWin() == w;
    tb::HideWindow(w);
    if (wasTop) ShowPalettesForKind(CurWinKind());
  }
  UpdPaletteMenuText(winKind, subKind, want, false);
  UpdPaletteMenuText(winKind, subKind, want, true);
  if (updateMenu) DrawMenuBarPlainFonts();
}

void ShowAllPalettes() {
  ShowHidePalette(kQuickViewsKind, 0, false, true, false);
  for (int16_t sub : {kToolboxPalette, kInfoBoxPalette, kControlBoxPalette, kCoordBoxPalette}) {
    ShowHidePalette(kPaletteWinKind, sub, false, true, false);
  }
  UpdPaletteMenuText(kPaletteWinKind, 0, true, true);
  DrawMenuBarPlainFonts();
}

void HideAllPalettes() {
  ShowHidePalette(kQuickViewsKind, 0, false, false, false);
  for (int16_t sub : {kToolboxPalette, kInfoBoxPalette, kControlBoxPalette, kCoordBoxPalette}) {
    ShowHidePalette(kPaletteWinKind, sub, false, false, false);
  }
  UpdPaletteMenuText(kPaletteWinKind, 0, false, true);
  DrawMenuBarPlainFonts();
}

void ToggleAllPalettes() {
  if (gAllShown) {
    HideAllPalettes();
  } else {
    ShowAllPalettes();
  }
}

void UpdPaletteMenuText(int16_t winKind, int16_t subKind, bool shown, bool all) {
  tb::MenuHandle menu = FindMenuById(kPaletteMenu);
  int16_t item = 0, entry = 0;
  if (all) {
    gAllShown = true;
    for (int16_t sub = 1; sub <= kPaletteCount; ++sub) {
      if (PaletteWin(sub) == nullptr || !IsPaletteShown(kPaletteWinKind, sub)) gAllShown = false;
    }
    item = 2;
    entry = gAllShown ? 7 : 8;
  } else if (winKind == kQuickViewsKind) {
    item = 7;
    entry = 9;
  } else {
    switch (subKind) {
      case kToolboxPalette: item = 3, entry = 1; break;
      case kCoordBoxPalette: item = 4, entry = 3; break;
      case kInfoBoxPalette: item = 5, entry = 5; break;
      case kControlBoxPalette: item = 6, entry = 11; break;
      default: return;
    }
  }
  if (!all && !shown) ++entry;
  if (menu == nullptr) return;
  char text[256] = {};
  if (!GetIndStr(text, kPaletteMenuTexts, entry) || text[0] == '\0') return;
  tb::setmenuitemtext(menu, item, text);
}

void SetPaletteItemTexts() {
  for (int16_t sub = 1; sub <= kPaletteCount; ++sub) {
    UpdPaletteMenuText(kPaletteWinKind, sub, IsPaletteShown(kPaletteWinKind, sub), false);
  }
  UpdPaletteMenuText(kQuickViewsKind, 0, IsPaletteShown(kQuickViewsKind, 0), false);
  UpdPaletteMenuText(kPaletteWinKind, 0, false, true);
}

bool InputInterruptible() {
  const MainLoopState& s = LoopState();
  return (s.firstPointInput != 0 || s.furtherPointInput != 0) && InputIndicatorOn(1);
}

void DeferToOuterLoop(int16_t state, const tb::EventRecord& event) {
  MainLoopState& s = LoopState();
  s.leave = 1;
  // The text tool typing its text counts as done, so that the typed text is kept.
  s.result = (ToolCode() == kTextTool && LoopTools().textInput == 3) ? 1 : 0;
  s.pendingState = static_cast<InputState>(state);
  s.pendingEvent = event;
}

tb::ControlHandle PaletteItemControl(tb::DialogPtr dialog, int16_t item) {
  if (dialog == nullptr) return nullptr;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(dialog, item, &type, &h, &box);
  if (h == nullptr || (type & 0x7F) < tb::ctrlItem || (type & 0x7F) > tb::ctrlItem + 3) return nullptr;
  return reinterpret_cast<tb::ControlHandle>(h);
}

int16_t PaletteItemAt(tb::DialogPtr dialog, tb::Point local, int16_t lastItem) {
  if (dialog == nullptr) return 0;
  for (int16_t item = 1; item <= lastItem; ++item) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(dialog, item, &type, &h, &box);
    if (tb::PtInRect(local, &box)) return item;
  }
  return 0;
}

void DrawPaletteContents(tb::WindowPtr window) {
  if (window == nullptr) return;
  if (window == PaletteWin(kToolboxPalette)) {
    RedrawToolBoxItem();
  } else if (window == PaletteWin(kCoordBoxPalette)) {
    DrawCoordBoxFields();
  } else if (window == PaletteWin(kControlBoxPalette)) {
    DrawCtlBoxValues();
  } else if (window == PaletteWin(kInfoBoxPalette)) {
    // The prompt line is the palette's own drawing: its text is written again.
    ForgetDrawnPrompt();
    ShowPrompt();
  }
}

bool DispatchToolPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  const int16_t id = GetPaletteDlgId(window);
  if (id >= 4001 && id <= 4004) return HandleToolboxEvent(window, event);
  if (id >= 4005 && id <= 4008) return HandleCtlBoxEvent(window, event);
  if (id >= 4009 && id <= 4024) return HandleCoordBoxEvent(window, event);
  if (id >= 4025 && id <= 4028) return HandleInfoBoxEvent(window, event);
  return false;
}

bool IsPaletteEditing() { return CoordEditField() != 0 || CtlBoxEditItem() != 0 || NavTypingWin() != nullptr; }

void AcceptPaletteEdits(tb::WindowPtr window) {
  if (window == nullptr) return;
  if (window == PaletteWin(kCoordBoxPalette)) AcceptCoordBoxEdit();
  if (window == PaletteWin(kControlBoxPalette)) AcceptCtlBoxEdit();
  if (window == NavTypingWin()) EndNavTyping();
}

tb::WindowPtr FindPaletteWin(int16_t dialogId) {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) == kPaletteWinKind && GetPaletteDlgId(w) == dialogId) return w;
  }
  return nullptr;
}

void ForgetPaletteWin(tb::WindowPtr window) {
  for (int16_t sub = 1; sub <= kPaletteCount; ++sub) {
    if (gWins[sub] == window) gWins[sub] = nullptr;
  }
  if (window != nullptr && CoordBoxPort() == window) OpenCoordBox(nullptr, false);
}

void PaletteToolTipProc() {
  for (int16_t sub = 1; sub <= kPaletteCount; ++sub) RebuildTips(sub);
  // The script watch palette and the QuickViews palette build their own tips.
  SetWatchPaletteTips();
  SetQuickViewsTip();
}

int16_t PictureIdTip(int16_t id) {
  if (id == 3999) return 6270;
  if (id >= 4001 && id <= 5999) return static_cast<int16_t>(6270 + id % 100);
  if (id >= 6003 && id <= 7025) {
    const int16_t r = static_cast<int16_t>(id % 100);
    if (r >= 3 && r <= 10) return static_cast<int16_t>(6297 + r);
    if (r >= 18 && r <= 21) return static_cast<int16_t>(6290 + r);
    if (r == 25) return 6312;
  }
  return 0;
}

void DisposePalettes() {
  for (int16_t sub = 1; sub <= kPaletteCount; ++sub) {
    // Where the user left each palette (dragged since it opened) is where it opens at the next start.
    if (tb::WindowPtr w = PaletteWin(sub); w != nullptr) {
      const tb::Rect place = GlobalRectOf(w);
      StoreWinPlaceById(kPaletteWinKind, gWork.openedId[sub], &place);
    }
    ClosePalette(sub);
  }
  DisposeToolTable();
}

void ResetPaletteSet() {
  DisposePalettes();
  gSettings = PaletteSettings{};
  gWork = PaletteWork{};
  gOpened = {};
  gWins = {};
  gAllShown = true;
  DisposeToolTable();
}
