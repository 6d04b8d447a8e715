/*
 * Keeps the table of tools behind the toolbox palette, draws its cells, and turns clicks and arrow
 * keys into tool changes. NewToolTable must make the table before BuildToolTable can fill in
 * rectangles and icon ids from an item list; drawing, hit testing and tool tips then read those
 * entries by tool number, starting at 1. A change goes through SwitchToolButton and then
 * AfterToolChange, which needs the tool that was current before. When InputInterruptible answers
 * yes, the event is handed to the outer loop instead and the tool stays as it is. Procs installed
 * by higher layers supply add-on pictures and hear of changes.
 */
#include "windows/toolbox_pal.h"

#include <algorithm>
#include <cstring>

#include "base/cursors.h"
#include "base/standin_calls.h"
#include "base/tools_typesets.h"
#include "database/selection.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/color.h"
#include "platform/win32/system_info.h"
#include "shell/editor_hooks.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// Tools 1 to 26 are built in and take their cells from the item list; higher numbers are add-on
// tools.
constexpr int16_t kBuiltIn = 26;
constexpr uint8_t kLeftArrow = 28, kRightArrow = 29, kUpArrow = 30, kDownArrow = 31;

// Owned here, but also handed to SetUserTools, so it has to be withdrawn there before it is
// disposed of.
tb::Handle gTable = nullptr;
int16_t gTableTools = 0;  // the tools the table holds (26 and the add-on tools)

ToolEntry* Entries() { return gTable != nullptr ? reinterpret_cast<ToolEntry*>(*gTable) : nullptr; }
int32_t EntryRoom() { return gTable != nullptr ? tb::GetHandleSize(gTable) / static_cast<int32_t>(sizeof(ToolEntry)) : 0; }
// Tests the handle's real size as well as the count. Entry 0 takes up a slot, so tool n needs room
// for n + 1 entries.
bool InTable(int16_t tool) { return tool >= 1 && tool <= gTableTools && tool < EntryRoom(); }

