/*
 * Runs a modeless palette whose items mirror one find criteria record. Opening writes the record
 * into the items; applying, closing or enabling reads them back. The item calls name no window and
 * act on the current dialog, so each entry point selects the palette's dialog before touching
 * items, and the two list dialogs select it again once they close. Events go through the dialog
 * filter or DialogSelect to an item number, which starts a search, opens a list or brings related
 * items into step. The layer and the last elevations written live in file variables, because the
 * items alone cannot give them back.
 */
#include "edit/crit_palette.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/selection.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/font_menus.h"
#include "edit/select_criteria.h"
#include "platform/toolbox/dialogs.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/loop_tool_state.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/palette_dispatch.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kCountTexts = 1301;  // none, one, several (%d)
constexpr int16_t kLayerListDlg = 1305;
constexpr int16_t kNameListDlg = 1306;
constexpr int16_t kListItem = 3;       // the list of both list dialogs
constexpr int16_t kAllLayersList = 5;  // the layer list of every layer
// Indexed by pop-up entry minus 1. The kinds are not in rising order (entry 10 is 19, entry 11 is
// 12), so finding an entry from a kind takes a search. The bound 24 in both lookup functions must
// match the length of this table.
constexpr int16_t kTypeOfEntry[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 12, 13, 14, 15, 16, 17, 18, 21, 20, 23, 22, 24, 25, 26};

// The check boxes and the value items that turn them on.
struct Criterion {
  int16_t box;
  // Unused places are 0, which AfterItem skips.
  int16_t values[3];
};
// Both the automatic checking of boxes and the dimming of Select and Deselect walk this table, so
// a new criterion needs a row here. Item 5 is left out because the marquee is tested separately.
constexpr Criterion kCriteria[] = {{35, {36, 0, 0}},   {6, {8, 9, 0}},     {10, {11, 0, 0}}, {12, {13, 0, 0}},
                                   {14, {15, 0, 0}},   {16, {17, 0, 0}},   {18, {21, 23, 25}}, {26, {28, 30, 0}},
                                   {27, {29, 31, 0}},  {33, {34, 0, 0}}};

// Kept with gShownElev so that AfterItem can tell a real edit of an elevation item from an event
// that left its value alone.
double gShownAbove = 0;  // item 23 as last written
// Item 19 holds only the name, so ReadCriteria takes the layer index from here.
int16_t gLayer = 1;      // the layer chosen in the layer list (item 17), its name in item 19
double gShownElev = 0;   // item 25 as last written

bool On(int16_t item) { return GetDItemLong(item) != 0; }
void SetBox(int16_t item, bool on) { SetDItemValue(item, false, on ? 1 : 0); }

// The marquee box is offered while the marquee tool has a marquee drawn (not only while one is
// being dragged).
bool MarqueeServes() { return ToolCode() == kMarqueeTool && IsMarqueeDrawn(); }

// Compares in 32 bits before narrowing, so a large typed number ends at the limit instead of
// wrapping. Both limits must themselves fit in 16 bits.
int16_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v);
}

// A negative index is looked up by its absolute value. Index 0 or a failed lookup clears the item,
// so no earlier name stays beside a new choice.
void NameOf(AttrKind kind, int16_t index, int16_t item) {
  char name[32] = {};
  if (index == 0 || GetAttrName(kind, static_cast<int16_t>(index < 0 ? -index : index), name) != 0) name[0] = '\0';
  name[31] = '\0';
  SetDItemText(item, name);
}

// The sign of a fill selects the table: 5 shows the name of fill 5, -5 that of composite 5.
void ShowFillName(int16_t fill) { NameOf(fill < 0 ? kAttrComposite : kAttrFill, fill, 43); }

void ShowLayer(int16_t layer) {
  gLayer = layer > 0 ? layer : 1;
  NameOf(kAttrLayer, gLayer, 19);
}

// The pen field (8) and its pop-up (9) show the same pen: a pen typed into the field moves the
// pop-up (a field being typed into is left as it is), a pen picked from the pop-up goes to the field.
void FollowPen(int16_t item) {
  // A number outside 1 to 255, such as a field still empty or half typed, leaves the other item at
  // its last pen.
  const int32_t pen = GetDItemLong(item);
  if (pen < 1 || pen > 255) return;
  SetDItemValue(item == 8 ? 9 : 8, false, pen);
}

