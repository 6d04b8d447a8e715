#include "windows/quick_views_palette.h"
#include "windows/loop_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/string_lists.h"
#include "dialogs/view_name_dlg.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "shell/main_loop.h"
#include "windows/palettes.h"
#include "database/stories.h"
#include "windows/quick_views_previews.h"
#include "windows/view_lists.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr int16_t kTitleList = 504;
constexpr int16_t kTitleItem = 25;
constexpr int16_t kTopBar = 20;       // the top bar with the views pop-up
constexpr int16_t kRowGap = 2;        // between the two fixed rows and the stored ones
constexpr int16_t kBottomRoom = 15;   // kept free above the bottom of the screen's usable area
constexpr int16_t kPopupMenuId = 3991;
constexpr int16_t kFirstEntryItem = 6;
constexpr int16_t kTipBase = 6359;  // tip texts 6360-6362, one per layout

struct PaletteState {
  tb::WindowPtr window = nullptr;
  int16_t firstRow = 0;          // the first stored entry shown (the scroll position)
  uint32_t lastClickTick = 0;    // the last row click, for the double click
  tb::Point lastClickAt{};
  int32_t lastClickEntry = -1;
};

PaletteState gState;

bool Large() { return GetPaletteSettings().viewsA == 1; }
int16_t Layout() { return GetPaletteSettings().viewsB; }

std::string Title() {
  char text[256] = {};
  if (!GetIndStr(text, kTitleList, kTitleItem) || text[0] == '\0') return "QuickViews";
  return text;
}

tb::WindowPtr Palette() {
  if (gState.window != nullptr && GetWinListIndex(gState.window) < 0) gState.window = nullptr;
  return gState.window;
}

// The list column's width by the main screen's width.
int16_t DefaultWidth() {
  int16_t screenW = 0;
  GetMainScreenRect(nullptr, &screenW, nullptr);
  const int16_t preview = screenW < 700 ? 110 : screenW < 900 ? 160 : 213;
  const int16_t list = static_cast<int16_t>(15 + (Large() ? 139 : 99));
  if (Layout() == 1) return preview;
  if (Layout() == 2) return list;
  return static_cast<int16_t>(preview + list);
}

int16_t DefaultHeight() {
  int16_t screenW = 0;
  GetMainScreenRect(nullptr, &screenW, nullptr);
  return screenW >= 900 ? 213 : Large() ? 156 : 165;
}

// The list area: the whole width in layout 2, the left column in layout 0, none in layout 1.
tb::Rect ListArea(const tb::Rect& port) {
  if (Layout() == 1) return tb::Rect{};
  tb::Rect r{static_cast<int16_t>(port.top + kTopBar), port.left, port.bottom, port.right};
  if (Layout() == 0) r.right = static_cast<int16_t>(port.left + 15 + (Large() ? 139 : 99));
  return r;
}

tb::Rect PreviewArea(const tb::Rect& port) {
  if (Layout() == 2) return tb::Rect{};
  tb::Rect r{static_cast<int16_t>(port.top + kTopBar), port.left, port.bottom, port.right};
  if (Layout() == 0) r.left = ListArea(port).right;
  return r;
}

// The row of an entry in the list area: entries 0 and 1 first, then the stored ones from the scroll
// position, as many as fit.
tb::Rect RowOf(const tb::Rect& list, int32_t entry) {
  const int16_t h = QuickViewsRowHeight();
  int32_t top = 0;
  if (entry < kFixedViews) {
    top = list.top + entry * h;
  } else {
    if (entry < kFixedViews + gState.firstRow) return tb::Rect{};
    top = list.top + kFixedViews * h + kRowGap + (entry - kFixedViews - gState.firstRow) * h;
  }
  if (top + h > list.bottom || entry >= CurViewCount()) return tb::Rect{};
  return tb::Rect{static_cast<int16_t>(top), list.left, static_cast<int16_t>(top + h), list.right};
}

void DrawText(const std::string& text, const tb::Rect& box) {
  unsigned char p[256];
  std::string shown = text;
  // A leading "-" would read as a separator in a menu; in a row it is drawn as it is.
  const int16_t room = static_cast<int16_t>(box.right - box.left - 6);
  while (!shown.empty() && tb::TextWidth(shown.data(), 0, static_cast<int16_t>(shown.size())) > room) {
    shown.pop_back();
  }
  if (shown.size() < text.size() && !shown.empty()) shown.back() = '\xC9';  // the ellipsis
  p[0] = static_cast<unsigned char>(std::min<size_t>(shown.size(), 255));
  std::memcpy(p + 1, shown.data(), p[0]);
  tb::MoveTo(static_cast<int16_t>(box.left + 3), static_cast<int16_t>(box.bottom - 4));
  tb::DrawString(p);
}