// Puts the value together byte by byte, so the result does not depend on the machine's byte order.
int16_t ReadBE16(const unsigned char* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// GetSysColor returns red in the lowest byte, then green, then blue. Multiplying by 257 spreads 8
// bits over 16: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
tb::RGBColor SysRGB(int index) {
  const uint32_t c = w32::GetSysColor(index);
  auto chan = [](uint32_t v) { return static_cast<uint16_t>((v & 0xFF) * 257); };
  return tb::RGBColor{chan(c), chan(c >> 8), chan(c >> 16)};
}

// Tools can be chosen in a plan-type window other than the calculation and the library-part drawing
// windows, and in the 3D window while it takes 3D input.
bool ToolsChoosable() {
  const int16_t front = CurWinKind();
  if (front == 27) return Is3DInput();
  return front != 0 && GetWinClass(front) == 1 && front != 23 && front != 24;
}

// What follows a change of tool: the Info box laid out for it, the marquee emptied when the arrow
// comes or the marquee goes.
void AfterToolChange(int16_t oldTool) {
  UpdInfoBox(0);
  if (ToolCode() == kArrowTool || oldTool == kMarqueeTool) KillMarquee();
}

// The selection criteria palette lives above this layer; it installs its refresh at start-up.
void (*gSelCritProc)() = nullptr;
// Called by SwitchToolButton once the new tool code is set, but before the palette is redrawn.
void (*gToolChangeProc)(int16_t tool) = nullptr;
// The add-on tools' bitmaps come from the add-on manager, which lives above this layer.
ToolIconProc gToolIconProc = nullptr;
void RefreshSelCritPalette() {
  if (gSelCritProc != nullptr) gSelCritProc();
}

// Draws a button's picture into the rectangle of the current port, white taken as transparent. An
// unavailable tool shows the embossed form made from the picture's non-white pixels: in the
// highlight colour one pixel down and right, in the shadow colour on top.
// An add-on tool's picture is its packed bitmap, drawn only when it is whole.
void DrawToolIcon(int16_t tool, int16_t iconId, bool largeIcons, const tb::Rect& r, bool available, const tb::RGBColor& light,
                  const tb::RGBColor& shadow) {
  // Past the checks below exactly one of these two is set, and the drawing step picks its call by
  // that.
  tb::PicHandle pic = nullptr;
  tb::Handle dib = nullptr;
  if (tool > kBuiltIn) {
    if (gToolIconProc == nullptr || !gToolIconProc(tool, largeIcons, &dib) || dib == nullptr || *dib == nullptr) return;
  } else {
    pic = tb::GetPicture(iconId);
    if (pic == nullptr) return;
  }
  if (tb::EmptyRect(&r)) return;
  // The same size as the target but at the origin, so the copies below do not scale.
  const tb::Rect local{0, 0, static_cast<int16_t>(r.bottom - r.top), static_cast<int16_t>(r.right - r.left)};
  tb::GWorldPtr icon = nullptr;
  if (tb::NewGWorld(&icon, 32, &local, nullptr, nullptr, 0) != tb::noErr || icon == nullptr) return;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(reinterpret_cast<tb::CGrafPtr>(icon), nullptr);
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  // The off-screen picture starts out white, so whatever the picture leaves untouched drops out in
  // the copy.
  tb::RGBBackColor(&white);
  tb::EraseRect(&local);
  if (pic != nullptr) tb::DrawPicture(pic, &local);
  else emu::DrawPackedDIB(*dib, tb::GetHandleSize(dib), &local);
  tb::SetGWorld(port, device);
  tb::RGBColor keptBack{};
  tb::GetBackColor(&keptBack);
  // The transparent mode skips source pixels that match the port's background colour, so that
  // colour has to be white during the copy. The port's own one is kept and put back at the end.
  tb::RGBBackColor(&white);
  const tb::BitMap* bits = tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(icon));
  const tb::BitMap* dst = tb::GetPortBitMapForCopyBits(port);
  if (available) {
    tb::RGBForeColor(&black);
    tb::CopyBits(bits, dst, &local, &r, tb::transparent, nullptr);
  } else {
    tb::Rect down = r;
    tb::OffsetRect(&down, 1, 1);
    tb::RGBForeColor(&light);
    tb::CopyBits(bits, dst, &local, &down, tb::srcOr, nullptr);
    tb::RGBForeColor(&shadow);
    tb::CopyBits(bits, dst, &local, &r, tb::srcOr, nullptr);
  }
  tb::RGBBackColor(&keptBack);
  tb::DisposeGWorld(icon);
}

void DrawCell(int16_t tool, const ToolEntry& e, bool pressed, bool available, bool largeIcons) {
  const tb::RGBColor face = SysRGB(w32::COLOR_BTNFACE);
  const tb::RGBColor light = SysRGB(w32::COLOR_3DHILIGHT);
  const tb::RGBColor shadow = SysRGB(w32::COLOR_3DSHADOW);
  // A copy, because the inset further down must not shrink the rectangle in the table.
  tb::Rect r = e.rect;
  if (pressed) {
    // Halfway between the button face and the highlight.
    const tb::RGBColor mid{static_cast<uint16_t>((face.red + light.red) / 2), static_cast<uint16_t>((face.green + light.green) / 2),
                           static_cast<uint16_t>((face.blue + light.blue) / 2)};
    // The sums are made in int, so two 16-bit channels cannot overflow: a face of 49344 and a
    // highlight of 65535 give 57439.
    tb::RGBForeColor(&mid);
  } else {
    tb::RGBForeColor(&face);
  }
  tb::PaintRect(&r);
  // Raised: light top and left, shadow bottom and right; pressed the other way round.
  tb::RGBForeColor(pressed ? &shadow : &light);
  // A rectangle's right and bottom edges lie outside it, so the last pixels inside are at right -
  // 1 and bottom - 1.
  tb::MoveTo(r.left, static_cast<int16_t>(r.bottom - 1));
  tb::LineTo(r.left, r.top);
  tb::LineTo(static_cast<int16_t>(r.right - 1), r.top);
  tb::RGBForeColor(pressed ? &light : &shadow);
  tb::LineTo(static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1));
  tb::LineTo(r.left, static_cast<int16_t>(r.bottom - 1));
  // Leaves room between the one-pixel edge and the picture.
  const int16_t inset = largeIcons ? 3 : 2;
  tb::InsetRect(&r, inset, inset);
  DrawToolIcon(tool, e.iconId, largeIcons, r, available, light, shadow);
  const tb::RGBColor black{0, 0, 0};
  // The edges and the icon leave other foreground colours behind; black is set again for whatever
  // is drawn next.
  tb::RGBForeColor(&black);
}

}  // namespace

