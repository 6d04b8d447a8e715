// Operations many dialogs share, on the item access of the dialog layer: font pop-ups that show the
// fonts a plan uses but the system lacks, the layer list, the number and name dialogs, pop-ups filled
// from texts, the arrows that step a number field while the mouse is held, the switch between a typed
// angle and a two-way choice, the grid cell under the mouse, a dialog placed in the screen's middle,
// the colour picker, the preview value slots, tool tips on controls, a number field coupled with a
// pop-up, and one multi-page dialog joined from several dialog resources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// ---- Fonts ----

// Fills a font pop-up (three fixed items, then the available fonts, then the used ones in brackets)
// and gives the item of the font (-1: item 1, 0xFE00: item 2). A font not in the list is added as
// "[name]" (its classic name, else " ID n ") with missing, else the selection is item 4. item is the
// pop-up item of the current dialog (0: the menu only).
void SetupFontPopup(int16_t item, int16_t font, tb::MenuHandle menu, int16_t* selected, bool* missing);
// Appends the available fonts; the pop-up's maximum their number and its value the font's place.
void FillFontMenu(int16_t item, int16_t font, tb::MenuHandle menu);
void MarkFontItemScript(tb::MenuHandle menu, int16_t item, int16_t script);
// The classic name of a font number (2 New York ... 24 Mobile), empty for any other.
void ClassicFontName(int16_t font, tb::StringPtr name);
// The font pop-up of the system services under its older name: SetupFontPopup on the menu alone.
void SetupLayerPopup(tb::MenuHandle menu, int16_t layer, int16_t* item);
// The font pop-up of a dialog or palette (its menu: the two fixed fonts and a line): the font list is
// added after them, the pop-up set to the font's entry, which is returned in entry.
void SetUpDlgFontPopup(int16_t popup, int16_t font, int16_t* entry);
// The font of an entry of such a pop-up: entries 1 and 2 the fixed fonts, from 4 the font list;
// false for the line or an entry past the list.
bool FontOfDlgFontEntry(int32_t entry, int16_t* font);

// ---- Pens ----

// A pen field and its pop-up, coupled (a typed pen moves the pop-up); the pen pop-ups share one menu
// that holds the pens 1 .. 255, made when it is first used. A pen outside 1 .. 255 shows pen 1.
void SetPenItems(int16_t field, int16_t popup, int16_t pen);

// ---- Layer list ----

// A single-selection list of the layers of a list kind (FillAttrList modes 1 to 8) in user item item
// of the current dialog; the layer's row selected and shown; without keepOK, OK dimmed while no row
// is selected. The index handle gives the layer of each row. The store's error code (then the
// dialogs' layer-list error flag is set).
int16_t NewLayerListInDlg(int16_t item, int16_t layer, int16_t kind, tb::ListHandle* list, tb::Handle* indexes,
                          bool keepOK);
// The layer list of the system services: the dialog must be the current one; list kind, layer and the
// list out passed on (the reserved argument is 0).
void NewLayerListInDlg(tb::GrafPtr dialog, int16_t item, int16_t listKind, int16_t selLayer, void** list,
                       int32_t reserved);
bool LayerListError();
void ClearLayerListError();

// ---- Small dialogs ----

// Dialog 233: a number between min and max; the text of 'STR ' strId (or text). True for OK.
bool AskNumberDlg(int16_t* value, int16_t min, int16_t max, int16_t strId, const char* text);
// Dialog 1992: the name of an attribute for an action (1 new, 2 rename, 3 copy, 4); name is a
// 32-byte buffer, filled bounded. An empty name or one beginning with '-' beeps and counts as Cancel.
bool DoChoiceDlg(int16_t action, int16_t kind, char* name);
constexpr size_t kChoiceNameSize = 32;

// ---- Items ----