// Dialog 1305: the layer list with the chosen layer selected; OK takes the selected row's layer.
void AskLayer(tb::WindowPtr palette) {
  if (OpenDlg(kLayerListDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    SelectDlgOfWin(palette);
    tb::SysBeep(1);
    return;
  }
  tb::ListHandle list = nullptr;
  tb::Handle indexes = nullptr;
  if (NewLayerListInDlg(kListItem, gLayer, kAllLayersList, &list, &indexes, false) != 0) {
    // The index handle can exist even though building the list failed, so it is released on this
    // path too.
    if (indexes != nullptr) tb::DisposeHandle(indexes);
    CloseDlg();
    SelectDlgOfWin(palette);
    tb::SysBeep(1);
    return;
  }
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  // Stays 0 after Cancel, with no row selected or when the row lies past the index handle; the
  // layer and its box are then left as they were.
  int16_t chosen = 0;
  tb::Cell cell{0, 0};
  // The handle holds one 16-bit layer index per row, so row 2 needs (2 + 1) * 2 = 6 bytes. The row
  // is read before CloseDlg, while the list still exists.
  if (hit == 1 && list != nullptr && tb::LGetSelect(tb::kTrue, &cell, list) && indexes != nullptr &&
      (cell.v + 1) * static_cast<int32_t>(sizeof(int16_t)) <= tb::GetHandleSize(indexes)) {
    std::memcpy(&chosen, *indexes + cell.v * static_cast<int32_t>(sizeof(int16_t)), sizeof chosen);
  }
  CloseDlg();
  if (indexes != nullptr) tb::DisposeHandle(indexes);
  SelectDlgOfWin(palette);
  if (chosen > 0) {
    ShowLayer(chosen);
    // Item 17 does not pass through AfterItem, so the layer box is checked here.
    SetBox(16, true);
  }
}

// Dialog 1306: the names of the current story's elements of the type searched (all types while the
// type box is off); OK puts the selected name into item 30.
void AskName(tb::WindowPtr palette) {
  // Read before dialog 1306 opens; after that, items 35 and 36 would be looked up in the wrong
  // dialog.
  const int16_t tool = On(35) ? CritTypeOfEntry(static_cast<int16_t>(GetDItemLong(36))) : 0;
  const std::vector<std::string> names = CollectCritNames(tool);
  if (OpenDlg(kNameListDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    SelectDlgOfWin(palette);
    tb::SysBeep(1);
    return;
  }
  // Capped so that the row count and the loop index fit in 16 bits.
  const int16_t rows = static_cast<int16_t>(names.size() < 32000 ? names.size() : 32000);
  tb::ListHandle list = nullptr;
  NewDItemList(kListItem, rows, 0, emu::ListSize_16, true, false, false, &list);
  if (list == nullptr) {
    CloseDlg();
    SelectDlgOfWin(palette);
    tb::SysBeep(1);
    return;
  }
  for (int16_t row = 0; row < rows; ++row) {
    const std::string& name = names[static_cast<size_t>(row)];
    tb::LSetCell(name.data(), static_cast<int16_t>(name.size() < 255 ? name.size() : 255), tb::Cell{row, 0}, list);
  }
  // OK starts dimmed and is updated after each dialog event, so it is available only while a row
  // is selected.
  GrayDItem(1, true);
  ShowDlg();
  int16_t hit = 0;
  tb::Cell cell{0, 0};
  while (hit != 1 && hit != 2) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    // LGetSelect searches from the given cell onward and overwrites it with the cell found, so
    // each search has to start again at the first row.
    cell = tb::Cell{0, 0};
    GrayDItem(1, !tb::LGetSelect(tb::kTrue, &cell, list));
  }
  std::string chosen;
  cell = tb::Cell{0, 0};
  if (hit == 1 && tb::LGetSelect(tb::kTrue, &cell, list) && cell.v >= 0 && cell.v < rows) {
    // Taken from the vector by row number, not from the cell, whose text may have been cut to 255
    // bytes.
    chosen = names[static_cast<size_t>(cell.v)];
  }
  CloseDlg();
  SelectDlgOfWin(palette);
  if (!chosen.empty()) {
    if (chosen.size() > 31) chosen.resize(31);
    SetDItemText(30, chosen.c_str());
    SetBox(26, true);
  }
}

// The absolute elevation leads and the relative one is derived: with the story at 3.0, an
// elevation of 4.2 puts 1.2 into item 23. Both remembered values change together with the items,
// so the next AfterItem sees no edit.
void WriteElevation(double elev) {
  gShownElev = elev;
  gShownAbove = elev - GetCurStoryLevel();
  SetDItemValue(25, false, gShownElev);
  SetDItemValue(23, false, gShownAbove);
}

void WriteCount(int32_t count) {
  if (count < 0) count = SelListCount();
  // The chosen string serves as the printf format with a single int argument, so the texts of this
  // list may hold at most one %d and no other conversion.
  char format[256] = {};
  GetIndStr(format, kCountTexts, static_cast<int16_t>(count == 0 ? 1 : count == 1 ? 2 : 3));
  char text[300];
  std::snprintf(text, sizeof text, format, static_cast<int>(count));
  SetDItemText(39, text);
}

// The label is rebuilt from its own present text, so repeated calls replace the number instead of
// adding another.
void WriteStoryLabel() {
  char text[256] = {}, out[256] = {};
  GetDItemText(22, text);
  StoryLabelText(text, CurStoryDispNum(), out);
  SetDItemText(22, out);
}

// Items 3 and 2 need a criterion or a marquee.
void DimSelectButtons(bool disabled) {
  // One checked box is enough, and a drawn marquee serves without any box.
  bool any = false;
  for (const Criterion& c : kCriteria) any = any || On(c.box);
  const bool dim = disabled || (!any && !MarqueeServes());
  GrayDItem(2, dim);
  GrayDItem(3, dim);
}

void WritePalette(const FindCriteriaRec& r, int32_t count) {
  SetBox(35, r.typeOn != 0);
  SetDItemValue(36, false, CritEntryOfType(r.tool));
  SetBox(6, r.penOn != 0);
  // The record keeps the pen in a signed byte; the cast turns a stored -56 back into pen 200.
  SetPenItems(8, 9, static_cast<uint8_t>(r.pen));
  SetBox(10, r.lineTypeOn != 0);
  SetDItemValue(11, false, r.lineType > 0 ? r.lineType : 1);
  SetBox(12, r.fillOn != 0);
  SetDItemValue(13, false, r.fill != 0 ? r.fill : 1);
  ShowFillName(r.fill != 0 ? r.fill : 1);
  SetBox(14, r.materialOn != 0);
  SetDItemValue(15, false, r.material > 0 ? r.material : 1);
  SetBox(16, r.layerOn != 0);
  ShowLayer(r.layer);
  SetBox(18, r.elevOn != 0);
  SetDItemValue(21, false, r.elevCmp >= 1 && r.elevCmp <= 3 ? r.elevCmp : 1);
  WriteElevation(r.elev);
  // Mode 0 means the criterion is off. The pop-up still needs a valid entry and shows 1 then; the
  // ID mode below works the same way.
  SetBox(26, r.nameMode > 0);
  SetDItemValue(28, false, r.nameMode >= 1 && r.nameMode <= 4 ? r.nameMode : 1);
  char text[64] = {};
  // The whole field is copied and its last byte forced to zero, so a pattern that fills the field
  // still ends. The buffer must stay at least as large as either pattern field.
  std::memcpy(text, r.namePattern, sizeof r.namePattern);
  text[sizeof r.namePattern - 1] = '\0';
  SetDItemText(30, text);
  SetBox(27, r.idMode > 0);
  SetDItemValue(29, false, r.idMode >= 1 && r.idMode <= 4 ? r.idMode : 1);
  std::memcpy(text, r.idPattern, sizeof r.idPattern);
  text[sizeof r.idPattern - 1] = '\0';
  SetDItemText(31, text);
  SetBox(33, r.fontOn != 0);
  // A record that never had a font (a cleared one) shows the default font.
  int16_t fontEntry = 0;
  SetUpDlgFontPopup(34, r.font != 0 ? r.font : kDefaultFontId, &fontEntry);
  HideDItem(5, !MarqueeServes());
  SetBox(5, MarqueeServes());
  WriteStoryLabel();
  WriteCount(count);
  DimSelectButtons(false);
  ClearDItemsChanged();
}

// The palette's window with its dialog made current; nil when it is not open.
tb::WindowPtr CurrentPalette() {
  tb::WindowPtr w = FindPaletteWin(kCriteriaPaletteId);
  if (w == nullptr || DlgContextOfWindow(w) == nullptr) return nullptr;
  SelectDlgOfWin(w);
  return w;
}

// A value item that changed checks its box; the two elevation items follow each other.
void AfterItem(int16_t item) {
  for (const Criterion& c : kCriteria) {
    for (int16_t v : c.values) {
      if (v != 0 && v == item) SetBox(c.box, true);
    }
  }
  if (item == 13) ShowFillName(static_cast<int16_t>(GetDItemLong(13)));
  if (item == 8 || item == 9) FollowPen(item);
  if (item == 23 || item == 25) {
    // A difference of up to 0.0001 counts as no edit, which keeps mere rounding from rewriting the
    // fields. With the story at 3.0, typing 1.5 into item 23 calls WriteElevation(4.5), and item
    // 25 follows.
    const double above = GetDItemValue(23), elev = GetDItemValue(25);
    if (item == 23 && std::fabs(above - gShownAbove) > 0.0001) WriteElevation(above + GetCurStoryLevel());
    else if (item == 25 && std::fabs(elev - gShownElev) > 0.0001) WriteElevation(elev);
  }
}

}  // namespace