// The old code is read first because UpdToolAfterSel needs it. The new one is set before the
// redraw, which asks ToolCode which cell to show pressed. Availability and deferral are the
// caller's business, and so is AfterToolChange.
void SwitchToolButton(int16_t tool) {
  const int16_t old = ToolCode();
  SetToolCode(tool);
  if (gToolChangeProc != nullptr) gToolChangeProc(tool);
  RedrawToolBoxItem();
  UpdToolAfterSel(old, CurWin());
  UpdMenusForWindow(false);
}

// A count under 26 is raised to 26. The new block is allocated before the old table goes, so a
// failure returns false with the old table still in use.
bool NewToolTable(int16_t toolCount) {
  const int16_t tools = std::max<int16_t>(toolCount, kBuiltIn);
  // One more than the tools because entry 0 is counted too, and the spare entries leave room for
  // the end mark that BuildToolTable writes.
  const tb::Size size = static_cast<tb::Size>((tools + 1 + kToolboxSpareEntries) * sizeof(ToolEntry));
  tb::Handle h = tb::NewHandleClear(size);
  if (h == nullptr) return false;
  DisposeToolTable();
  gTable = h;
  gTableTools = tools;
  ToolEntry* e = Entries();
  // Indexed from tool 5: tool 6 takes libKinds[1], which is 1. Entries not set here stay zero from
  // NewHandleClear.
  const int16_t libKinds[4] = {2, 1, 3, 4};  // window, door, object, lamp
  for (int16_t t = 5; t <= 8; ++t) {
    e[t].kind = t;
    e[t].libPartKind = libKinds[t - 5];
  }
  SetUserTools(gTable, tools);
  return true;
}

void DisposeToolTable() {
  if (gTable == nullptr) return;
  // Withdrawn only while it is still this table; a different one set in the meantime stays in
  // place.
  if (UserTools() == gTable) SetUserTools(nullptr, 0);
  tb::DisposeHandle(gTable);
  gTable = nullptr;
  gTableTools = 0;
}

// Built-in numbers and numbers outside the table are ignored, so the kinds set by NewToolTable
// cannot be overwritten from here.
void SetAddOnTool(int16_t tool, int16_t kind, int16_t libPartKind) {
  if (tool <= kBuiltIn || !InTable(tool)) return;
  Entries()[tool].kind = kind;
  Entries()[tool].libPartKind = libPartKind;
}

// Hands out a copy; a number outside the table gives a zeroed entry.
ToolEntry GetToolEntry(int16_t tool) { return InTable(tool) ? Entries()[tool] : ToolEntry{}; }