// The pop-up's menu gets one item a text of the block (zero-terminated texts one after another,
// count of them; each cut to 255 characters, an empty one a blank; count 0 or less: one blank item).
// The block is disposed. The menu.
tb::MenuHandle FillPopupFromTexts(int16_t item, int16_t count, tb::Handle texts);
// Steps the number field while the mouse stays down on the arrows item: by step (negated for down),
// at the limits to the other one with wrap, else held; 24 ticks before the first repeat, 6 from then
// on, 4 after the sixth and 2 after the twelfth.
void TrackNudgeArrows(tb::DialogPtr dialog, int16_t arrows, int16_t field, float step, bool up, bool wrap,
                      bool callProc);
// The delay before repeat number n (from 1) of the nudge arrows.
int16_t NudgeDelay(int32_t repeat);
// The angle mode: modes up to 2 type an angle, the others choose 75 or 90 degrees.
void SwitchAngleMode(int16_t* mode, int16_t popup, int16_t choice, int16_t field, int16_t label);
double GetModeAngle(int16_t mode, int16_t field, int16_t choice);
// The cell (column h, row v) of a grid on the rectangle under the mouse; false when it is outside.
bool GetGridCellAtMouse(int16_t columns, int16_t rows, const tb::Rect* rect, tb::Point* cell);
bool GridCellAt(tb::Point mouse, int16_t columns, int16_t rows, const tb::Rect* rect, tb::Point* cell);
// The 'DLOG' rectangle moved to the middle of the main screen below a 20-pixel band (kept in memory).
tb::Rect CenterDlogOnScreen(int16_t dialogId);
// The colour picker over the dialog layer: true when a colour other than the one given was chosen.
bool PickColor(bool* ok, tb::RGBColor* colour);
bool PickColorAt(tb::Point where, bool* ok, tb::RGBColor* colour);
// The same with a prompt of the caller's (zero-terminated; cut to 255 characters).
bool PickColorPrompt(const char* prompt, bool* ok, tb::RGBColor* colour);
void SetForeBlack();
// The seven preview slots shared with the settings library.
void SetPreviewValue(int16_t slot, int16_t value, tb::DialogPtr dialog, int16_t item);
int16_t GetPreviewValue(int16_t slot);
int16_t CurrentPreviewSlot();
// The address of the current slot's value; the current slot then moves on by one, up to slot 2.
int16_t* AdvancePreviewSlot();
// A tip on a control item: its rectangle and tip text kept in the record's arrays at its counter.
struct DItemTipRec {
  int32_t textId;
  tb::Rect* rects;
  int32_t* textIds;
  int16_t count;
};
void SetDItemToolTip(tb::DialogPtr dialog, int16_t item, DItemTipRec* tip);
// The number field item - 1 passes each new value on to the pop-up item.
void LinkFieldToPopup(tb::DialogPtr dialog, int16_t item, int16_t value);
void CopyValueToNextItem(int16_t item, double oldValue, double newValue);

// ---- Multi-page dialogs ----

constexpr int16_t kMaxDlgPages = 16;
struct PagedDlgRec {
  int32_t reserved;
  int16_t curPage;
  int16_t pageCount;
  int16_t itemTotal;
  int16_t baseItems;
  int16_t pageFirstItem[kMaxDlgPages];
  int16_t pageItems[kMaxDlgPages];
  int16_t pageWidth[kMaxDlgPages];
  int16_t pageHeight[kMaxDlgPages];
  tb::Handle dlog;
  tb::Handle ditl;
};
// Joins 'DITL' first + 1 .. first + count - 1 to 'DITL' first, items numbered straight through; true
// on failure (a missing page or no memory).
bool BuildPagedDlg(int16_t first, int16_t count, PagedDlgRec* rec);
// Lets go of what BuildPagedDlg kept: the template and the joined item list are made purgeable, a
// resource released and a copy disposed of; both fields are cleared. Nothing for a nil record.
void ReleasePagedDialog(PagedDlgRec* rec);
// Opens the dialog first (OpenDlg) with the pages joined; nil, with nothing left to close, when a
// page is missing or the dialog cannot be made.
tb::DialogPtr OpenPagedDlg(int16_t first, int16_t count, int16_t placeKind);
// The item count of a 'DITL' resource's bytes; -1 when they do not hold whole items.
int16_t CountDitlItems(const unsigned char* data, int32_t size);

void ResetDialogUtils();
