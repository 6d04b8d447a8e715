// The Info box: the floating palette (window kind 10, palette number 3) that shows, for the current
// tool, the choices that govern how the tool builds its elements, the grid and group switches, the
// two snap-direction buttons, the two input indicators and the prompt line; and, with the wall tool,
// the switch between walls of one thickness and walls of the second type (Wall2), whose thickness
// runs from a begin to an end thickness.
//
// The palette's items are kept here as a model (reference picture, range, value, shown, enabled)
// that the palette dialog's controls follow whenever the palette is open; the palette itself is
// opened, placed and routed by the palette set. A pick changes the tool's method variable or its
// default (settings/default_settings.h) and, for the choices that describe an element's own look,
// the selected elements of that kind (edit/info_box_edits.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kInfoBoxPaletteNumber = 3;
constexpr int16_t kInfoBoxItemCount = 11;
// Items.
enum : int16_t {
  kInfoGridItem = 1,
  kInfoFirstMethodItem = 2,
  kInfoSecondMethodItem = 3,
  kInfoGroupItem = 4,
  kInfoDirButton1 = 5,
  kInfoDirButton2 = 6,
  kInfoIndicator1 = 7,
  kInfoIndicator2 = 8,
  kInfoPromptSwitch = 9,
  kInfoPromptItem = 10,
  kInfoWallTypeItem = 11,  // a check box: the wall tool makes Wall2 walls (Wall2Switch)
};
constexpr int16_t kToolPromptList = 546;

struct InfoBoxItem {
  int16_t ref;     // the control's reference: the picture of its choices (0: none)
  int16_t min;     // -1 lays the choices out in two rows; the values still run from 1
  int16_t max;
  int16_t value;
  bool shown;
  bool enabled;
};
// Item 1 .. 11 (item 1 for any other number).
const InfoBoxItem& GetInfoBoxItem(int16_t item);

// The palette settings: its size (0 small, 1 large) and the prompt line (0 off, 1 on), which choose
// the dialog 4025 .. 4028. Both are set in the palette options dialog; the prompt line also follows
// its switch (item 9).
struct InfoBoxLook {
  uint8_t large = 0;
  uint8_t promptLine = 0;
};
const InfoBoxLook& InfoBoxPaletteLook();
// Takes new settings (values above 1 count as 1); the palette shows them when it is opened again.
void SetInfoBoxPaletteLook(const InfoBoxLook& look);
int16_t InfoBoxDialogId();

// The method variables of the input tools, one per method row of the Info box.
struct ToolMethods {
  int16_t marqueeMethod = 0;   // 0 .. 2
  int16_t wallMethod = 0;      // 0 .. 7
  int16_t coluMethod = 1;      // 1 .. 2
  int16_t openingMethod = 1;   // 1 .. 2
  int16_t objectMethod = 1;    // 1 .. 4
  int16_t slabMethod = 1;      // 1 .. 3
  int16_t oldRoofMethod = 1;   // 1 .. 3
  int16_t newRoofMethod = 1;   // 1 .. 6
  int16_t chainMode = 0;       // 0 .. 2
  int16_t elevDimMethod = 1;   // 1 .. 2
  int16_t roomMethod = 0;      // 0 .. 1
  int16_t fillMethod = 1;      // 1 .. 3
  int16_t lineMethod = 0;      // 0 .. 3
  int16_t arcMethod = 0;       // 0 .. 3, 0 .. 6 with the spline-arc option
  int16_t camSetKind = 0;      // the kind of the current camera set: 0, 10 or 11
};
ToolMethods& GetToolMethods();
// The arc tool offers its spline-arc methods (a program option).
bool& SplineArcOption();

// The tool kind the palette shows: the user-tool override when set, else the current tool; an add-on
// tool above 26 takes its base tool from the tool table.
int16_t& UserToolOverride();
int16_t InfoBoxToolKind();
// The kind the items were last laid out for; -1 forces a new layout.
int16_t& LastInfoBoxKind();

// Refreshes the Info box: part 0 everything, 1 .. 4 that item (3 with the default prompt), 5 and 6
// the direction buttons, 7 and 8 the indicators, 9 the prompt-line switch, 10 the prompt line, 11
// the wall type switch (shown with the wall tool only). A new tool kind lays the items out first and
// refreshes everything.
void UpdInfoBox(int16_t part);
// Lays out items 2 and 3 for a tool kind; unless quiet, refreshes them (and the prompt line when
// neither is shown).
void SetupInfoBoxCtls(int16_t kind, int16_t unused, bool quiet);
// Enables or dims item 1, 2, 3 or 4 (which = that number), the two direction buttons (5 or 6) or
// all six (0).
void EnableInfoBoxBtns(int16_t which, bool enable);
// A pick: item and the control's new value. A click on the wall type switch turns the Wall2 mode
// over (its value is not read); the control box then shows the tool default of the other type.
void InfoBoxItemHit(int16_t item, int16_t value);
// The palette's event handler: a click on items 1 .. 9 and 11 of the palette goes to InfoBoxItemHit. True
// when the event was the palette's.
bool HandleInfoBoxEvent(tb::WindowPtr window, const tb::EventRecord& event);
// The index of the tool's default prompt in list 546 (0: no prompt) by the item-3 value shown.
int16_t GetToolPrompt(int16_t kind);
// The prompt the prompt line shows (list and index; 0 0 none).
void GetInfoBoxPrompt(int16_t* list, int16_t* index);

// Tool tips. The tip base of a choice picture (small or large palette's reference; 0: none): choice k
// has tip base + k - 1. The tip an item shows for its current value (items 1 .. 4), or its own tip
// (items 5 .. 9 have 6054 down to 6050); 0 for none.
int16_t InfoBoxTipBase(int16_t ref);
int16_t InfoBoxItemTip(int16_t item);
// The cell of choice k (1 .. max) within a control's rectangle: the choices show as a strip of
// buttons, each with its picture (the chosen one pressed), in one row, or two rows for a minimum of
// -1 ((max - 1) / 2 + 1 columns).
tb::Rect InfoBoxCellRect(const tb::Rect& control, int16_t min, int16_t max, int16_t k);
// Rebuilds the open palette's tips: its buttons, and each shown choice control one tip per cell (its
// choices all show, each with its picture). Off removes them.
void InitInfoBoxToolTips(bool on);
// The record of the palette at start-up: no layout yet (LastInfoBoxKind -1), the methods kept.
void InitInfoBoxState();

// What loading a window's context asks of the Info box: with full (the grid or the tool changed) a
// whole refresh, else only the button groups that depend on the window kind.
void RefreshInfoBoxForWin(bool full, int16_t winKind, int16_t tool);

// The parts refreshed since the last clear, in order (the palette redraws exactly these).
const std::vector<int16_t>& InfoBoxRefreshLog();
void ClearInfoBoxRefreshLog();

// Back to the start state: the items empty, the methods at their start values, no override,
// LastInfoBoxKind -1.
void ResetInfoBox();
