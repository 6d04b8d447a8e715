/*
 * Makes, links, tracks and disposes of the controls of windows. Each control is a handle
 * registered in gLive and linked into its window's list, newest first; the public calls that take
 * a control check it against gLive, so one already disposed of is ignored. A click goes from
 * FindControl through TestControl to TrackControl, which follows the mouse in the manner of the
 * control's kind and, for thumbs and pop-ups, ends in SetControlValue. Calls that change what is
 * seen write the record first and then redraw. The geometry functions in ctl serve both tracking
 * and drawing, so the two agree.
 */
#include "platform/toolbox/controls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/toolbox/control_internal.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/resources.h"

namespace tb {
namespace {

std::vector<ControlHandle> gLive;  // every control made and not yet disposed
// Holds copies, keyed by the kind that KindOf answers, so a procID with or without useWFont finds
// the same entry.
std::map<int16_t, ControlDefinition> gDefinitions;  // kinds defined outside, by procID

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

// The window record keeps its first control in a plain handle field: it is read and written by
// copying its bytes, since a ControlHandle and a Handle are different pointer types that must not
// alias one another.
ControlHandle ListHead(WindowPtr w) {
  ControlHandle c = nullptr;
  std::memcpy(&c, &reinterpret_cast<WindowPeek>(w)->controlList, sizeof c);
  return c;
}
void SetListHead(WindowPtr w, ControlHandle c) {
  std::memcpy(&reinterpret_cast<WindowPeek>(w)->controlList, &c, sizeof c);
}

// Makes the window's port current for one scope. Mouse places are global and control rectangles
// local to the owner, so conversions and drawing need this port; the old one returns on every way
// out.
struct OwnerPort {
  GrafPtr save;
  explicit OwnerPort(WindowPtr w) {
    GetPort(&save);
    SetPort(w);
  }
  ~OwnerPort() { SetPort(save); }
};

void Redraw(ControlHandle c) {
  if (IsValidControl(c) && (*c)->contrlVis) ctl::DrawNow(c);
}

// The lower limit is applied last and wins when the range is empty: a value of 5 with min 1 and
// max 0 gives 1.
int16_t Pin(int32_t v, int16_t min, int16_t max) {
  if (v > max) v = max;
  if (v < min) v = min;
  return static_cast<int16_t>(v);
}

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The pop-up menu control takes its menu: minimum named the menu id, maximum the title's room.
void SetUpPopup(ControlHandle c) {
  ControlRecord& r = **c;
  // Both fields are read here because the end of the function overwrites them with the range of
  // items, 1 to the item count.
  const int16_t menuID = r.contrlMin;
  r.titleWidth = r.contrlMax;
  MenuHandle m = GetMenuHandle(menuID);
  // A menu already in the menu list is preferred to loading it from its resource.
  if (m == nullptr) m = GetMenu(menuID);
  if (m != nullptr) InsertMenu(m, hierMenu);
  // The block may move the control's record when it is allocated, so the fields after this are
  // reached through c again and not through r.
  Handle data = NewHandleClear(sizeof(PopupPrivateData));
  if (data != nullptr) {
    PopupPrivateData d{m, menuID};
    std::memcpy(*data, &d, sizeof d);
  }
  (*c)->contrlData = data;
  (*c)->contrlMin = 1;
  (*c)->contrlMax = m != nullptr ? CountMItems(m) : 0;
  (*c)->contrlValue = 1;
}

// Asks the part of a scroll bar at p.
int16_t ScrollPart(ControlHandle c, Point p) {
  // The arrows answer even when there is no thumb; the track answers only with one. The thumb is
  // tested before the pages, since it lies within the track.
  const ctl::ScrollGeometry g = ctl::ScrollParts(c);
  if (PtInRect(p, &g.up)) return inUpButton;
  if (PtInRect(p, &g.down)) return inDownButton;
  if (!g.hasThumb || !PtInRect(p, &g.track)) return 0;
  if (PtInRect(p, &g.thumb)) return inThumb;
  const bool before = g.vertical ? p.v < g.thumb.top : p.h < g.thumb.left;
  return before ? inPageUp : inPageDown;
}

// Buttons, boxes, arrows and pages: pressed while the mouse is in the part; the action procedure at
// the press and at every poll. True when let go in the part.
bool TrackPart(ControlHandle c, int16_t part, ControlActionUPP action) {
  // Gives the part while the mouse is in it and 0 elsewhere, even over another part of the same
  // control.
  auto current = [&]() {
    Point p = GetMousePlace();
    {
      OwnerPort port((*c)->contrlOwner);
      GlobalToLocal(&p);
    }
    return TestControl(c, p) == part ? part : static_cast<int16_t>(0);
  };
  int16_t now = part;
  HiliteControl(c, part);
  // Called before the first poll, so that even the shortest click acts once.
  if (action != nullptr) action(c, now);
  while (StillDown()) {
    // The action procedure may dispose of the control, so it is checked again in each round and
    // after the loop before the record is touched.
    if (!IsValidControl(c)) return false;
    now = current();
    if ((*c)->contrlHilite != now) HiliteControl(c, now);
    // The action also runs while the mouse is outside, then with part 0.
    if (action != nullptr) action(c, now);
  }
  if (!IsValidControl(c)) return false;
  // The place of release decides, not the last highlight drawn, since the mouse may have moved
  // since the last poll.
  now = current();
  HiliteControl(c, 0);
  return now == part;
}

// The thumb follows the mouse as an outline; the value is set where it is let go.
bool TrackThumb(ControlHandle c, Point start) {
  // Taken once at the press: the whole drag is measured against the thumb as it was then.
  ctl::ScrollGeometry g = ctl::ScrollParts(c);
  if (!g.hasThumb) return false;
  // The thumb is kScrollBarWidth long, so span is the distance its leading edge can travel.
  const int32_t span = g.vertical ? (g.track.bottom - g.track.top - kScrollBarWidth)
                                  : (g.track.right - g.track.left - kScrollBarWidth);
  const int32_t thumbAt = g.vertical ? g.thumb.top : g.thumb.left;
  const int32_t trackAt = g.vertical ? g.track.top : g.track.left;
  // Moves the thumb by the distance the mouse has gone from start, so it does not jump to the
  // pointer when grabbed off its edge; the result stays within the track.
  auto placeFor = [&](Point p) {
    const int32_t d = g.vertical ? p.v - start.v : p.h - start.h;
    return std::clamp<int32_t>(thumbAt + d, trackAt, trackAt + std::max<int32_t>(span, 0));
  };
  // Drawn in exclusive-or mode, so the same outline drawn a second time erases itself. Every
  // outline shown must therefore be drawn again at the same place before the control is redrawn.
  auto outline = [&](int32_t at) {
    Rect r = g.thumb;
    if (g.vertical) OffsetRect(&r, 0, Clamp16(at - thumbAt));
    else OffsetRect(&r, Clamp16(at - thumbAt), 0);
    InsetRect(&r, 1, 1);
    PenState pen;
    GetPenState(&pen);
    PenNormal();
    PenMode(patXor);
    PenPat(&qd.gray);
    FrameRect(&r);
    SetPenState(&pen);
  };
  Point p = start;
  int32_t shown = placeFor(p);
  {
    OwnerPort port((*c)->contrlOwner);
    outline(shown);
  }
  while (StillDown()) {
    if (!IsValidControl(c)) return false;
    p = GetMousePlace();
    OwnerPort port((*c)->contrlOwner);
    GlobalToLocal(&p);
    const int32_t at = placeFor(p);
    if (at != shown) {
      // The old outline goes before the new one is drawn, and shown then records the one left on
      // the screen.
      outline(shown);
      outline(at);
      shown = at;
    }
  }
  if (!IsValidControl(c)) return false;
  p = GetMousePlace();
  {
    OwnerPort port((*c)->contrlOwner);
    GlobalToLocal(&p);
    outline(shown);
  }
  // Let go far beside the bar: the thumb goes back.
  const Rect& r = (*c)->contrlRect;
  // The distance across the bar, 0 while level with it: a vertical bar with right edge 216 and the
  // mouse at 250 gives 34, more than the 32 allowed, and the value stays.
  const int32_t beside = g.vertical ? std::max<int32_t>({r.left - p.h, p.h - r.right, 0})
                                    : std::max<int32_t>({r.top - p.v, p.v - r.bottom, 0});
  if (beside > 32) return false;
  shown = placeFor(p);
  // Let go where it started: the thumb did not move and the value stays as it was.
  if (shown == thumbAt) return true;
  if (span > 0) {
    const int32_t range = int32_t{(*c)->contrlMax} - (*c)->contrlMin;
    // The half span rounds to the nearest value: 40 pixels along a span of 150 with a range of 0
    // to 100 gives (4000 + 75) / 150 = 27.
    const int32_t value = (*c)->contrlMin + ((shown - trackAt) * range + span / 2) / span;
    SetControlValue(c, Clamp16(value));
  }
  return true;
}

bool TrackPopupMenu(ControlHandle c) {
  MenuHandle m = GetControlPopupMenuHandle(c);
  if (m == nullptr) return false;
  const Rect box = ctl::PopupBox(c);
  // A Point is vertical first, so top comes before left.
  Point at{box.top, box.left};
  {
    OwnerPort port((*c)->contrlOwner);
    LocalToGlobal(&at);
  }
  HiliteControl(c, inPopUpMenu);
  // The current value goes along as the item to line up with the box. The answer has the menu id
  // in its high word and the item in its low word: 0x00800003 is item 3 of menu 128.
  const int32_t choice = PopUpMenuSelect(m, Clamp16(at.v + 2), Clamp16(at.h + 2), (*c)->contrlValue);
  if (!IsValidControl(c)) return false;
  HiliteControl(c, 0);
  // Nothing chosen gives 0. An item from another menu, such as a submenu, carries a different id
  // and is turned down, since its number would mean nothing in this one.
  if (choice == 0 || static_cast<int16_t>(choice >> 16) != (*m)->menuID) return false;
  SetControlValue(c, static_cast<int16_t>(choice & 0xFFFF));
  return true;
}

// A picture pop-up: a strip picks the cell let go on; a pop-up shows the whole picture first.
bool TrackPicturePopup(ControlHandle c) {
  const ctl::PictureCells cells = ctl::PictureLayout(c);
  if (cells.count == 0) return false;
  const Rect& r = (*c)->contrlRect;
  Point origin = cells.strip ? Point{r.top, r.left} : ctl::PopupPictureOrigin(c, cells);
  const Rect whole{origin.v, origin.h, Clamp16(origin.v + cells.height), Clamp16(origin.h + cells.width)};
  // Answers the 1-based cell under p, or 0 when p is in none.
  auto cellAt = [&](Point p) -> int16_t {
    for (int16_t k = 1; k <= cells.count; ++k) {
      const Rect cell = ctl::CellRect(cells, origin, k);
      if (PtInRect(p, &cell)) return k;
    }
    return 0;
  };
  if (!cells.strip) {
    // Draws over whatever lies around the control, with the whole picture as the clip; the part
    // after the loop has to undo this.
    OwnerPort port((*c)->contrlOwner);
    ctl::DrawPictureCells(c, cells, origin, whole);
  }
  // Only waits for the release: the cell is picked from the place of release, and nothing is
  // marked on the way.
  while (StillDown()) {
  }
  Point p = GetMousePlace();
  int16_t k = 0;
  {
    OwnerPort port((*c)->contrlOwner);
    GlobalToLocal(&p);
    k = cellAt(p);
  }
  if (!IsValidControl(c)) return false;
  if (!cells.strip) {
    // Put back what the popped-up picture covered: the owner redraws it on its next update.
    OwnerPort port((*c)->contrlOwner);
    EraseRect(&whole);
    InvalRect(&whole);
    Redraw(c);
  }
  if (k == 0) return false;
  SetControlValue(c, k);
  return true;
}

}  // namespace

namespace ctl {

// The pointer leads into the map's own entry and stays good until that kind is removed; installing
// the kind again changes the entry in place.
const ControlDefinition* DefinitionOf(ControlHandle c) {
  const auto found = gDefinitions.find(KindOf(c));
  return found != gDefinitions.end() ? &found->second : nullptr;
}

// The pop-up tests come first because those procIDs are compared with all their bits; the 16
// pop-up variants all answer popupMenuProc.
int16_t KindOf(ControlHandle c) {
  const int16_t id = (*c)->procID;
  if (id >= popupMenuProc && id < popupMenuProc + 16) return popupMenuProc;
  if (id == kPicturePopupProc) return kPicturePopupProc;
  return static_cast<int16_t>(id & ~useWFont);
}

ScrollGeometry ScrollParts(ControlHandle c) {
  ScrollGeometry g;
  const Rect r = (*c)->contrlRect;
  // The longer side sets the direction, and a square bar counts as vertical.
  g.vertical = (r.bottom - r.top) >= (r.right - r.left);
  const int32_t len = g.vertical ? r.bottom - r.top : r.right - r.left;
  // A bar too short for two full arrows splits its length between them: a length of 20 leaves each
  // at most 10, so they never overlap.
  const int32_t arrow = std::min<int32_t>(kScrollBarWidth, len / 2);
  if (g.vertical) {
    g.up = Rect{r.top, r.left, Clamp16(r.top + arrow), r.right};
    g.down = Rect{Clamp16(r.bottom - arrow), r.left, r.bottom, r.right};
    g.track = Rect{g.up.bottom, r.left, g.down.top, r.right};
  } else {
    g.up = Rect{r.top, r.left, r.bottom, Clamp16(r.left + arrow)};
    g.down = Rect{r.top, Clamp16(r.right - arrow), r.bottom, r.right};
    g.track = Rect{r.top, g.up.right, r.bottom, g.down.left};
  }
  const ControlRecord& rec = **c;
  const int32_t trackLen = g.vertical ? g.track.bottom - g.track.top : g.track.right - g.track.left;
  // These conditions also protect the division below: the range is above 0 and the span at least 1
  // whenever there is a thumb.
  g.hasThumb = rec.contrlHilite != 255 && rec.contrlMax > rec.contrlMin && trackLen > kScrollBarWidth;
  if (g.hasThumb) {
    const int32_t span = trackLen - kScrollBarWidth;
    // Value 25 of 0 to 100 on a span of 150 gives 3750 / 100 = 37 pixels, rounded down. TrackThumb
    // turns 37 back into (3700 + 75) / 150 = 25.
    const int32_t at = (int32_t{rec.contrlValue} - rec.contrlMin) * span / (int32_t{rec.contrlMax} - rec.contrlMin);
    if (g.vertical) {
      g.thumb = Rect{Clamp16(g.track.top + at), r.left, Clamp16(g.track.top + at + kScrollBarWidth), r.right};
    } else {
      g.thumb = Rect{r.top, Clamp16(g.track.left + at), r.bottom, Clamp16(g.track.left + at + kScrollBarWidth)};
    }
  }
  return g;
}

PictureCells PictureLayout(ControlHandle c) {
  PictureCells cells;
  const ControlRecord& r = **c;
  // For this kind the maximum is the number of cells and the minimum a layout choice: -1 asks for
  // two rows, other values for a single one.
  cells.count = std::max<int16_t>(r.contrlMax, 0);
  if (cells.count == 0) return cells;
  // Seven cells in two rows give (7 - 1) / 2 + 1 = 4 columns, then (7 + 3) / 4 = 2 rows, the last
  // place left empty.
  cells.columns = r.contrlMin == -1 ? static_cast<int16_t>((cells.count - 1) / 2 + 1) : cells.count;
  cells.rows = static_cast<int16_t>((cells.count + cells.columns - 1) / cells.columns);
  // The reference value names the picture resource; a number that does not fit a 16-bit id is not
  // looked up.
  const int32_t id = static_cast<int32_t>(r.contrlRfCon);
  Handle pic = (id >= -32768 && id <= 32767) ? GetResource(FourCC("PICT"), static_cast<int16_t>(id)) : nullptr;
  // The 24 bytes cover the frame at byte 4 and the kind word at byte 18 read below.
  if (pic != nullptr && *pic != nullptr && GetHandleSize(pic) >= 24) {
    // The picture header: the frame (top, left, bottom, right) at byte 4; a device-independent
    // bitmap (kind word 0 at byte 18) gives its size in its own header at byte 24 when the frame is empty.
    int16_t f[4];
    std::memcpy(f, *pic + 4, sizeof f);
    int32_t w = int32_t{f[3]} - f[1], h = int32_t{f[2]} - f[0];
    int16_t kind;
    std::memcpy(&kind, *pic + 18, 2);
    // Needs 12 more bytes, up to byte 36, for the width at 28 and the height at 32.
    if ((w <= 0 || h <= 0) && kind == 0 && GetHandleSize(pic) >= 24 + 12) {
      int32_t bw, bh;
      std::memcpy(&bw, *pic + 24 + 4, 4);
      std::memcpy(&bh, *pic + 24 + 8, 4);
      // Widened before the sign is changed, since the negative of the lowest 32-bit value does not
      // fit 32 bits. More than 32767 rows become 0, which the size test below refuses.
      const int64_t rows = bh < 0 ? -int64_t{bh} : int64_t{bh};  // bottom-up or top-down rows
      w = bw;
      h = rows > 32767 ? 0 : static_cast<int32_t>(rows);
    }
    if (w > 0 && h > 0 && w <= 32767 && h <= 32767) {
      cells.picture = pic;
      cells.width = static_cast<int16_t>(w);
      cells.height = static_cast<int16_t>(h);
    }
  }
  if (cells.picture == nullptr) {
    // Without its picture the cells keep the control's own size: one cell of it each.
    const int32_t cw = std::max(1, r.contrlRect.right - r.contrlRect.left);
    const int32_t ch = std::max(1, r.contrlRect.bottom - r.contrlRect.top);
    cells.width = Clamp16(cw * cells.columns);
    cells.height = Clamp16(ch * cells.rows);
  }
  // When the whole picture fits into the control, every cell is shown and clicked in place;
  // otherwise it pops up.
  cells.strip = (r.contrlRect.right - r.contrlRect.left) >= cells.width &&
                (r.contrlRect.bottom - r.contrlRect.top) >= cells.height;
  return cells;
}

// Cells run row by row: with 4 columns, cell 6 is at column 1, row 1, counted from 0. Division
// rounds down, so a width of 100 in 3 columns gives cells of 33 and leaves the last pixel to none.
Rect CellRect(const PictureCells& cells, Point origin, int16_t k) {
  const int32_t cw = cells.width / std::max<int16_t>(cells.columns, 1);
  const int32_t ch = cells.height / std::max<int16_t>(cells.rows, 1);
  const int32_t col = (k - 1) % cells.columns, row = (k - 1) / cells.columns;
  return Rect{Clamp16(origin.v + row * ch), Clamp16(origin.h + col * cw), Clamp16(origin.v + (row + 1) * ch),
              Clamp16(origin.h + (col + 1) * cw)};
}

Point PopupPictureOrigin(ControlHandle c, const PictureCells& cells) {
  const Rect& r = (*c)->contrlRect;
  // The value of this kind is not limited when the control is made, so it is brought into 1 to
  // count before a cell is looked up.
  const int16_t k = Pin((*c)->contrlValue, 1, std::max<int16_t>(cells.count, 1));
  const Rect cell = CellRect(cells, Point{0, 0}, k);
  // With the chosen cell at top 15, left 20 of the picture and the control at top 100, left 200,
  // the picture starts at top 85, left 180.
  return Point{Clamp16(r.top - cell.top), Clamp16(r.left - cell.left)};
}

Rect PopupBox(ControlHandle c) {
  Rect box = (*c)->contrlRect;
  // The title's room is taken only when there is a title, and a negative width counts as 0.
  if ((*c)->contrlTitle[0] > 0) box.left = Clamp16(box.left + std::max<int16_t>((*c)->titleWidth, 0));
  return box;
}

}  // namespace ctl

// Returns nil without an owner, bounds or memory. The new control goes to the head of the window's
// list and is drawn at once when visible.
ControlHandle NewControl(WindowPtr owner, const Rect* boundsRect, ConstStringPtr title, Boolean visible, int16_t value,
                         int16_t min, int16_t max, int16_t procID, intptr_t refCon) {
  if (owner == nullptr || boundsRect == nullptr) return nullptr;
  Handle h = NewHandleClear(sizeof(ControlRecord));
  if (h == nullptr) return nullptr;
  ControlHandle c = reinterpret_cast<ControlHandle>(h);
  ControlRecord& r = **c;
  r.contrlOwner = owner;
  r.contrlRect = *boundsRect;
  r.contrlVis = visible ? 255 : 0;
  r.contrlHilite = 0;
  r.contrlValue = value;
  r.contrlMin = min;
  r.contrlMax = max;
  r.contrlRfCon = refCon;
  r.procID = procID;
  const size_t n = title != nullptr ? title[0] : 0;
  r.contrlTitle[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(r.contrlTitle + 1, title + 1, n);
  // Registered before the drawing below, because Redraw skips a control that is not in this list.
  gLive.push_back(c);
  // A pop-up menu replaces its value and range with those of its menu. A picture pop-up keeps its
  // value as given, since its minimum is a layout choice and not a limit. Other kinds are pinned
  // to their range.
  if (ctl::KindOf(c) == popupMenuProc) {
    SetUpPopup(c);
  } else if (ctl::KindOf(c) != kPicturePopupProc) {
    (*c)->contrlValue = Pin(value, min, max);
  }
  (*c)->nextControl = ListHead(owner);
  SetListHead(owner, c);
  Redraw(c);
  return c;
}

// The resource is big-endian: bounds at byte 0, value at 8, visible at 10, maximum at 12, minimum
// at 14, procID at 16, reference value at 18 and the title as a Pascal string at 22.
ControlHandle GetNewControl(int16_t controlID, WindowPtr owner) {
  Handle h = GetResource(FourCC("CNTL"), controlID);
  if (h == nullptr || *h == nullptr) {
    // Gives an error even when the Resource Manager set none, but keeps one that it did set.
    if (ResError() == noErr) SetResError(resNotFound);
    return nullptr;
  }
  constexpr Size kFixed = 22;
  const Size size = GetHandleSize(h);
  const auto* d = reinterpret_cast<const unsigned char*>(*h);
  // The first test makes sure the title's length byte exists before the second reads it; the
  // second makes sure all its characters do.
  if (size < kFixed + 1 || d[kFixed] > size - kFixed - 1) {
    SetResError(mapReadErr);
    return nullptr;
  }
  auto word = [&](int i) { return static_cast<int16_t>(Be16(d + 2 * i)); };
  const Rect bounds{word(0), word(1), word(2), word(3)};
  Str255 title;
  std::memcpy(title, d + kFixed, static_cast<size_t>(d[kFixed]) + 1);
  const int32_t refCon = static_cast<int32_t>((uint32_t{Be16(d + 18)} << 16) | Be16(d + 20));
  const Boolean visible = d[10] != 0 ? kTrue : kFalse;
  SetResError(noErr);
  // The maximum comes before the minimum in the resource, hence word 7 ahead of word 6.
  return NewControl(owner, &bounds, title, visible, word(4), word(7), word(6), word(8), refCon);
}

void DisposeControl(ControlHandle c) {
  if (!IsValidControl(c)) return;
  // Done first, while the record and its owner are still there to erase and invalidate the place.
  HideControl(c);
  WindowPtr owner = (*c)->contrlOwner;
  if (ListHead(owner) == c) {
    SetListHead(owner, (*c)->nextControl);
  } else {
    // The list links one way only, so the control before c is searched for and made to skip it.
    for (ControlHandle p = ListHead(owner); p != nullptr; p = (*p)->nextControl) {
      if ((*p)->nextControl == c) {
        (*p)->nextControl = (*c)->nextControl;
        break;
      }
    }
  }
  if ((*c)->contrlData != nullptr) DisposeHandle((*c)->contrlData);
  // From here on the public calls ignore this handle.
  gLive.erase(std::remove(gLive.begin(), gLive.end(), c), gLive.end());
  DisposeHandle(reinterpret_cast<Handle>(c));
}

void KillControls(WindowPtr theWindow) {
  if (theWindow == nullptr) return;
  while (ListHead(theWindow) != nullptr) {
    ControlHandle c = ListHead(theWindow);
    // DisposeControl would do nothing for an unregistered head and this loop would never end, so
    // the list is cut instead.
    if (!IsValidControl(c)) {
      SetListHead(theWindow, nullptr);
      break;
    }
    (*c)->contrlVis = 0;  // the window goes: nothing to erase
    DisposeControl(c);
  }
}

bool IsValidControl(ControlHandle c) {
  // Membership is tested before *c is read, so a handle whose memory is gone is only compared,
  // never followed.
  return c != nullptr && std::find(gLive.begin(), gLive.end(), c) != gLive.end() && *c != nullptr;
}

void DrawControls(WindowPtr theWindow) {
  if (theWindow == nullptr) return;
  // The oldest first, so that newer controls lie on top.
  std::vector<ControlHandle> all;
  // The list is newest first, so it is collected and then walked backwards; it ends at the first
  // handle that is not valid.
  for (ControlHandle c = ListHead(theWindow); IsValidControl(c); c = (*c)->nextControl) all.push_back(c);
  for (auto it = all.rbegin(); it != all.rend(); ++it) Redraw(*it);
}

void Draw1Control(ControlHandle c) { Redraw(c); }

void UpdateControls(WindowPtr theWindow, RgnHandle updateRgn) {
  if (theWindow == nullptr) return;
  std::vector<ControlHandle> all;
  for (ControlHandle c = ListHead(theWindow); IsValidControl(c); c = (*c)->nextControl) all.push_back(c);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // Without a region every visible control is drawn.
    if (updateRgn == nullptr || RectInRgn(&(**it)->contrlRect, updateRgn)) Redraw(*it);
  }
}

void ShowControl(ControlHandle c) {
  if (!IsValidControl(c) || (*c)->contrlVis) return;
  (*c)->contrlVis = 255;
  Redraw(c);
}

void HideControl(ControlHandle c) {
  if (!IsValidControl(c) || !(*c)->contrlVis) return;
  (*c)->contrlVis = 0;
  OwnerPort port((*c)->contrlOwner);
  EraseRect(&(*c)->contrlRect);
  // The erased place is also marked for update, so the owner draws again what lay beneath the
  // control.
  InvalRect(&(*c)->contrlRect);
}

void MoveControl(ControlHandle c, int16_t h, int16_t v) {
  if (!IsValidControl(c)) return;
  const bool shown = (*c)->contrlVis != 0;
  // Hidden at the old place and shown at the new one, so the old pixels are erased; a control that
  // was hidden stays hidden.
  HideControl(c);
  Rect& r = (*c)->contrlRect;
  // OffsetRect takes a distance: a left edge at 20 going to 50 moves by 30, and the size stays.
  OffsetRect(&r, Clamp16(int32_t{h} - r.left), Clamp16(int32_t{v} - r.top));
  if (shown) ShowControl(c);
}

void SizeControl(ControlHandle c, int16_t w, int16_t h) {
  if (!IsValidControl(c)) return;
  const bool shown = (*c)->contrlVis != 0;
  HideControl(c);
  Rect& r = (*c)->contrlRect;
  r.right = Clamp16(int32_t{r.left} + w);
  r.bottom = Clamp16(int32_t{r.top} + h);
  if (shown) ShowControl(c);
}

void HiliteControl(ControlHandle c, int16_t hiliteState) {
  if (!IsValidControl(c)) return;
  // Clamped before it is narrowed, or 256 would turn into 0 and make the control active.
  const uint8_t v = static_cast<uint8_t>(std::clamp<int16_t>(hiliteState, 0, 255));
  // The tracking loops call this often; an unchanged state is not drawn again.
  if ((*c)->contrlHilite == v) return;
  (*c)->contrlHilite = v;
  Redraw(c);
}

// The point is in the owner's local coordinates. Hidden and inactive controls answer 0, as if
// missed.
int16_t TestControl(ControlHandle c, Point p) {
  if (!IsValidControl(c) || !(*c)->contrlVis || (*c)->contrlHilite == 255) return 0;
  if (!PtInRect(p, &(*c)->contrlRect)) return 0;
  switch (ctl::KindOf(c)) {
    case pushButProc: return inButton;
    case checkBoxProc:
    case radioButProc: return inCheckBox;
    case scrollBarProc: return ScrollPart(c, p);
    case popupMenuProc:
    case kPicturePopupProc: return inPopUpMenu;
    default: {
      const ControlDefinition* def = ctl::DefinitionOf(c);
      return def != nullptr && def->test != nullptr ? def->test(c, p) : 0;
    }
  }
}

int16_t FindControl(Point thePoint, WindowPtr theWindow, ControlHandle* theControl) {
  if (theControl != nullptr) *theControl = nullptr;
  if (theWindow == nullptr || !reinterpret_cast<WindowPeek>(theWindow)->visible) return 0;
  // Newest first, the reverse of the drawing order, so the control on top is found where two
  // overlap.
  for (ControlHandle c = ListHead(theWindow); IsValidControl(c); c = (*c)->nextControl) {
    if (!(*c)->contrlVis || !PtInRect(thePoint, &(*c)->contrlRect)) continue;
    const int16_t part = TestControl(c, thePoint);
    // An inactive control does not stop the search, so one beneath it can still be found.
    if (part == 0) continue;
    if (theControl != nullptr) *theControl = c;
    return part;
  }
  return 0;
}

int16_t TrackControl(ControlHandle c, Point startPt, ControlActionUPP actionProc) {
  const int16_t part = TestControl(c, startPt);
  if (part == 0) return 0;
  // One special value stands for the control's own action procedure; a null one means that none is
  // called. Only TrackPart uses the result.
  ControlActionUPP action = actionProc == kUseControlAction ? (*c)->contrlAction : actionProc;
  switch (ctl::KindOf(c)) {
    case popupMenuProc: return TrackPopupMenu(c) ? part : 0;
    case kPicturePopupProc: return TrackPicturePopup(c) ? part : 0;
    default:
      if (const ControlDefinition* def = ctl::DefinitionOf(c); def != nullptr) {
        // A kind defined outside tracks itself entirely; without a track procedure it answers 0.
        return def->track != nullptr && def->track(c, startPt) ? part : 0;
      }
      break;
  }
  if (part == inThumb) return TrackThumb(c, startPt) ? part : 0;
  return TrackPart(c, part, action) ? part : 0;
}

int16_t GetControlValue(ControlHandle c) { return IsValidControl(c) ? (*c)->contrlValue : 0; }

void SetControlValue(ControlHandle c, int16_t theValue) {
  if (!IsValidControl(c)) return;
  const int16_t v = Pin(theValue, (*c)->contrlMin, (*c)->contrlMax);
  // An unchanged value causes no drawing.
  if (v == (*c)->contrlValue) return;
  (*c)->contrlValue = v;
  Redraw(c);
}

int16_t GetControlMinimum(ControlHandle c) { return IsValidControl(c) ? (*c)->contrlMin : 0; }

void SetControlMinimum(ControlHandle c, int16_t minValue) {
  if (!IsValidControl(c)) return;
  (*c)->contrlMin = minValue;
  // The minimum of a picture pop-up chooses its rows, so it must not limit the value.
  if (ctl::KindOf(c) != kPicturePopupProc) (*c)->contrlValue = Pin((*c)->contrlValue, minValue, (*c)->contrlMax);
  Redraw(c);
}

int16_t GetControlMaximum(ControlHandle c) { return IsValidControl(c) ? (*c)->contrlMax : 0; }

void SetControlMaximum(ControlHandle c, int16_t maxValue) {
  if (!IsValidControl(c)) return;
  (*c)->contrlMax = maxValue;
  // Cells count from 1, so a picture pop-up uses 1 as its lower limit in place of the layout
  // choice in its minimum.
  const int16_t lo = ctl::KindOf(c) == kPicturePopupProc ? 1 : (*c)->contrlMin;
  (*c)->contrlValue = Pin((*c)->contrlValue, lo, maxValue);
  Redraw(c);
}

void GetControlTitle(ControlHandle c, StringPtr title) {
  if (title == nullptr) return;
  // Set first, so that a control that is not valid gives an empty title.
  title[0] = 0;
  if (!IsValidControl(c)) return;
  std::memcpy(title, (*c)->contrlTitle, static_cast<size_t>((*c)->contrlTitle[0]) + 1);
}

void SetControlTitle(ControlHandle c, ConstStringPtr title) {
  if (!IsValidControl(c)) return;
  const size_t n = title != nullptr ? title[0] : 0;
  (*c)->contrlTitle[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy((*c)->contrlTitle + 1, title + 1, n);
  Redraw(c);
}

// The C string form: title needs room for 256 bytes, up to 255 characters and the terminator.
void getcontroltitle(ControlHandle c, char* title) {
  if (title == nullptr) return;
  Str255 p;
  GetControlTitle(c, p);
  std::memcpy(title, p + 1, p[0]);
  title[p[0]] = '\0';
}

void setcontroltitle(ControlHandle c, const char* title) {
  Str255 p;
  // Cut at 255 characters, the most a length byte can tell.
  const size_t n = title != nullptr ? std::min<size_t>(std::strlen(title), 255) : 0;
  p[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(p + 1, title, n);
  SetControlTitle(c, p);
}

intptr_t GetControlReference(ControlHandle c) { return IsValidControl(c) ? (*c)->contrlRfCon : 0; }

void SetControlReference(ControlHandle c, intptr_t data) {
  if (!IsValidControl(c)) return;
  (*c)->contrlRfCon = data;
  // The reference value of this kind names its picture, so a new one changes what is shown.
  if (ctl::KindOf(c) == kPicturePopupProc) Redraw(c);
}

ControlActionUPP GetControlAction(ControlHandle c) { return IsValidControl(c) ? (*c)->contrlAction : nullptr; }

void SetControlAction(ControlHandle c, ControlActionUPP actionProc) {
  if (IsValidControl(c)) (*c)->contrlAction = actionProc;
}

MenuHandle GetControlPopupMenuHandle(ControlHandle c) {
  // The size is checked too, so the copy below never reads past the end of the block.
  if (!IsValidControl(c) || ctl::KindOf(c) != popupMenuProc || (*c)->contrlData == nullptr ||
      GetHandleSize((*c)->contrlData) < static_cast<Size>(sizeof(PopupPrivateData))) {
    return nullptr;
  }
  PopupPrivateData d;
  std::memcpy(&d, *(*c)->contrlData, sizeof d);
  return d.mHandle;
}

// Built-in kinds cannot be replaced, so TrackControl finds no definition for them and uses its own
// trackers. The definition is copied; null removes the one installed.
void SetControlDefinition(int16_t procID, const ControlDefinition* definition) {
  const int16_t kind = static_cast<int16_t>(procID & ~useWFont);
  switch (kind) {
    case pushButProc:
    case checkBoxProc:
    case radioButProc:
    case scrollBarProc:
    case kPicturePopupProc: return;
    default: break;
  }
  if (kind >= popupMenuProc && kind < popupMenuProc + 16) return;
  if (definition == nullptr) gDefinitions.erase(kind);
  else gDefinitions[kind] = *definition;
}

void SetControlDefault(ControlHandle c, bool isDefault) {
  if (!IsValidControl(c) || ((*c)->isDefault != 0) == isDefault) return;
  (*c)->isDefault = isDefault ? 1 : 0;
  Redraw(c);
}

// Rectangles are in the owner's local coordinates. Parts not handled specially give the whole
// control, except in a scroll bar, where an unknown part gives false.
bool GetControlPartRect(ControlHandle c, int16_t part, Rect* r) {
  if (!IsValidControl(c) || r == nullptr) return false;
  if (ctl::KindOf(c) == scrollBarProc) {
    const ctl::ScrollGeometry g = ctl::ScrollParts(c);
    switch (part) {
      case inUpButton: *r = g.up; return true;
      case inDownButton: *r = g.down; return true;
      case inThumb:
        *r = g.thumb;
        // Without a thumb *r is set to an empty rectangle and the answer is false.
        return g.hasThumb;
      case inPageUp:
      case inPageDown:
        if (!g.hasThumb) return false;
        *r = g.track;
        // A page is the track cut off at the thumb, the same area that drawing darkens while it is
        // pressed.
        if (part == inPageUp) (g.vertical ? r->bottom : r->right) = g.vertical ? g.thumb.top : g.thumb.left;
        else (g.vertical ? r->top : r->left) = g.vertical ? g.thumb.bottom : g.thumb.right;
        return true;
      default: return false;
    }
  }
  if (ctl::KindOf(c) == popupMenuProc && part == inPopUpMenu) {
    *r = ctl::PopupBox(c);
    return true;
  }
  // Parts above 1000 name single cells: 1003 is cell 3.
  if (ctl::KindOf(c) == kPicturePopupProc && part > 1000) {
    const ctl::PictureCells cells = ctl::PictureLayout(c);
    if (part - 1000 > cells.count) return false;
    const Point origin = cells.strip ? Point{(*c)->contrlRect.top, (*c)->contrlRect.left}
                                     : ctl::PopupPictureOrigin(c, cells);
    *r = ctl::CellRect(cells, origin, static_cast<int16_t>(part - 1000));
    return true;
  }
  *r = (*c)->contrlRect;
  return true;
}

}  // namespace tb