int16_t CritTypeOfEntry(int16_t entry) {
  return entry >= 1 && entry <= 24 ? kTypeOfEntry[entry - 1] : 3;
}

int16_t CritEntryOfType(int16_t kind) {
  for (int16_t e = 1; e <= 24; ++e) {
    // Kind 19 gives entry 10.
    if (kTypeOfEntry[e - 1] == kind) return e;
  }
  return 1;
}

// "Story -2" with number 3 becomes "Story 3". A hyphen is dropped only when digits followed it, so
// "Level-" becomes "Level-3". The text is cut to 200 bytes to leave room for the number, and out
// must not overlap text.
void StoryLabelText(const char* text, int16_t shownNumber, char* out) {
  size_t n = std::strlen(text);
  if (n > 200) n = 200;
  size_t end = n;
  while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9') --end;
  if (end < n && end > 0 && text[end - 1] == '-') --end;
  std::snprintf(out, 256, "%.*s%d", static_cast<int>(end), text, shownNumber);
}

void ReadCriteria() {
  FindCriteriaRec* r = FindCriteria();
  if (r == nullptr) return;
  r->typeOn = On(35) ? 1 : 0;
  r->tool = static_cast<int8_t>(CritTypeOfEntry(static_cast<int16_t>(GetDItemLong(36))));
  r->penOn = On(6) ? 1 : 0;
  // Pens above 127 are kept as the elements keep their pen bytes.
  r->pen = static_cast<int8_t>(static_cast<uint8_t>(Clamp(GetDItemLong(9), 1, 255)));
  r->lineTypeOn = On(10) ? 1 : 0;
  r->lineType = Clamp(GetDItemLong(11), 1, 32767);
  r->fillOn = On(12) ? 1 : 0;
  // The range runs below zero because negative fills are composites.
  r->fill = Clamp(GetDItemLong(13), -32767, 32767);
  r->materialOn = On(14) ? 1 : 0;
  r->material = Clamp(GetDItemLong(15), 1, 32767);
  r->layerOn = On(16) ? 1 : 0;
  r->layer = gLayer;
  r->elevOn = On(18) ? 1 : 0;
  r->elevCmp = static_cast<int8_t>(Clamp(GetDItemLong(21), 1, 3));
  r->elev = static_cast<float>(GetDItemValue(25));
  // An unchecked box stores mode 0, so the chosen mode is not kept and shows as 1 at the next
  // opening. The patterns are stored whether or not their boxes are checked.
  r->nameMode = static_cast<int8_t>(On(26) ? Clamp(GetDItemLong(28), 1, 4) : 0);
  r->idMode = static_cast<int8_t>(On(27) ? Clamp(GetDItemLong(29), 1, 4) : 0);
  char text[256] = {};
  GetDItemText(30, text);
  std::snprintf(r->namePattern, sizeof r->namePattern, "%s", text);
  GetDItemText(31, text);
  std::snprintf(r->idPattern, sizeof r->idPattern, "%s", text);
  r->fontOn = On(33) ? 1 : 0;
  // The line between the fixed fonts and the font list names no font: the font stays as it was.
  int16_t font = 0;
  if (FontOfDlgFontEntry(GetDItemLong(34), &font)) r->font = font;
}