// The item list is read completely into local arrays before the table is touched, so a list that
// is refused leaves the table as it was.
bool BuildToolTable(tb::Handle itemList, bool largeIcons, int16_t variant, tb::Point* size) {
  if (gTable == nullptr || itemList == nullptr || *itemList == nullptr) return false;
  // The item list comes from a resource file: every item is read only inside the handle.
  const int32_t length = tb::GetHandleSize(itemList);
  const auto* p = reinterpret_cast<const unsigned char*>(*itemList);
  if (length < 2) return false;
  // The list stores its count less one: 25 means 26 items. A stored 0xFFFF reads as -1, gives 0
  // and is refused.
  const int32_t count = ReadBE16(p) + 1;
  if (count < kBuiltIn) return false;
  tb::Rect rects[kBuiltIn + 1]{};
  int16_t ids[kBuiltIn + 1]{};
  int32_t at = 2;
  for (int16_t tool = 1; tool <= kBuiltIn; ++tool) {
    // An item has 14 fixed bytes, with the rectangle at 4 to 11 and the data length at 13,
    // followed by its data. The fixed part must fit before the length can be read, and the data is
    // then checked separately.
    if (at + 14 > length) return false;
    const unsigned char* item = p + at;
    rects[tool] = tb::Rect{ReadBE16(item + 4), ReadBE16(item + 6), ReadBE16(item + 8), ReadBE16(item + 10)};
    const int32_t dataLen = item[13];
    if (at + 14 + dataLen > length) return false;
    // The resource id of an item that names its resource.
    ids[tool] = dataLen == 2 ? ReadBE16(item + 14) : 0;
    // One empty rectangle refuses the whole list, which also guarantees a positive cell width and
    // height for the add-on grid.
    if (rects[tool].right <= rects[tool].left || rects[tool].bottom <= rects[tool].top) return false;
    // Data is padded to an even length: 3 bytes take up 4, so the next item starts 18 bytes on.
    at += 14 + dataLen + (dataLen % 2);
  }
  ToolEntry* e = Entries();
  int16_t right = 0, bottom = 0, left = rects[1].left;
  for (int16_t tool = 1; tool <= kBuiltIn; ++tool) {
    e[tool].rect = rects[tool];
    e[tool].iconId = ids[tool];
    right = std::max(right, rects[tool].right);
    bottom = std::max(bottom, rects[tool].bottom);
    left = std::min(left, rects[tool].left);
  }
  // Add-on tools get cells of the built-in size below the built-in ones.
  const int16_t w = static_cast<int16_t>(rects[1].right - rects[1].left);
  const int16_t h = static_cast<int16_t>(rects[1].bottom - rects[1].top);
  const int16_t cols = variant == 1 ? 2 : 1;
  // Fixed here because bottom grows while the add-on cells are laid out. With two columns, tools
  // 27 and 28 share the first row and tool 29 starts the second.
  const int16_t firstBottom = bottom;
  for (int16_t tool = kBuiltIn + 1; tool <= gTableTools; ++tool) {
    const int32_t k = tool - kBuiltIn - 1;
    const int32_t top = firstBottom + (k / cols) * h;
    const int32_t l = left + (k % cols) * w;
    // Stops before a coordinate could overflow its 16 bits.
    if (top + h > 32000 || l + w > 32000) break;
    e[tool].rect = tb::Rect{static_cast<int16_t>(top), static_cast<int16_t>(l), static_cast<int16_t>(top + h), static_cast<int16_t>(l + w)};
    // DrawToolIcon does not load an add-on picture by this id, but a non-zero id marks the cell as
    // present, and the tool tip number is worked out from it.
    e[tool].iconId = static_cast<int16_t>((largeIcons ? 5000 : 4000) + tool);
    right = std::max<int16_t>(right, e[tool].rect.right);
    bottom = std::max<int16_t>(bottom, e[tool].rect.bottom);
  }
  // Done last, so that the cells were laid out edge to edge at full size. Two touching cells end
  // up 2 pixels apart, and a click in that gap finds no tool.
  for (int16_t tool = 1; tool <= gTableTools; ++tool) tb::InsetRect(&e[tool].rect, 1, 1);
  // The entry after the last tool ends the table.
  if (gTableTools + 1 < EntryRoom()) e[gTableTools + 1].iconId = 0;
  // The vertical part comes first. The size runs from the origin to the furthest cell edges before
  // the inset.
  if (size != nullptr) *size = tb::Point{bottom, right};
  return true;
}