void DrawRows(const tb::Rect& list) {
  if (tb::EmptyRect(&list)) return;
  tb::EraseRect(&list);
  char name[kMaxViewName + 1];
  for (int32_t e = 0; e < CurViewCount(); ++e) {
    const tb::Rect row = RowOf(list, e);
    if (tb::EmptyRect(&row)) continue;
    if (!GetViewEntry(e, nullptr, name, sizeof name)) continue;
    DrawText(name, row);
    if (e == GetSelectedView()) tb::InvertRect(&row);
  }
  // The line under the two fixed rows.
  const int16_t y = static_cast<int16_t>(list.top + kFixedViews * QuickViewsRowHeight() + kRowGap / 2);
  if (y < list.bottom) {
    tb::MoveTo(list.left, y);
    tb::LineTo(static_cast<int16_t>(list.right - 1), y);
  }
}

void DrawTopBar(const tb::Rect& bar) {
  tb::EraseRect(&bar);
  DrawText(Title() + " \xAF", bar);  // the title stands on the pop-up's button
  tb::MoveTo(bar.left, static_cast<int16_t>(bar.bottom - 1));
  tb::LineTo(static_cast<int16_t>(bar.right - 1), static_cast<int16_t>(bar.bottom - 1));
}

// The views pop-up: store, delete (only with a stored view selected), make the preview (not in the
// list-only layout); in layout 1 also every entry from item 6 on.
tb::MenuHandle BuildPopup() {
  uint8_t title[2] = {1, 'V'};
  tb::MenuHandle menu = tb::NewMenu(kPopupMenuId, title);
  if (menu == nullptr) return nullptr;
  tb::appendmenu(menu, "Store Current View...");
  tb::appendmenu(menu, "Delete View");
  tb::appendmenu(menu, "-");
  tb::appendmenu(menu, "Make Preview");
  tb::appendmenu(menu, "-");
  if (GetSelectedView() < kFixedViews) tb::DisableItem(menu, 2);
  if (Layout() == 2) tb::DisableItem(menu, 4);
  if (Layout() == 1) {
    char name[kMaxViewName + 1];
    for (int32_t e = 0; e < CurViewCount(); ++e) {
      if (!GetViewEntry(e, nullptr, name, sizeof name)) name[0] = '\0';
      std::string text = name;
      if (!text.empty() && text[0] == '-') text[0] = ' ';
      tb::appendmenu(menu, "x");
      const int16_t item = static_cast<int16_t>(kFirstEntryItem + e);
      unsigned char p[256];
      p[0] = static_cast<unsigned char>(std::min<size_t>(text.size(), 254));
      std::memcpy(p + 1, text.data(), p[0]);
      tb::SetMenuItemText(menu, item, p);
      if (e == GetSelectedView()) tb::CheckItem(menu, item, tb::kTrue);
    }
  }
  return menu;
}

// The preview of the current list: for a floor-plan window the one of the plan's current story.
int32_t CurPreview() {
  tb::WindowPtr owner = nullptr;
  int32_t key = 0;
  if (!CurViewListOwner(&owner, &key)) return 0;
  return FindPreview(owner, key, key == 0 ? PlanStoryInfo().current : kNoPreviewStory);
}

void Redraw() {
  tb::WindowPtr w = Palette();
  if (w != nullptr) DrawQuickViewsPalette(w);
}

}  // namespace

int16_t QuickViewsRowHeight() { return Large() ? 19 : 16; }

tb::Rect QuickViewsTopBar() {
  tb::WindowPtr w = Palette();
  if (w == nullptr) return tb::Rect{};
  const tb::Rect port = w->portRect;
  return tb::Rect{port.top, port.left, static_cast<int16_t>(port.top + kTopBar), port.right};
}

tb::Rect QuickViewsRowRect(int32_t entry) {
  tb::WindowPtr w = Palette();
  if (w == nullptr) return tb::Rect{};
  return RowOf(ListArea(w->portRect), entry);
}