void OpenCriteriaPalette(int32_t count) {
  if (FindCriteria() == nullptr && !InitFindCriteria()) return;
  tb::WindowPtr w = FindPaletteWin(kCriteriaPaletteId);
  if (w == nullptr) w = NewPaletteWin(kCriteriaPaletteId, 0);
  if (w == nullptr || DlgContextOfWindow(w) == nullptr) return;
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  SelectDlgOfWin(w);
  // Filled before ShowWindow, so a new palette does not appear with empty items.
  WritePalette(*FindCriteria(), count);
  tb::ShowWindow(w);
  BringPaletteForward(w, true);
  if (old != nullptr) tb::SetPort(old);
}

void UpdSelCritPalette() {
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  if (CurrentPalette() != nullptr) {
    HideDItem(5, !MarqueeServes());
    SetBox(5, MarqueeServes());
    WriteCount(-1);
    WriteStoryLabel();
    // The absolute elevation stays and the relative one is worked out again: 4.2 shown as 1.2
    // above a story at 3.0 becomes 4.2 above a story at 0.
    WriteElevation(GetDItemValue(25));
    DimSelectButtons(false);
  }
  if (old != nullptr) tb::SetPort(old);
}

void ApplyCriteria(tb::WindowPtr window, bool select) {
  if (window == nullptr || DlgContextOfWindow(window) == nullptr || FindCriteria() == nullptr) return;
  SelectDlgOfWin(window);
  ReadCriteria();
  // Set after ReadCriteria, which fills the criteria but leaves op alone; FindAndSelect must run
  // after both.
  FindCriteria()->op = select ? 1 : 3;
  // The selection runs in the plan window's port; the palette's dialog is current again after it.
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  if (tb::WindowPtr plan = FindWin(20)) tb::SetPort(plan);
  FindAndSelect(true);
  if (old != nullptr) tb::SetPort(old);
  SelectDlgOfWin(window);
  WriteCount(-1);
}

void CriteriaPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  if (window == nullptr || DlgContextOfWindow(window) == nullptr) return;
  SelectDlgOfWin(window);
  // A copy, because the toolbox calls take a pointer to an event they may change and the caller's
  // event is const.
  tb::EventRecord e = event;
  if (!tb::IsDialogEvent(&e)) return;
  int16_t item = 0;
  tb::DialogPtr dialog = nullptr;
  // The filter gets the event first; DialogSelect sees only what it did not handle. Item 0 means
  // that nothing was hit.
  if (!DispatchDlgFilter(window, &e, &item)) {
    if (!tb::DialogSelect(&e, &dialog, &item)) item = 0;
  }
  switch (item) {
    case 0: break;
    case 2:
    case 3: ApplyCriteria(window, item == 3); break;
    case 17: AskLayer(window); break;
    case 32: AskName(window); break;
    default: AfterItem(item); break;
  }
  // Tested again because handling the item can run other dialogs and a search. The buttons are
  // then updated even for item 0.
  if (DlgContextOfWindow(window) != nullptr) {
    SelectDlgOfWin(window);
    DimSelectButtons(false);
  }
}

void CloseCriteriaPalette(tb::WindowPtr window) {
  if (window == nullptr || DlgContextOfWindow(window) == nullptr) return;
  SelectDlgOfWin(window);
  ReadCriteria();
}

void EnableCriteriaPalette(bool enable) {
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  if (CurrentPalette() != nullptr) {
    // The record is brought up to date on enabling as well as on disabling. Enabling does not
    // light the buttons by itself: without a criterion or a marquee they stay dimmed.
    ReadCriteria();
    DimSelectButtons(!enable);
  }
  if (old != nullptr) tb::SetPort(old);
}

// The palette dispatcher reaches this code only through these pointers, so this must run before
// the palette can receive events.
void InstallCriteriaPalette() {
  PaletteSeams& s = PaletteSeamTable();
  s.criteriaEvent = CriteriaPaletteEvent;
  s.criteriaClose = CloseCriteriaPalette;
  s.criteriaEnable = EnableCriteriaPalette;
  SetSelCritPaletteProc(UpdSelCritPalette);
}
