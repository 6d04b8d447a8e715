// The toolbox: the floating palette of tool buttons (window kind 10, palette number 4) and the tool
// table that every palette and the input tools use to find a tool's button, icon, availability and,
// for add-on tools, the built-in tool whose input they use.
//
// A click on a button, or an arrow key while a plan-type window is in front, makes that tool current;
// a double-click (or the left arrow) opens the tool's default settings. While a point input runs with
// the Info box's interrupt indicator on, a tool change is not made inside the nested loop: the input
// is told to leave and the click or key is handed to the outer loop as a pending input state.
//
// The tool table is the handle of 16-byte entries indexed by tool code that base/tools_typesets.h
// serves as the user-tool table (base tool at byte 12, library-part kind at 14); whether a tool may
// be chosen now is kept by the input tools (tools/loop_tools.h IsToolAvailable) and copied into the
// entries whenever the toolbox is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kToolboxPaletteNumber = 4;
constexpr int16_t kToolboxFirstDialog = 4001;  // 4001 .. 4004 by icon size and layout variant
constexpr int16_t kToolboxSpareEntries = 16;

// One entry of the tool table.
struct ToolEntry {
  tb::Rect rect;           // the button's cell in the palette (inset by one pixel)
  uint8_t available;       // the tool may be chosen now
  uint8_t prevAvailable;   // the flag before the last update
  int16_t iconId;          // the button's bitmap; 0 after the last tool
  int16_t kind;            // add-on tools: the built-in tool whose input they use; entries 5-8 their own
  int16_t libPartKind;     // entries 5-8: 2 window, 1 door, 3 object, 4 lamp
};
static_assert(sizeof(ToolEntry) == 16);
static_assert(offsetof(ToolEntry, iconId) == 10 && offsetof(ToolEntry, kind) == 12 && offsetof(ToolEntry, libPartKind) == 14);

// Allocates the table for the built-in tools and the add-on tools up to toolCount (at least 26) plus
// the spare entries, with entries 5-8 preset, and makes it the user-tool table. False when memory is
// short (the previous table stays).
bool NewToolTable(int16_t toolCount);
void DisposeToolTable();
// An add-on tool's entry: the built-in tool whose input it uses and its library-part kind.
void SetAddOnTool(int16_t tool, int16_t kind, int16_t libPartKind);
// A copy of a tool's entry (all zero outside the table).
ToolEntry GetToolEntry(int16_t tool);

// Fills the cells and icon ids from the toolbox dialog's item list (one item per built-in tool 1-26:
// its rectangle and resource id), adds the add-on tools' cells below (in layout variant 1 filling the
// two columns in turn) with icon id 4000 + tool (small icons) or 5000 + tool (large), and insets every
// cell by one pixel. size receives the palette's content size. False, table unchanged, when the item
// list is missing or does not hold 26 well-formed items.
bool BuildToolTable(tb::Handle itemList, bool largeIcons, int16_t variant, tb::Point* size);
// The tool whose cell holds the point (palette coordinates); 0 for none.
int16_t FindToolAt(tb::Point local);

// Copies the tools' availability into the table; true when any flag changed since the last copy.
bool UpdToolTableAvailability();
// Draws the toolbox (the current tool's button pressed, the others raised, unavailable ones dimmed)
// off screen and copies it to the palette in one step. Nothing while the toolbox is closed.
void RedrawToolBoxItem();
// A click in the toolbox: true when the event was the toolbox's.
bool HandleToolboxEvent(tb::WindowPtr window, const tb::EventRecord& event);
// Makes the tool current with its button and menus (the Info box is left to the caller), and tells
// the tool-change procedure.
void SwitchToolButton(int16_t tool);
// Called with the new tool whenever the toolbox makes a tool current (installed by the library-part
// settings at start-up, which show the layers' modes for the type the tool places; nothing until then).
void SetToolChangeProc(void (*proc)(int16_t tool));
// The bitmap of an add-on tool's button (a packed bitmap the caller does not own): small or large
// icons; false, or a nil handle, when the tool has none (its cell stays empty).
using ToolIconProc = bool (*)(int16_t tool, bool large, tb::Handle* dib);
void SetToolIconProc(ToolIconProc proc);
// The arrow keys of the event loop (28 left, 29 right, 30 up, 31 down).
void SelectToolByArrow(uint8_t key);
// One tip per button: text 6000 + (icon id mod 100) for every icon id whose last two digits are not 00.
void SetToolboxTips();
// The tool-tip text of an icon id (0: none).
int16_t ToolboxTipOfIcon(int16_t iconId);

// The tool's default-settings dialog (the settings switch, entry 22); recorded until the settings
// dialogs reach it.
void OpenToolSettings(int16_t tool);
// The selection criteria palette's refresh after tool changes (installed by the palette at start-up;
// nothing until then).
void SetSelCritPaletteProc(void (*proc)());