void ShowQuickViewsPalette() {
  tb::WindowPtr w = FindWin(kQuickViewsKind);
  if (w == nullptr || !reinterpret_cast<tb::WindowPeek>(w)->visible) ShowHidePalette(kQuickViewsKind, 0, false, true, true);
  if (!AreWinsOrdered()) SortWinLayers();
}

void RefreshQuickViewsPalette() { Redraw(); }

void SetQuickViewsTip() {
  tb::WindowPtr w = Palette();
  if (w == nullptr || !emu::AreToolTipsEnabled()) return;
  emu::RemoveToolTips(w);
  // The top bar is the palette's control: its tip names the layout shown (value 1-3, layouts 0-2).
  const int16_t value = static_cast<int16_t>(std::clamp<int16_t>(Layout(), 0, 2) + 1);
  const tb::Rect bar = QuickViewsTopBar();
  emu::AddToolTip(w, kTipBase + value, &bar);
}

tb::Rect QuickViewsPreviewRect() {
  tb::WindowPtr w = Palette();
  return w != nullptr ? PreviewArea(w->portRect) : tb::Rect{};
}

tb::WindowPtr OpenQuickViewsPalette(bool reopen) {
  tb::WindowPtr w = Palette();
  const int16_t width = DefaultWidth();
  if (w != nullptr) {
    if (reopen) {
      const int16_t height = AdjustQuickViewsHeight(w, DefaultHeight());
      tb::SizeWindow(w, width, height, tb::kTrue);
      SetQuickViewsTip();
      Redraw();
    }
    return w;
  }
  if (reopen) return nullptr;  // nothing to lay out again
  // The stored place, else the top right of the main screen.
  tb::Rect place{};
  GetWinPlaceById(kQuickViewsKind, 0, &place);
  tb::Rect main{};
  GetMainScreenRect(&main, nullptr, nullptr);
  if (tb::EmptyRect(&place)) {
    // The top right of the main screen, below the palettes that lie there already.
    int32_t top = main.top + GetBarHeight() + 40;
    const int16_t left = static_cast<int16_t>(main.right - width - 24);
    for (int16_t sub = 1; sub <= 4; ++sub) {
      tb::WindowPtr other = PaletteWin(sub);
      if (other == nullptr || reinterpret_cast<tb::WindowPeek>(other)->visible == 0) continue;
      tb::Rect g{};
      GetWinGlobalRect(other, &g);
      if (g.right > left && g.left < main.right && g.top - 24 < top + DefaultHeight()) top = std::max<int32_t>(top, g.bottom + 32);
    }
    top = std::min<int32_t>(top, main.bottom - DefaultHeight() - kBottomRoom);
    place = tb::Rect{static_cast<int16_t>(top), left, static_cast<int16_t>(top + DefaultHeight()),
                     static_cast<int16_t>(left + width)};
  }
  place.right = static_cast<int16_t>(place.left + width);
  place.bottom = static_cast<int16_t>(place.top + DefaultHeight());
  const std::string title = Title();
  w = CreateWin(&place, nullptr, title.c_str(), tb::documentProc, tb::kFrontmost, kQuickViewsKind, 0, nullptr, 0, nullptr);
  if (w == nullptr) return nullptr;
  gState = PaletteState{};
  gState.window = w;
  const int16_t height = AdjustQuickViewsHeight(w, static_cast<int16_t>(place.bottom - place.top));
  if (height != place.bottom - place.top) tb::SizeWindow(w, width, height, tb::kTrue);
  SetQuickViewsTip();
  return w;
}

int16_t AdjustQuickViewsHeight(tb::WindowPtr window, int16_t height) {
  (void)window;
  const int16_t h = QuickViewsRowHeight();
  int32_t rows = std::max<int32_t>(kFixedViews + 1, (height - kTopBar - kRowGap) / h);
  int32_t out = kTopBar + kRowGap + rows * h;
  tb::Rect main{};
  GetMainScreenRect(&main, nullptr, nullptr);
  // The palette ends at least 15 pixels above the bottom of the usable area.
  tb::Rect g{};
  if (window != nullptr) GetWinGlobalRect(window, &g);
  const int32_t room = main.bottom - kBottomRoom - (window != nullptr ? g.top : main.top + GetBarHeight());
  while (out > room && rows > kFixedViews + 1) {
    --rows;
    out -= h;
  }
  return static_cast<int16_t>(out);
}