// Expects the palette's local coordinates. Unavailable tools are found as well, so the caller
// checks availability; entries without an icon id are passed over.
int16_t FindToolAt(tb::Point local) {
  const int16_t count = std::min<int16_t>(ToolCount(), gTableTools);
  for (int16_t tool = 1; tool <= count; ++tool) {
    const ToolEntry& e = Entries()[tool];
    if (e.iconId != 0 && tb::PtInRect(local, &e.rect)) return tool;
  }
  return 0;
}

bool UpdToolTableAvailability() {
  bool changed = false;
  for (int16_t tool = 1; tool <= gTableTools; ++tool) {
    ToolEntry& e = Entries()[tool];
    const uint8_t now = IsToolAvailable(tool) && tool <= ToolCount() ? 1 : 0;
    // Holds the state from the previous call, so a second call with nothing new makes both fields
    // equal.
    e.prevAvailable = e.available;
    if (now != e.available) changed = true;
    e.available = now;
  }
  return changed;
}

void RedrawToolBoxItem() {
  tb::WindowPtr w = PaletteWin(kToolboxPalette);
  if (w == nullptr || gTable == nullptr) return;
  UpdToolTableAvailability();
  // The off-screen world takes the window's own rectangle, so the table's cell rectangles serve in
  // it unchanged.
  const tb::Rect bounds = w->portRect;
  tb::GWorldPtr world = nullptr;
  // On failure the window keeps its old picture, though the availability in the table is already
  // up to date.
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(reinterpret_cast<tb::CGrafPtr>(world), nullptr);
  const tb::RGBColor face = SysRGB(w32::COLOR_BTNFACE);
  tb::RGBForeColor(&face);
  tb::PaintRect(&bounds);
  const bool large = GetPaletteSettings().toolIcons != 0;
  const int16_t current = ToolCode();
  // Available tools first, then the unavailable ones in their dimmed form.
  for (int pass = 0; pass < 2; ++pass) {
    for (int16_t tool = 1; tool <= gTableTools; ++tool) {
      const ToolEntry& e = Entries()[tool];
      if (e.iconId == 0 || (e.available != 0) != (pass == 0)) continue;
      DrawCell(tool, e, tool == current, e.available != 0, large);
    }
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(w);
  // The finished picture goes over in one copy, so the window does not show the cells being
  // painted one by one.
  tb::CopyBits(tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(world)), tb::GetPortBitMapForCopyBits(w), &bounds,
               &w->portRect, tb::srcCopy, nullptr);
  tb::SetPort(oldPort);
  tb::DisposeGWorld(world);
}

// True means the event belonged to the palette, even when nothing came of it; only events for
// other windows return false.
bool HandleToolboxEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  if (window == nullptr || window != PaletteWin(kToolboxPalette)) return false;
  if (event.what != tb::mouseDown) return true;
  // A click counts also when the button is up again by the time it is handled: a quick click (and
  // a click handed to the outer loop) chooses its tool as a held one does.
  if (!ToolsChoosable()) {
    Beep(1);
    return true;
  }
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(window);
  tb::Point local = event.where;
  // Converts by the current port's origin, which is why the palette was made current first.
  tb::GlobalToLocal(&local);
  const int16_t tool = FindToolAt(local);
  if (tool == 0) {
    tb::SetPort(oldPort);
    return true;
  }
  const int16_t old = ToolCode();
  bool changed = false;
  if (IsToolAvailable(tool) && tool != old) {
    if (InputInterruptible()) {
      // Handed on before anything has changed, and the caller's port is put back on this way out
      // too.
      DeferToOuterLoop(kStatePalette, event);
      tb::SetPort(oldPort);
      return true;
    }
    SwitchToolButton(tool);
    changed = true;
  }
  // Read again because it matches the clicked tool both after a switch and when the current tool
  // was clicked. So a double click on another tool can switch to it and open its settings in one
  // go.
  const int16_t cur = ToolCode();
  if (cur == tool && IsToolAvailable(cur) && cur != kArrowTool && cur != kMarqueeTool) {
    // Set again because the switch above redraws and runs an installed proc; the cell's rectangle
    // is in this window's coordinates.
    tb::SetPort(window);
    if (WaitDoubleClick(event.when, GetToolEntry(tool).rect)) OpenToolSettings(cur);
  }
  tb::SetPort(oldPort);
  // Comes after the double click has been dealt with and gets the tool read before the switch,
  // since ToolCode already gives the new one.
  if (changed) AfterToolChange(old);
  RefreshSelCritPalette();
  return true;
}

