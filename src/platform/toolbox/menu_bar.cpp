// The menu bar strip, the pull-down and pop-up menus on the screen, and the tracking of the mouse
// through them.
//
// The strip is an offscreen world of its own above the screen (global v -kMenuBarHeight .. 0); the
// backend shows it as the frame's menu line. Menus pull down onto the screen's framebuffer: the pixels
// under each open pane are kept and put back when it closes. Tracking polls StillDown once per step
// and looks at the mouse place that poll left, so every place the mouse passes counts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/app_interface.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/menu_internal.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/toolbox/window_frames.h"
#include "platform/win32/system_info.h"

namespace tb {
namespace {

constexpr int16_t kBorder = 3;      // pane frame: a raised edge and one pixel of menu colour
constexpr int16_t kMarkColumn = 20;
constexpr int16_t kArrowColumn = 16;
constexpr int16_t kTitlePad = 7;
constexpr int16_t kFirstTitle = 4;

GWorldPtr gBar = nullptr;
int16_t gHilited = 0;
int16_t gFlashed = -1;  // -1 none, 0 the whole bar, else a menu id
int32_t gBarDraws = 0;
int32_t gChoice = 0;

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

Rect ScreenRect() {
  GDHandle dev = GetMainDevice();
  if (dev == nullptr || *dev == nullptr) return Rect{0, 0, 0, 0};
  return (*dev)->gdRect;
}

// Draws into the bar world with the system font; restores the world that was current.
struct BarPort {
  CGrafPtr savePort;
  GDHandle saveDevice;
  bool ok = false;
  BarPort() {
    GetGWorld(&savePort, &saveDevice);
    const Rect screen = ScreenRect();
    const int16_t width = static_cast<int16_t>(screen.right - screen.left);
    if (width <= 0) return;
    if (gBar != nullptr && (gBar->portRect.right - gBar->portRect.left) != width) {
      DisposeGWorld(gBar);
      gBar = nullptr;
    }
    if (gBar == nullptr) {
      const Rect bounds{static_cast<int16_t>(-kMenuBarHeight), screen.left, 0, screen.right};
      if (NewGWorld(&gBar, 32, &bounds, nullptr, nullptr, 0) != noErr) {
        gBar = nullptr;
        return;
      }
    }
    SetGWorld(gBar, GetGWorldDevice(gBar));
    look::UseSystemFont();
    ok = true;
  }
  ~BarPort() { SetGWorld(savePort, saveDevice); }
};

// The titles' rectangles in the bar (global), left to right.
std::vector<std::pair<MenuHandle, Rect>> TitleRects() {
  std::vector<std::pair<MenuHandle, Rect>> out;
  GrafPtr save;
  GetPort(&save);
  SetPort(wm::ScreenPort());
  look::UseSystemFont();
  int32_t h = ScreenRect().left + kFirstTitle;
  for (MenuHandle m : menu::BarMenus()) {
    const int32_t w = look::TextWidthOf(menu::TitleOf(m)) + 2 * kTitlePad;
    out.emplace_back(m, Rect{Clamp16(-kMenuBarHeight + 1), Clamp16(h), -1, Clamp16(h + w)});
    h += w;
  }
  SetPort(save);
  return out;
}

void DrawTitle(MenuHandle m, const Rect& r, bool hilited) {
  const bool enabled = ((*m)->enableFlags & 1) != 0;
  look::FillSys(r, hilited ? w32::COLOR_HIGHLIGHT : w32::COLOR_MENU);
  look::ForeSys(hilited ? w32::COLOR_HIGHLIGHTTEXT : (enabled ? w32::COLOR_MENUTEXT : w32::COLOR_GRAYTEXT));
  look::DrawTextAt(menu::TitleOf(m), static_cast<int16_t>(r.left + kTitlePad), look::BaselineIn(r));
}

// ---- panes ----

struct Pane {
  MenuHandle menu = nullptr;
  Rect rect{};                 // global, the frame included
  std::vector<Rect> items;     // global, one per item
  int16_t hot = 0;             // the highlighted item
  int16_t opener = 0;          // the item of the pane before that opened this one
  std::vector<uint32_t> saved;  // the screen pixels under rect
};

struct Layout {
  int16_t width = 0, height = 0;
  std::vector<int16_t> tops;  // item tops relative to the first item
  std::vector<int16_t> heights;
};

std::string CmdText(const menu::ItemInfo& info) {
  if (info.cmd < 0x20 || info.cmd == 0x7F) return {};
  const char c = static_cast<char>((info.cmd >= 'a' && info.cmd <= 'z') ? info.cmd - 32 : info.cmd);
  return std::string("Ctrl+") + c;
}

Layout LayoutOf(MenuHandle m) {
  Layout l;
  GrafPtr save;
  GetPort(&save);
  SetPort(wm::ScreenPort());
  look::UseSystemFont();
  int32_t textW = 40, cmdW = 0, y = 0;
  menu::ItemInfo info;
  for (int16_t i = 1; i <= CountMItems(m); ++i) {
    if (!menu::GetItem(m, i, &info)) break;
    const int16_t h = info.separator ? kMenuSeparatorHeight : kMenuItemHeight;
    l.tops.push_back(Clamp16(y));
    l.heights.push_back(h);
    y += h;
    if (!info.separator) {
      TextFace(static_cast<StyleParameter>(info.style));
      textW = std::max<int32_t>(textW, look::TextWidthOf(info.text));
      TextFace(normal);
      cmdW = std::max<int32_t>(cmdW, look::TextWidthOf(CmdText(info)));
    }
  }
  SetPort(save);
  l.width = Clamp16(2 * kBorder + kMarkColumn + textW + (cmdW > 0 ? cmdW + 20 : 0) + kArrowColumn);
  l.height = Clamp16(2 * kBorder + std::max<int32_t>(y, 4));
  return l;
}

Rect PlaceRect(int32_t left, int32_t top, const Layout& l) {
  const Rect s = ScreenRect();
  if (left + l.width > s.right) left = s.right - l.width;
  if (left < s.left) left = s.left;
  if (top + l.height > s.bottom) top = s.bottom - l.height;
  if (top < s.top) top = s.top;
  return Rect{Clamp16(top), Clamp16(left), Clamp16(top + l.height), Clamp16(left + l.width)};
}

void FillItems(Pane* p, const Layout& l) {
  p->items.clear();
  for (size_t i = 0; i < l.tops.size(); ++i) {
    const int32_t top = p->rect.top + kBorder + l.tops[i];
    p->items.push_back(Rect{Clamp16(top), Clamp16(p->rect.left + kBorder), Clamp16(top + l.heights[i]),
                            Clamp16(p->rect.right - kBorder)});
  }
}

// Screen pixels under a rectangle, kept and put back.
template <typename Fn>
void EachScreenRow(const Rect& r, Fn fn) {
  GDHandle dev = GetMainDevice();
  if (dev == nullptr || *dev == nullptr || (*dev)->gdPMap == nullptr) return;
  const PixMap& pm = **(*dev)->gdPMap;
  if (pm.pixelSize != 32 || pm.baseAddr == nullptr) return;
  const int32_t rowBytes = pm.rowBytes & kRowBytesMask;
  const int32_t left = std::max<int32_t>(r.left, pm.bounds.left), right = std::min<int32_t>(r.right, pm.bounds.right);
  const int32_t top = std::max<int32_t>(r.top, pm.bounds.top), bottom = std::min<int32_t>(r.bottom, pm.bounds.bottom);
  for (int32_t v = top; v < bottom && left < right; ++v) {
    auto* row = reinterpret_cast<uint32_t*>(pm.baseAddr + (v - pm.bounds.top) * rowBytes) + (left - pm.bounds.left);
    fn(row, static_cast<size_t>(right - left));
  }
}

void SaveUnder(Pane* p) {
  p->saved.clear();
  EachScreenRow(p->rect, [&](uint32_t* row, size_t n) { p->saved.insert(p->saved.end(), row, row + n); });
}

void RestoreUnder(Pane* p) {
  size_t at = 0;
  EachScreenRow(p->rect, [&](uint32_t* row, size_t n) {
    if (at + n > p->saved.size()) return;
    std::memcpy(row, p->saved.data() + at, n * sizeof(uint32_t));
    at += n;
  });
  p->saved.clear();
}

struct ScreenDraw {
  GrafPtr save;
  explicit ScreenDraw(const Rect& clip) {
    GetPort(&save);
    SetPort(wm::ScreenPort());
    ClipRect(&clip);
    PenNormal();
    look::UseSystemFont();
  }
  ~ScreenDraw() {
    const Rect all{-32767, -32767, 32767, 32767};
    ClipRect(&all);
    const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    SetPort(save);
  }
};

void DrawItem(const Pane& p, int16_t item) {
  if (item < 1 || item > static_cast<int16_t>(p.items.size())) return;
  menu::ItemInfo info;
  if (!menu::GetItem(p.menu, item, &info)) return;
  const Rect r = p.items[static_cast<size_t>(item - 1)];
  ScreenDraw d(r);
  const bool menuOn = ((*p.menu)->enableFlags & 1) != 0;
  if (info.separator) {
    look::FillSys(r, w32::COLOR_MENU);
    const int16_t mid = static_cast<int16_t>((r.top + r.bottom) / 2 - 1);
    look::ForeSys(w32::COLOR_3DSHADOW);
    MoveTo(static_cast<int16_t>(r.left + 1), mid);
    LineTo(static_cast<int16_t>(r.right - 2), mid);
    look::ForeSys(w32::COLOR_3DHILIGHT);
    MoveTo(static_cast<int16_t>(r.left + 1), static_cast<int16_t>(mid + 1));
    LineTo(static_cast<int16_t>(r.right - 2), static_cast<int16_t>(mid + 1));
    return;
  }
  const bool hot = p.hot == item;
  const bool enabled = info.enabled && menuOn;
  look::FillSys(r, hot ? w32::COLOR_HIGHLIGHT : w32::COLOR_MENU);
  const int textColour = !enabled ? w32::COLOR_GRAYTEXT : (hot ? w32::COLOR_HIGHLIGHTTEXT : w32::COLOR_MENUTEXT);
  look::ForeSys(textColour);
  const int16_t base = look::BaselineIn(r);
  if (info.cmd != hMenuCmd && info.mark != noMark) {
    const Rect box{r.top, r.left, r.bottom, static_cast<int16_t>(r.left + kMarkColumn)};
    if (info.mark == checkMark) {
      look::DrawCheckGlyph(box);
    } else if (info.mark > 0 && info.mark < 256) {
      look::DrawTextAt(std::string(1, static_cast<char>(info.mark)), static_cast<int16_t>(r.left + 6), base);
    }
  }
  TextFace(static_cast<StyleParameter>(info.style));
  look::DrawTextAt(info.text, static_cast<int16_t>(r.left + kMarkColumn), base);
  TextFace(normal);
  const std::string cmd = CmdText(info);
  if (info.cmd == hMenuCmd) {
    const Rect box{r.top, static_cast<int16_t>(r.right - kArrowColumn), r.bottom, r.right};
    look::DrawArrowGlyph(box, 3, 8);
  } else if (!cmd.empty()) {
    look::DrawTextAt(cmd, static_cast<int16_t>(r.right - kArrowColumn - look::TextWidthOf(cmd)), base);
  }
}

void DrawPane(const Pane& p) {
  {
    ScreenDraw d(p.rect);
    look::FillSys(p.rect, w32::COLOR_MENU);
    look::Edge3D(p.rect, true);
  }
  for (int16_t i = 1; i <= static_cast<int16_t>(p.items.size()); ++i) DrawItem(p, i);
}

Pane OpenPane(MenuHandle m, const Rect& rect, const Layout& l, int16_t opener) {
  Pane p;
  p.menu = m;
  p.rect = rect;
  p.opener = opener;
  FillItems(&p, l);
  SaveUnder(&p);
  DrawPane(p);
  return p;
}

int16_t ItemAt(const Pane& p, Point pt) {
  for (size_t i = 0; i < p.items.size(); ++i) {
    if (PtInRect(pt, &p.items[i])) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

bool Choosable(const Pane& p, int16_t item) {
  menu::ItemInfo info;
  return item > 0 && menu::GetItem(p.menu, item, &info) && !info.separator && info.enabled &&
         ((*p.menu)->enableFlags & 1) != 0;
}

class Tracker {
 public:
  explicit Tracker(bool withBar) : withBar_(withBar) {}
  ~Tracker() { CloseFrom(0); }

  void OpenBarMenu(size_t title) {
    CloseFrom(0);
    const auto titles = TitleRects();
    if (title >= titles.size()) return;
    title_ = static_cast<int>(title);
    HiliteMenu((*titles[title].first)->menuID);
    const Layout l = LayoutOf(titles[title].first);
    panes_.push_back(OpenPane(titles[title].first, PlaceRect(titles[title].second.left, ScreenRect().top, l), l, 0));
  }

  void OpenPopUp(MenuHandle m, const Rect& rect) {
    const Layout l = LayoutOf(m);
    panes_.push_back(OpenPane(m, rect, l, 0));
  }

  // Follows the mouse at global point pt.
  void Update(Point pt) {
    if (withBar_ && pt.v < 0) {
      const auto titles = TitleRects();
      for (size_t i = 0; i < titles.size(); ++i) {
        if (PtInRect(pt, &titles[i].second)) {
          if (static_cast<int>(i) != title_) OpenBarMenu(i);
          break;
        }
      }
      if (!panes_.empty()) {
        CloseFrom(1);
        SetHot(&panes_[0], 0);
      }
      return;
    }
    const int k = DeepestAt(pt);
    if (k < 0) {
      if (!panes_.empty()) SetHot(&panes_.back(), 0);
      return;
    }
    Pane& p = panes_[static_cast<size_t>(k)];
    const int16_t item = ItemAt(p, pt);
    if (static_cast<size_t>(k) + 1 < panes_.size() && (item == 0 || panes_[static_cast<size_t>(k) + 1].opener != item)) {
      CloseFrom(static_cast<size_t>(k) + 1);
    }
    SetHot(&panes_[static_cast<size_t>(k)], Choosable(panes_[static_cast<size_t>(k)], item) ? item : 0);
    menu::ItemInfo info;
    if (static_cast<size_t>(k) + 1 == panes_.size() && Choosable(panes_.back(), item) &&
        menu::GetItem(panes_.back().menu, item, &info) && info.submenu != 0) {
      OpenSubmenu(info.submenu, item);
    }
  }

  // The item under pt: (menu id << 16) | item, whatever its state; 0 outside the panes.
  int32_t Under(Point pt) const {
    const int k = DeepestAt(pt);
    if (k < 0) return 0;
    const Pane& p = panes_[static_cast<size_t>(k)];
    const int16_t item = ItemAt(p, pt);
    return item == 0 ? 0 : (int32_t{(*p.menu)->menuID} << 16) | static_cast<uint16_t>(item);
  }

  // What a release at pt chooses: an enabled item that opens no submenu.
  int32_t Chosen(Point pt) const {
    const int k = DeepestAt(pt);
    if (k < 0) return 0;
    const Pane& p = panes_[static_cast<size_t>(k)];
    const int16_t item = ItemAt(p, pt);
    menu::ItemInfo info;
    if (!Choosable(p, item) || !menu::GetItem(p.menu, item, &info) || info.submenu != 0) return 0;
    return (int32_t{(*p.menu)->menuID} << 16) | static_cast<uint16_t>(item);
  }

  // A pop-up pressed on its current item: a quick click there (let go where it was pressed, within
  // the double-click time, the mouse not moved between) opens the pop-up until the next click. A
  // release after a move, or after the button was held, chooses as ever (the current item too).
  void SetOpener(Point press) {
    opener_ = Opener{true, press, MouseMotionCount(), TickCount()};
  }
  bool OnOpener(Point pt) const {
    return opener_.set && pt.h == opener_.press.h && pt.v == opener_.press.v &&
           MouseMotionCount() == opener_.motions && TickCount() - opener_.ticks <= GetDblTime();
  }

  bool OnOwnTitle(Point pt) const {
    if (!withBar_ || pt.v >= 0 || title_ < 0) return false;
    const auto titles = TitleRects();
    return static_cast<size_t>(title_) < titles.size() && PtInRect(pt, &titles[static_cast<size_t>(title_)].second);
  }

  void CloseAll() {
    CloseFrom(0);
    emu::NoteMenuItemHighlighted(0, 0);
  }

 private:
  int DeepestAt(Point pt) const {
    for (int i = static_cast<int>(panes_.size()) - 1; i >= 0; --i) {
      if (PtInRect(pt, &panes_[static_cast<size_t>(i)].rect)) return i;
    }
    return -1;
  }

  void SetHot(Pane* p, int16_t item) {
    if (p->hot == item) return;
    const int16_t old = p->hot;
    p->hot = item;
    DrawItem(*p, old);
    DrawItem(*p, item);
    emu::NoteMenuItemHighlighted(item != 0 ? (*p->menu)->menuID : 0, item);  // its help text
  }

  void OpenSubmenu(int16_t id, int16_t item) {
    // A submenu already open in the chain is not opened again, so a looping chain ends.
    for (const Pane& p : panes_) {
      if ((*p.menu)->menuID == id) return;
    }
    MenuHandle m = menu::FindMenu(id);
    if (m == nullptr) return;
    const Pane& parent = panes_.back();
    const Rect& at = parent.items[static_cast<size_t>(item - 1)];
    const Layout l = LayoutOf(m);
    int32_t left = parent.rect.right - kBorder;
    if (left + l.width > ScreenRect().right) left = parent.rect.left - l.width + kBorder;
    panes_.push_back(OpenPane(m, PlaceRect(left, at.top - kBorder, l), l, item));
  }

  void CloseFrom(size_t k) {
    while (panes_.size() > k) {
      RestoreUnder(&panes_.back());
      panes_.pop_back();
    }
  }

  bool withBar_;
  int title_ = -1;
  // The press on a pop-up's current item: where, the mouse's moves and the ticks then.
  struct Opener {
    bool set = false;
    Point press{};
    uint32_t motions = 0;
    uint32_t ticks = 0;
  };
  Opener opener_;
  std::vector<Pane> panes_;
};

constexpr uint8_t kEscapeChar = 0x1B;

// Keys typed while a menu is open belong to the menu: Escape closes it, and every other key before
// it is dropped (left queued, it would run as a command once the menu is gone). True for Escape.
// Only keys already queued are looked at: asking for input here would take the mouse's next moves
// before the tracking has followed them.
bool TakeMenuKeys() {
  constexpr auto kKeys = static_cast<EventMask>(keyDownMask | autoKeyMask | keyUpMask);
  if (CountQueuedEvents(kKeys) == 0) return false;
  EventRecord e{};
  while (CountQueuedEvents(kKeys) > 0 && GetNextEvent(kKeys, &e)) {
    // The keys after Escape come once the menu is closed.
    if (e.what != keyUp && (e.message & charCodeMask) == kEscapeChar) return true;
  }
  return false;
}

// Where the button was released: the mouse's place, which no input has moved since the release,
// since nothing here asks for input after it (a quick click's press and release come with its move).
// Asking for the queued release instead would take the next input, such as the move of a click meant
// for the window that the chosen command opens.
Point ReleasePlace() { return GetMousePlace(); }

// Runs the tracking until the release that ends it; the result is what the release chose (0 for
// Escape, which closes the menu).
int32_t Track(Tracker* t, bool sticky) {
  if (!sticky) {
    while (StillDown()) {
      if (TakeMenuKeys()) return gChoice = 0;
      t->Update(GetMousePlace());
    }
    Point pt = ReleasePlace();
    t->Update(pt);
    // A release on the title just pressed, or a quick click on the pop-up's current item, leaves
    // the menu open until the next click: a quick click opens it whether or not its release came
    // before the tracking began.
    if (!t->OnOwnTitle(pt) && !t->OnOpener(pt)) {
      gChoice = t->Under(pt);
      return t->Chosen(pt);
    }
  }
  // A release still queued belongs to the click that opened the menu, not to the click to come.
  FlushEvents(mUpMask, 0);
  // Open until a click: follow the mouse until the button goes down, then until it comes up. The
  // press is looked for in the queue, not only in the button's state: a press and its release that
  // came between two looks are still a click on the place pressed.
  EventRecord press{};
  for (;;) {
    if (TakeMenuKeys()) {
      FlushEvents(mDownMask | mUpMask, 0);
      return gChoice = 0;
    }
    if (EventAvail(mDownMask, &press)) break;
    t->Update(GetMousePlace());
    RestForInput(1);
  }
  const Point down = press.where;
  t->Update(down);
  const bool onTitle = t->OnOwnTitle(down);
  FlushEvents(mDownMask, 0);
  while (StillDown()) {
    if (TakeMenuKeys()) {
      FlushEvents(mDownMask | mUpMask, 0);
      return gChoice = 0;
    }
    t->Update(GetMousePlace());
  }
  const Point pt = ReleasePlace();
  t->Update(pt);
  // The click that ends an open menu belongs to the menu (as a pop-up menu swallows it): it does not
  // reach the window under it afterwards.
  FlushEvents(mDownMask | mUpMask, 0);
  if (onTitle && t->OnOwnTitle(pt)) {
    gChoice = 0;
    return 0;
  }
  gChoice = t->Under(pt);
  return t->Chosen(pt);
}

}  // namespace

void DrawMenuBar() {
  ++gBarDraws;
  menu::RedrawBar();
}

void InvalMenuBar() { DrawMenuBar(); }

void HiliteMenu(int16_t menuID) {
  if (gHilited == menuID) return;
  gHilited = menuID;
  menu::RedrawBar();
}

void FlashMenuBar(int16_t menuID) {
  gFlashed = gFlashed == menuID ? -1 : menuID;
  menu::RedrawBar();
}

int16_t GetHilitedMenu() { return gHilited; }
int32_t GetMenuBarDrawCount() { return gBarDraws; }

PixMapHandle GetMenuBarPixMap() { return gBar != nullptr ? GetGWorldPixMap(gBar) : nullptr; }

bool GetMenuTitleRect(int16_t menuID, Rect* r) {
  for (const auto& [m, rect] : TitleRects()) {
    if ((*m)->menuID == menuID) {
      if (r != nullptr) *r = rect;
      return true;
    }
  }
  return false;
}

bool GetPopUpItemRect(MenuHandle menu, int16_t top, int16_t left, int16_t popUpItem, int16_t item, Rect* r) {
  if (menu == nullptr || *menu == nullptr || item < 1 || item > CountMItems(menu)) return false;
  const Layout l = LayoutOf(menu);
  const int16_t at = (popUpItem >= 1 && popUpItem <= static_cast<int16_t>(l.tops.size()))
                         ? l.tops[static_cast<size_t>(popUpItem - 1)]
                         : 0;
  const Rect pane = PlaceRect(left - kBorder, int32_t{top} - kBorder - at, l);
  const int32_t itemTop = pane.top + kBorder + l.tops[static_cast<size_t>(item - 1)];
  if (r != nullptr) {
    *r = Rect{Clamp16(itemTop), Clamp16(pane.left + kBorder), Clamp16(itemTop + l.heights[static_cast<size_t>(item - 1)]),
              Clamp16(pane.right - kBorder)};
  }
  return true;
}

int32_t MenuSelect(Point startPt) {
  gChoice = 0;
  Tracker t(true);
  const auto titles = TitleRects();
  for (size_t i = 0; i < titles.size(); ++i) {
    if (PtInRect(startPt, &titles[i].second)) t.OpenBarMenu(i);
  }
  const int32_t result = Track(&t, false);
  t.CloseAll();
  HiliteMenu(result != 0 ? static_cast<int16_t>(menu::TopMenuOf(static_cast<int16_t>(result >> 16))) : 0);
  return result;
}

int32_t MenuChoice() { return gChoice; }

namespace {
// The pop-up menu up now and where PopUpMenuSelect placed it.
struct OpenPopUp {
  MenuHandle menu = nullptr;
  int16_t top = 0, left = 0, popUpItem = 0;
};
OpenPopUp gOpenPopUp;
}  // namespace

MenuHandle GetOpenPopUpMenu() { return gOpenPopUp.menu; }

bool GetOpenPopUpItemRect(int16_t item, Rect* r) {
  const OpenPopUp& o = gOpenPopUp;
  return o.menu != nullptr && GetPopUpItemRect(o.menu, o.top, o.left, o.popUpItem, item, r);
}

int32_t PopUpMenuSelect(MenuHandle menu, int16_t top, int16_t left, int16_t popUpItem) {
  gChoice = 0;
  if (menu == nullptr || *menu == nullptr) return 0;
  // Pop-ups do not nest: the one up before this call is not up after it.
  gOpenPopUp = OpenPopUp{menu, top, left, popUpItem};
  struct Closed {
    ~Closed() { gOpenPopUp = OpenPopUp{}; }
  } closed;
  const Layout l = LayoutOf(menu);
  const int16_t at = (popUpItem >= 1 && popUpItem <= static_cast<int16_t>(l.tops.size()))
                         ? l.tops[static_cast<size_t>(popUpItem - 1)]
                         : 0;
  Tracker t(false);
  t.OpenPopUp(menu, PlaceRect(left - kBorder, int32_t{top} - kBorder - at, l));
  const bool down = (GetModifiers() & btnState) == 0;
  // Pressed on the item shown at the pop-up's place (the current one): a quick click there keeps
  // the pop-up open, as a press released before the tracking began does.
  Rect opener{};
  const Point pressAt = GetMousePlace();
  if (down && popUpItem >= 1 && GetPopUpItemRect(menu, top, left, popUpItem, popUpItem, &opener) &&
      PtInRect(pressAt, &opener)) {
    t.SetOpener(pressAt);
  }
  const int32_t result = Track(&t, !down);
  t.CloseAll();
  return result;
}

namespace menu {

void RedrawBar() {
  BarPort port;
  if (!port.ok) return;
  const Rect all = gBar->portRect;
  look::FillSys(all, w32::COLOR_MENU);
  look::ForeSys(w32::COLOR_3DSHADOW);
  MoveTo(all.left, static_cast<int16_t>(all.bottom - 1));
  LineTo(static_cast<int16_t>(all.right - 1), static_cast<int16_t>(all.bottom - 1));
  for (const auto& [m, r] : TitleRects()) DrawTitle(m, r, (*m)->menuID == gHilited);
  if (gFlashed == 0) {
    InvertRect(&all);
  } else if (gFlashed > 0) {
    Rect r;
    if (GetMenuTitleRect(gFlashed, &r)) InvertRect(&r);
  }
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

void ForgetBar() {
  if (gBar != nullptr) DisposeGWorld(gBar);
  gBar = nullptr;
  gHilited = 0;
  gFlashed = -1;
  gBarDraws = 0;
  gChoice = 0;
}

}  // namespace menu

}  // namespace tb