void DrawQuickViewsPalette(tb::WindowPtr window) {
  if (window == nullptr || window != Palette()) return;
  const tb::Rect port = window->portRect;
  if (reinterpret_cast<tb::WindowPeek>(window)->visible == 0) return;
  if (QuickViewsSuspended()) {
    tb::ValidRect(&port);
    return;
  }
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(window);
  DrawTopBar(QuickViewsTopBar());
  DrawRows(ListArea(port));
  const tb::Rect preview = PreviewArea(port);
  // The current list's preview with the selected view's rectangle; without one the area stays empty.
  if (!tb::EmptyRect(&preview)) {
    const int32_t index = CurPreview();
    Box view{};
    if (index > 0 && GetViewEntry(GetSelectedView(), &view, nullptr, 0)) {
      DrawPreviewInArea(index, preview, view);
    } else {
      tb::EraseRect(&preview);
    }
    tb::FrameRect(&preview);
  }
  tb::ValidRect(&port);
  tb::SetPort(old);
}

void QuickViewsMenuCmd(int16_t item) {
  if (item == 1) {
    char name[kMaxViewName + 1] = {};
    DefaultViewName(name, sizeof name);
    // The default name is offered in the name dialog beside the palette; Cancel stores nothing.
    if (!NameViewDlg(Palette(), name, static_cast<int32_t>(sizeof name))) return;
    if (!StoreCurrentView(name)) return;
    // The list scrolls to its end so that the new row shows.
    const int32_t stored = CurViewCount() - kFixedViews;
    tb::WindowPtr w = Palette();
    if (w != nullptr) {
      const tb::Rect list = ListArea(w->portRect);
      const int32_t fit = std::max<int32_t>(1, (list.bottom - list.top - kFixedViews * QuickViewsRowHeight() - kRowGap) /
                                                   QuickViewsRowHeight());
      gState.firstRow = static_cast<int16_t>(std::max<int32_t>(0, stored - fit));
    }
  } else if (item == 2) {
    if (!DeleteView(GetSelectedView())) return;
    gState.firstRow = static_cast<int16_t>(std::clamp<int32_t>(gState.firstRow, 0, std::max(0, CurViewCount() - kFixedViews - 1)));
  } else if (item == 4) {
    tb::WindowPtr w = Palette();
    if (w == nullptr || Layout() == 2) return;
    const tb::Rect area = PreviewArea(w->portRect);
    if (!MakePreview(static_cast<int16_t>(area.right - area.left), static_cast<int16_t>(area.bottom - area.top))) return;
  } else if (item >= kFirstEntryItem) {
    if (!ShowStoredView(item - kFirstEntryItem)) return;
  } else {
    return;
  }
  Redraw();
}

void QuickViewsClick() {
  tb::WindowPtr w = Palette();
  if (w == nullptr) return;
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(w);
  const tb::EventRecord& event = LoopState().event;
  tb::Point local = event.where;
  tb::GlobalToLocal(&local);
  tb::SetPort(old);
  const tb::Rect bar = QuickViewsTopBar();
  if (tb::PtInRect(local, &bar)) {
    tb::MenuHandle menu = BuildPopup();
    if (menu == nullptr) return;
    tb::InsertMenu(menu, -1);
    const int32_t chosen = tb::PopUpMenuSelect(menu, event.where.v, event.where.h, 0);
    tb::DeleteMenu(kPopupMenuId);
    tb::DisposeMenu(menu);
    if ((chosen >> 16) == kPopupMenuId) QuickViewsMenuCmd(static_cast<int16_t>(chosen & 0xFFFF));
    return;
  }
  const tb::Rect list = ListArea(w->portRect);
  for (int32_t e = 0; e < CurViewCount(); ++e) {
    const tb::Rect row = RowOf(list, e);
    if (tb::EmptyRect(&row) || !tb::PtInRect(local, &row)) continue;
    const bool twice = gState.lastClickEntry == e && event.when - gState.lastClickTick <= tb::GetDblTime() &&
                       std::abs(local.h - gState.lastClickAt.h) <= 3 && std::abs(local.v - gState.lastClickAt.v) <= 3;
    gState.lastClickTick = event.when;
    gState.lastClickAt = local;
    gState.lastClickEntry = twice ? -1 : e;
    if (twice) {
      ShowStoredView(e);
    } else {
      SelectView(e);
    }
    Redraw();
    return;
  }
}