// Left opens the current tool's settings, up and down step to the nearest available tool, and
// right changes between the arrow tool and the last working tool.
void SelectToolByArrow(uint8_t key) {
  const int16_t front = CurWinKind();
  if (front == 0 || GetWinClass(front) != 1 || front == 23 || front == 24) return;
  const int16_t cur = ToolCode();
  const int16_t count = ToolCount();
  int16_t next = cur;
  switch (key) {
    case kLeftArrow:
      if (!IsToolAvailable(cur)) return;
      // Deferred only while something is selected; otherwise the settings open at once.
      if (InputInterruptible() && CurSelList().count > 0) {
        DeferToOuterLoop(kStateArrow, LoopState().event);
        return;
      }
      OpenToolSettings(cur);
      return;
    case kUpArrow:
    case kDownArrow: {
      int16_t t = cur;
      // At most one full round, so it ends even when no tool is available. With 26 tools, up from
      // 1 goes to 26, and 26 steps without a hit lead back to 1.
      for (int16_t i = 0; i < count; ++i) {
        if (key == kUpArrow) {
          t = static_cast<int16_t>(t <= 1 ? count : t - 1);
        } else {
          t = static_cast<int16_t>(t >= count ? 1 : t + 1);
        }
        if (IsToolAvailable(t)) break;
      }
      // The loop may also have run out on an unavailable tool, so the result is tested once more.
      if (IsToolAvailable(t)) next = t;
      break;
    }
    case kRightArrow:
      if (cur != kArrowTool) {
        next = kArrowTool;
      } else if (LastWorkingTool() >= 2 && LastWorkingTool() <= count) {
        // A last working tool outside 2 to count leaves next equal to cur, and no switch follows.
        next = LastWorkingTool();
      }
      break;
    default:
      return;
  }
  if (next != cur) {
    if (InputInterruptible()) {
      // Only the key was passed in, so the event to hand on comes from the loop's state.
      DeferToOuterLoop(kStateArrow, LoopState().event);
      return;
    }
    SwitchToolButton(next);
    AfterToolChange(cur);
  }
  RefreshSelCritPalette();
}

// The last two digits choose the tip, so both icon sizes share it: 4027 and 5027 both give 6027.
// An id of 0 or a multiple of 100 has no tip.
int16_t ToolboxTipOfIcon(int16_t iconId) {
  const int16_t r = static_cast<int16_t>(iconId % 100);
  return iconId > 0 && r != 0 ? static_cast<int16_t>(6000 + r) : 0;
}

void SetToolboxTips() {
  tb::WindowPtr w = PaletteWin(kToolboxPalette);
  if (w == nullptr || gTable == nullptr) return;
  // The old tips go before the setting is checked, so a call with tips turned off still clears
  // them. New ones use the rectangles and icon ids from BuildToolTable, which therefore has to run
  // first.
  emu::RemoveToolTips(w);
  if (!emu::AreToolTipsEnabled()) return;
  for (int16_t tool = 1; tool <= gTableTools; ++tool) {
    const ToolEntry& e = Entries()[tool];
    const int16_t tip = ToolboxTipOfIcon(e.iconId);
    if (tip != 0) emu::AddToolTip(w, tip, &e.rect);
  }
}

void OpenToolSettings(int16_t tool) { GetEditorHooks().toolSettings(tool); }

// Null is allowed for these three procs: the first two are then not called, and without the third
// add-on cells are drawn without a picture.
void SetSelCritPaletteProc(void (*proc)()) { gSelCritProc = proc; }
void SetToolChangeProc(void (*proc)(int16_t tool)) { gToolChangeProc = proc; }
void SetToolIconProc(ToolIconProc proc) { gToolIconProc = proc; }
