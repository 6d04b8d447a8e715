/*
 * Runs the part editor's dialog window: it draws and sizes the window, routes clicks, keys and
 * Edit commands to the parameter list, the open cell or the dialog's own fields, and keeps the
 * lamp, door and window controls in step with the part's record. The code works on the current
 * editor through Rec(), and most functions that are given a window make it current first under an
 * EdCurrentGuard. Items are addressed by logical ids, which are mapped to the dialog's item
 * numbers, so a layout may lack some of them. After calls that can change the record, the pointer
 * is fetched again.
 */
#include "library/editor/ed_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/cursors.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "database/par_records.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_utils.h"
#include "library/editor/ed_cell_edit.h"
#include "library/editor/ed_items.h"
#include "library/editor/ed_row_controls.h"
#include "library/editor/ed_runs.h"
#include "library/editor/ed_sym_views.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/textedit.h"
#include "shell/main_loop.h"
#include "windows/activate_seams.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace ed_dialog {
namespace {

constexpr int16_t kLabelList = 800;
constexpr int16_t kAlertList = 708;
constexpr int16_t kPasteTooLongItem = 24;
constexpr int16_t kNoWindowStr = 658;
constexpr int32_t kPasteLimit = 32000;
constexpr int16_t kMinRows = 4;

// Follows the last click on the 3D option box and travels with the saved show preferences, through
// PackEdShowPrefs and UnpackEdShowPrefs.
bool gView3DDefault = false;

// The result is a bare pointer into a handle's block, so it should not be kept across calls that
// can move the block or change the current editor. Null when no editor is current.
LibEditRec* Rec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

bool IsDoorOrWindow(const LibEditRec* r) { return r->partKind == 1 || r->partKind == 2; }

// Null when the layout lacks the item or no editor is current. The helpers below test for this, so
// setting a missing item does nothing and reading it gives 0 or an empty text.
tb::Handle ItemHandle(int16_t id) {
  const int16_t item = EdItemToDItem(id);
  tb::WindowPtr w = CurEdWin();
  if (item == 0 || w == nullptr) return nullptr;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(w, item, &type, &h, &box);
  return h;
}

tb::ControlHandle Control(int16_t id) { return reinterpret_cast<tb::ControlHandle>(ItemHandle(id)); }

void SetValue(int16_t id, int16_t value) {
  if (tb::ControlHandle c = Control(id)) tb::SetControlValue(c, value);
}

int16_t GetValue(int16_t id) {
  tb::ControlHandle c = Control(id);
  return c != nullptr ? tb::GetControlValue(c) : 0;
}

void SetItemText(int16_t id, const char* text) {
  if (tb::Handle h = ItemHandle(id)) tb::setdialogitemtext(h, text);
}

std::string ItemText(int16_t id) {
  char text[256] = "";
  if (tb::Handle h = ItemHandle(id)) tb::getdialogitemtext(h, text);
  return text;
}

// The option bits lie in bytes 4 and 5 of the header, which is a plain byte array and is therefore
// written with memcpy.
void SetOptBits(LibEditRec* r, int16_t bits) { std::memcpy(r->parHeader + 4, &bits, sizeof bits); }

int32_t ParsSize(const LibEditRec* r) { return r->pars != nullptr ? tb::GetHandleSize(r->pars) : 0; }

// The id of the dialog's current edit field (0 when none).
int16_t CurrentFieldId() {
  tb::WindowPtr w = CurEdWin();
  if (w == nullptr) return 0;
  // The dialog record keeps the field's item number less one, and -1 when there is none: a stored
  // 3 means item 4.
  const int16_t field = reinterpret_cast<tb::DialogRecord*>(w)->editField;
  return field >= 0 ? DItemToEdItem(static_cast<int16_t>(field + 1)) : 0;
}

// The items that belong to the parameter rows. EdClick ends the open row edit for a click on
// anything else, so a new item that works on the selected row has to be added here.
bool IsRowItem(int16_t id) {
  return id == kEdNameCol || (id >= kEdTypePopup && id <= 152) || id == kEdValueListPopup || id == kEdListArea ||
         id == kEdDescrCol || id == kEdValueCol;
}

// The radio buttons of the door's and window's option bits.
void ShowOptBits() {
  LibEditRec* r = Rec();
  if (r == nullptr || !IsDoorOrWindow(r)) return;
  const int16_t bits = EdOptBits(r);
  SetValue(kEdRadio1Set, (bits & 1) != 0 ? 1 : 0);
  SetValue(kEdRadio1Clear, (bits & 1) == 0 ? 1 : 0);
  // Bits 1 and 2 hold the second group: 3, 1 and 0 light buttons 130, 131 and 132, and a value of
  // 2 lights none. Bits of 7, for example, light the set button of the first group and button 130.
  const int16_t group2 = static_cast<int16_t>((bits >> 1) & 3);
  SetValue(130, group2 == 3 ? 1 : 0);
  SetValue(131, group2 == 1 ? 1 : 0);
  SetValue(132, group2 == 0 ? 1 : 0);
}

void RadioClick(int16_t id) {
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  int16_t bits = EdOptBits(r);
  int16_t next = bits;
  // A click on a label acts like one on its button. Ids outside both groups leave the bits as they
  // are.
  if (id == kEdRadio1Set || id == kEdRadio1SetLabel) next = static_cast<int16_t>(bits | 1);
  else if (id == kEdRadio1Clear || id == kEdRadio1ClearLabel) next = static_cast<int16_t>(bits & ~1);
  else if (id >= kEdRadio2First && id <= kEdRadio2Last) {
    constexpr int16_t kGroup2[3] = {3, 1, 0};
    // Clears bits 1 and 2 and puts in the value of the chosen button. With bits 7 and the second
    // button this is (7 & ~6) | 2, which gives 3, so bit 0 is kept.
    next = static_cast<int16_t>((bits & ~6) | (kGroup2[id - kEdRadio2First] << 1));
  }
  // Choosing the state that is already set does not mark the window as changed.
  if (next == bits) return;
  SetOptBits(r, next);
  ShowOptBits();
  SetWinChanged(CurEdWin(), true);
}

void DrawLampSwatch() {
  LibEditRec* r = Rec();
  if (r == nullptr || r->partKind != 4) return;
  tb::Rect box{};
  GetEdItemRect(kEdLampSwatch, &box);
  if (tb::EmptyRect(&box)) return;
  // Remembered for EdClick, which accepts a double click only inside this rectangle.
  r->swatchRect = box;
  tb::RGBColor fore{};
  tb::GetForeColor(&fore);
  tb::RGBForeColor(&r->lampColor);
  tb::PaintRect(&box);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::FrameRect(&box);
  tb::RGBForeColor(&fore);
}

// The lamp's controls from its fixed parameters C, D-F and G.
void ShowLampPars() {
  LibEditRec* r = Rec();
  if (r == nullptr || r->partKind != 4 || r->pars == nullptr) return;
  const double c = GetLetterPar(r->pars, ParsSize(r), 'C', 5);
  const double g = GetLetterPar(r->pars, ParsSize(r), 'G', 7);
  tb::RGBColor colour{};
  GetLampColorPars(&colour, r->pars);
  // Fetched again after the parameter calls before the colour is written into the record.
  r = Rec();
  r->lampColor = colour;
  // C is rounded to decide the box, so 1.0 checks it and 0.3 does not; G is rounded to the
  // slider's whole steps.
  SetValue(kEdLampBox, std::lround(c) != 0 ? 1 : 0);
  SetValue(kEdLampSlider, static_cast<int16_t>(std::lround(g)));
}

// The icons 909 to 911 that stand for the three states of radio group 2.
void DrawStateIcons() {
  // The shapes go by position: a filled box, an oval, then a diagonal line. EdClick treats a click
  // on one of them as a click on the radio button at the same position.
  for (int16_t id = kEdIcon1; id <= kEdIcon3; ++id) {
    tb::Rect box{};
    GetEdItemRect(id, &box);
    if (tb::EmptyRect(&box)) continue;
    tb::EraseRect(&box);
    tb::FrameRect(&box);
    tb::Rect inner = box;
    tb::InsetRect(&inner, 4, 4);
    if (id == kEdIcon1) tb::PaintRect(&inner);
    else if (id == kEdIcon1 + 1) tb::FrameOval(&inner);
    else {
      tb::MoveTo(inner.left, inner.bottom);
      tb::LineTo(inner.right, inner.top);
    }
  }
}

void DrawSeparator(int16_t id) {
  tb::Rect box{};
  GetEdItemRect(id, &box);
  if (tb::EmptyRect(&box)) return;
  tb::PenState pen{};
  // The pen state does not include the foreground colour, so the two are saved and restored
  // separately.
  tb::GetPenState(&pen);
  tb::PenNormal();
  const tb::RGBColor gray{0x8000, 0x8000, 0x8000};
  tb::RGBColor fore{};
  tb::GetForeColor(&fore);
  tb::RGBForeColor(&gray);
  const int16_t v = static_cast<int16_t>((box.top + box.bottom) / 2);
  tb::MoveTo(box.left, v);
  // The pen paints to the right of its point, so the line ends one pixel early to stay inside the
  // box.
  tb::LineTo(static_cast<int16_t>(box.right - 1), v);
  tb::RGBForeColor(&fore);
  tb::SetPenState(&pen);
}

void DrawTitlesAndLabels() {
  for (int16_t id = kEdTitleFirst; id <= kEdTitleLast; ++id) {
    char t[256] = "";
    tb::Rect box{};
    GetEdItemRect(id, &box);
    if (tb::EmptyRect(&box) || !GetEdLabelText(id, t)) continue;
    DrawTextInBox(t, box, kEdJustLeft, true, true, false);
  }
  for (int16_t id = kEdLabelFirst; id <= kEdLabelKind; ++id) {
    char t[256] = "";
    tb::Rect box{};
    GetEdItemRect(id, &box);
    if (tb::EmptyRect(&box) || !GetEdLabelText(id, t)) continue;
    DrawTextInBox(t, box, kEdJustLeft, true, true, false);
  }
}

void UpdateDeleteButton() {
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  // Only rows below the separator can be deleted. A fixed row, the separator itself or no
  // selection (-1) dims the button.
  const bool user = r->selRow > r->sepRow && r->selRow <= r->lastRow;
  if (tb::ControlHandle c = Control(kEdDeleteButton)) tb::HiliteControl(c, user ? 0 : 255);
}

// The front window's editor made current; nil when the editor is not the front window.
tb::WindowPtr FrontEditor() {
  tb::WindowPtr editor = CurEdWin();
  tb::WindowPtr front = GetFrontDocWin(true);
  if (editor == nullptr || editor != front) {
    // When another editor window is in front, it becomes the current one; a front window of
    // another kind leaves the current editor unchanged and gives nil.
    if (front == nullptr || GetWinKind(front) != kEditorWinKind || !SetCurrEditor(front, false)) return nullptr;
    editor = CurEdWin();
  }
  return editor == front ? editor : nullptr;
}

void BringSubWin(int16_t kind, bool noteWhenMissing) {
  tb::WindowPtr editor = CurEdWin();
  // Brings up only a window that is already open. A missing one gives a note or a beep, as the
  // caller asks.
  tb::WindowPtr w = editor != nullptr ? GetEdSubWin(editor, kind) : nullptr;
  if (w == nullptr) {
    if (noteWhenMissing) NoteAlertStr(kNoWindowStr, 0, true);
    else tb::SysBeep(1);
    return;
  }
  ShowHideWin(w, true);
  ActivateWin(w, true);
}

bool IsPropOrRoom(const LibEditRec* r) { return r->partKind == 6 || (r->partKind >= 8 && r->partKind <= 12); }

int32_t TESelLength(tb::TEHandle te) { return te != nullptr ? (*te)->selEnd - (*te)->selStart : 0; }

std::string TEWhole(tb::TEHandle te) {
  if (te == nullptr || (*te)->hText == nullptr) return {};
  // The length is held to the size of the block, so a text length that is too large cannot read
  // past its end. The copy outlives later edits, which is why the Edit commands can use it as the
  // text to go back to.
  const int32_t n = std::clamp<int32_t>((*te)->teLength, 0, tb::GetHandleSize((*te)->hText));
  return std::string(*(*te)->hText, static_cast<size_t>(n));
}

bool HasLineBreak(const char* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n') return true;
  }
  return false;
}

// The open cell's text changed by an Edit command, committed as after a key.
void CellEdited(const std::string& before) {
  LibEditRec* r = Rec();
  if (r == nullptr || r->editTE == nullptr) return;
  // The text from before the edit is handed over so that a refused edit can be put back. The
  // result is not looked at: the window is marked as changed in both cases.
  CommitParEdit(before.c_str());
  if (CurEdWin() != nullptr) SetWinChanged(CurEdWin(), true);
}

}  // namespace
}  // namespace ed_dialog


bool& EdView3DOptionDefault() {
  using namespace ed_dialog;
  return gView3DDefault;
}

namespace ed_dialog {
namespace {
// The position in this table is the position of the byte in the saved block. Changing the order
// would give saved settings to the wrong windows.
constexpr int16_t kShowPrefKinds[kEdShowPrefsSize - 2] = {21, 24, 45, 46, 47, 48, 51, 28, 49, 31};
}  // namespace
}  // namespace ed_dialog

void PackEdShowPrefs(uint8_t block[kEdShowPrefsSize]) {
  using namespace ed_dialog;
  std::memset(block, 0, kEdShowPrefsSize);
  for (int i = 0; i < kEdShowPrefsSize - 2; ++i) block[i] = GetEdSubWinPref(kShowPrefKinds[i]) ? 1 : 0;
  // The byte before the last holds the 3D option's default; the last one stays zero, and
  // UnpackEdShowPrefs requires that.
  block[kEdShowPrefsSize - 2] = gView3DDefault ? 1 : 0;
}

bool UnpackEdShowPrefs(const uint8_t* block, int32_t size) {
  using namespace ed_dialog;
  // The whole block is checked before anything is set, so a block of another size, with a non-zero
  // last byte or with a flag above 1 changes no preference at all.
  if (block == nullptr || size != kEdShowPrefsSize || block[kEdShowPrefsSize - 1] != 0) return false;
  for (int i = 0; i < kEdShowPrefsSize - 1; ++i) {
    if (block[i] > 1) return false;
  }
  for (int i = 0; i < kEdShowPrefsSize - 2; ++i) SetEdSubWinPref(kShowPrefKinds[i], block[i] != 0);
  gView3DDefault = block[kEdShowPrefsSize - 2] != 0;
  return true;
}

bool GetEdLabelText(int16_t id, char* text) {
  using namespace ed_dialog;
  text[0] = '\0';
  LibEditRec* r = Rec();
  if (r == nullptr || EdItemToDItem(id) == 0) return false;
  // The titles are strings 1 and up of the list, so the third title id gives string 3. The
  // caller's buffer has 256 bytes.
  if (id >= kEdTitleFirst && id <= kEdTitleLast) return GetIndStr(text, kLabelList, static_cast<int16_t>(id - kEdTitleFirst + 1));
  if (id < kEdLabelFirst || id > kEdLabelKind || !IsDoorOrWindow(r)) return false;
  // The nominal sizes' labels, then the part kind's own: "Window" for windows, "Door" for doors.
  const int16_t index = id < kEdLabelKind ? static_cast<int16_t>(5 + id - kEdLabelFirst)
                                          : static_cast<int16_t>(r->partKind == 2 ? 10 : 11);
  return GetIndStr(text, kLabelList, index);
}

void InitEdDialog() {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  SetValue(kEd3DOptionBox, r->view3DOption != 0 ? 1 : 0);
  SetValue(kEdOptBox, EdOptByte(r) != 0 ? 1 : 0);
  // The two popups serve as command menus: they rest at 0, and EdClick sets them back after each
  // choice.
  SetValue(kEdSubWinPopup, 0);
  SetValue(kEdLayerPopup, 0);
  ShowOptBits();
  ShowLampPars();
  if (IsDoorOrWindow(Rec())) {
    for (int16_t slot = 0; slot < kEdNominalTexts; ++slot) ShowNominalField(EdNominalIdOf(slot));
  }
  UpdateDeleteButton();
}

void DrawEdWin(tb::WindowPtr window) {
  using namespace ed_dialog;
  EdCurrentGuard keep;
  if (!SetCurrEditor(window, false)) return;
  tb::SetPort(window);
  PushCursor(2);
  // The dialog is drawn first because the list frame, row controls, icons and labels go on top of
  // it. The frame of the open cell comes last, so that nothing drawn here covers it.
  tb::DrawDialog(window);
  LibEditRec* r = Rec();
  if (r != nullptr && r->parListH != nullptr) {
    tb::LUpdate(nullptr, r->parListH);
    tb::Rect frame = (*r->parListH)->rView;
    tb::InsetRect(&frame, -1, -1);
    tb::FrameRect(&frame);
  }
  tb::DrawGrowIcon(window);
  DrawRowControls();
  DrawStateIcons();
  DrawSeparator(kEdSeparator1);
  DrawTitlesAndLabels();
  DrawLampSwatch();
  DrawParEditFrame();
  PopCursor();
}

void GetEdSizeLimits(tb::WindowPtr window, tb::Rect* limits) {
  using namespace ed_dialog;
  *limits = tb::Rect{};
  EdCurrentGuard keep;
  if (!SetCurrEditor(window, false)) return;
  // The open cell is closed and names that are not free are replaced before the window is sized.
  EndParRowEdit();
  FixDupParNames();
  UpdateDeleteButton();
  LibEditRec* r = Rec();
  const int16_t width = static_cast<int16_t>(window->portRect.right - window->portRect.left);
  const int16_t top = r->listRect.top;
  // The limits run from four rows up to all of them. The right limit is just one more than the
  // left, which keeps the width fixed. When the editor cannot be made current, the rectangle stays
  // empty.
  limits->top = static_cast<int16_t>(top + kMinRows * kEdCellHeight + 1);
  limits->bottom = static_cast<int16_t>(top + kEdRowCount * kEdCellHeight + 3 + 1);
  limits->left = width;
  limits->right = static_cast<int16_t>(width + 1);
}

int16_t AdjustEdWinHeight(tb::WindowPtr window, int16_t height) {
  using namespace ed_dialog;
  EdCurrentGuard keep;
  if (!SetCurrEditor(window, false)) return height;
  LibEditRec* r = Rec();
  const int16_t top = r->listRect.top;
  // Rounds down to whole rows and keeps the 3-pixel margin. With a list top of 100, cells of 20
  // pixels and enough rows, a height of 250 gives 147 / 20 = 7 rows and comes back as 243.
  const int16_t rows = static_cast<int16_t>(std::clamp((height - top - 3) / kEdCellHeight, static_cast<int>(kMinRows),
                                                       static_cast<int>(kEdRowCount)));
  return static_cast<int16_t>(top + rows * kEdCellHeight + 3);
}

void ResizeEdWin(tb::WindowPtr window) {
  using namespace ed_dialog;
  EdCurrentGuard keep;
  if (!SetCurrEditor(window, false)) return;
  LibEditRec* r = Rec();
  if (r->parListH == nullptr) return;
  tb::SetPort(window);
  const tb::Rect old = r->listRect;
  const int16_t top = old.top;
  // The same row formula as in AdjustEdWinHeight, so a window of an adjusted height ends exactly
  // at the list's margin.
  const int16_t rows = static_cast<int16_t>(std::clamp((window->portRect.bottom - top - 3) / kEdCellHeight,
                                                       static_cast<int>(kMinRows), static_cast<int>(kEdRowCount)));
  tb::Rect box = old;
  box.bottom = static_cast<int16_t>(top + rows * kEdCellHeight);
  // A shorter list leaves old rows below it, so the strip from its new end to the window's bottom
  // is marked for redrawing.
  if (box.bottom < old.bottom) {
    tb::Rect below{box.bottom, 0, window->portRect.bottom, window->portRect.right};
    tb::InvalRect(&below);
  }
  r->listRect = box;
  const int16_t item = EdItemToDItem(kEdListArea);
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect itemBox{};
  tb::GetDialogItem(window, item, &type, &h, &itemBox);
  // The dialog item has to follow the list, because clicks are matched to items by their boxes.
  tb::SetDialogItem(window, item, type, h, &box);
  // The list's size excludes its scroll bar, which takes the remaining 15 pixels on the right.
  tb::LSize(static_cast<int16_t>(box.right - box.left - 15), static_cast<int16_t>(box.bottom - box.top), r->parListH);
  r = Rec();
  if (tb::ControlHandle bar = (*r->parListH)->vScroll) {
    const int16_t left = (*bar)->contrlRect.left;
    // The bar starts 2 pixels above the list and ends 14 above the window's bottom, which leaves
    // room for the grow box.
    tb::MoveControl(bar, left, static_cast<int16_t>(box.top - 2));
    tb::SizeControl(bar, static_cast<int16_t>((*bar)->contrlRect.right - left),
                    static_cast<int16_t>(window->portRect.bottom - 14 - (box.top - 2)));
  }
  // The empty pair throws away the pending update region. The whole window is then marked and
  // drawn at once.
  tb::BeginUpdate(window);
  tb::EndUpdate(window);
  tb::InvalRect(&window->portRect);
  DrawEdWin(window);
}

void ActivateEdWin(tb::WindowPtr window, bool active) {
  using namespace ed_dialog;
  EdCurrentGuard keep;
  if (!SetCurrEditor(window, active)) return;
  tb::SetPort(window);
  const int16_t count = tb::CountDITL(window);
  for (int16_t item = 1; item <= count; ++item) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(window, item, &type, &h, &box);
    // The mask strips the flag for disabled items from the type, so that buttons, boxes and radio
    // buttons are recognised whether or not they report clicks.
    if ((type & 0x7F & tb::ctrlItem) != 0 && h != nullptr) {
      tb::HiliteControl(reinterpret_cast<tb::ControlHandle>(h), active ? 0 : 255);
    }
  }
  LibEditRec* r = Rec();
  if (active) {
    // The loop above has enabled every control, so the exceptions are dimmed afterwards: this
    // button needs an open 3D view, and the delete button needs a deletable row.
    if (GetEdSubWin(window, 28) == nullptr) {
      if (tb::ControlHandle c = Control(kEdProjectButton)) tb::HiliteControl(c, 255);
    }
    UpdateDeleteButton();
    r = Rec();
  }
  if (r->parListH != nullptr) {
    tb::LActivate(active ? tb::kTrue : tb::kFalse, r->parListH);
    tb::ListHandle list = r->parListH;
    // When all rows fit into the list, there is nothing to scroll and the bar is dimmed.
    if (active && (*list)->vScroll != nullptr && (*list)->dataBounds.bottom <= (*list)->visible.bottom - (*list)->visible.top) {
      tb::HiliteControl((*list)->vScroll, 255);
    }
  }
  r = Rec();
  // An open cell takes the caret before the dialog's own text field.
  tb::TEHandle te = r->editTE != nullptr ? r->editTE : reinterpret_cast<tb::DialogRecord*>(window)->textH;
  if (te != nullptr) {
    if (active) tb::TEActivate(te);
    else tb::TEDeactivate(te);
  }
}

void DoEdSubWinAction(int16_t action) {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  tb::WindowPtr editor = CurEdWin();
  if (r == nullptr || editor == nullptr) return;
  switch (action) {
    case 1: BringSubWin(21, false); break;
    case 2: BringSubWin(45, true); break;
    case 3: RunPart2D(editor, -1, true, false, nullptr); break;
    case 5:
      if (IsPropOrRoom(r)) NoteAlertStr(kNoWindowStr, 0, true);
      else BringSubWin(46, true);
      break;
    case 6: {
      if (IsPropOrRoom(r)) {
        tb::SysBeep(1);
        break;
      }
      tb::WindowPtr view = GetEdSubWin(editor, 28);
      // The 3D script runs when there is no view yet, or when a redraw is requested and the view
      // is stale. Otherwise the existing view just comes to the front.
      if (view == nullptr || (View3DRedrawRequested() && Is3DViewStale(editor))) RunPart3D(editor, -1, true);
      else BringSubWin(28, false);
      break;
    }
    case 8: BringSubWin(47, true); break;
    case 10: BringSubWin(49, true); break;
    case 11: BringSubWin(31, false); break;
    case 98: BringSubWin(51, true); break;
    case 99: BringSubWin(48, true); break;
    default: return;
  }
  tb::WindowPtr front = GetFrontDocWin(true);
  // A sub-window that ended up in front is noted as one to show, and PackEdShowPrefs saves that
  // flag. The editor itself is left out.
  if (front != nullptr && front != CurEdWin()) SetEdSubWinPref(GetWinKind(front), true);
}

void DoEdLayerPopup(int16_t item) {
  using namespace ed_dialog;
  tb::WindowPtr editor = CurEdWin();
  if (editor == nullptr) return;
  if (item == 1) SetSymLayerVis(editor, 0, true, true);
  else if (item == 2) SetSymLayerVis(editor, 0, true, false);
  else if (item >= 4 && item <= 19) {
    // Items 4 to 19 toggle layers 1 to 16. Item 6 gives layer 3, whose state is bit 2 of the mask,
    // and the opposite of that state is set.
    const int16_t layer = static_cast<int16_t>(item - 3);
    LibEditRec* r = Rec();
    const bool shown = (EdSymLayers(r) & (1 << (layer - 1))) != 0;
    SetSymLayerVis(editor, layer, false, !shown);
  }
}

void EdClick(const tb::EventRecord& event) {
  using namespace ed_dialog;
  if (CurEdWin() == nullptr && !SetCurrEditor(GetFrontDocWin(true), false)) return;
  // A cell with a name that is already taken cannot be left by clicking elsewhere: the click is
  // dropped until the name is free.
  if (!OpenNameIsFree()) {
    tb::SysBeep(1);
    return;
  }
  tb::WindowPtr w = FrontEditor();
  if (w == nullptr) {
    tb::SysBeep(1);
    return;
  }
  tb::SetPort(w);
  tb::Point local = event.where;
  tb::GlobalToLocal(&local);
  const bool shift = (event.modifiers & tb::shiftKey) != 0;
  // The row controls lie over the list: they take a click on them first.
  if (const int16_t control = RowControlAt(local)) {
    ClickRowControl(control, local);
    UpdateDeleteButton();
    EdIdle();
    return;
  }
  // The toolbox counts from zero here and gives -1 for a miss, so a miss becomes item 0.
  const int16_t item = static_cast<int16_t>(tb::FindDialogItem(w, local) + 1);
  int16_t id = DItemToEdItem(item);
  // From here on an icon acts as its radio button, but the item number stays the icon's own. The
  // radio case uses that difference to skip tracking, as an icon is no control.
  if (id >= kEdIcon1 && id <= kEdIcon3) id = static_cast<int16_t>(id - kEdIcon1 + kEdRadio2First);
  if (!IsRowItem(id)) EndParRowEdit();
  LibEditRec* r = Rec();
  // Controls and edit fields are tracked by the dialog.
  auto track = [&]() {
    tb::DialogPtr d = nullptr;
    int16_t hit = 0;
    tb::DialogSelect(&event, &d, &hit);
    return hit == item;
  };
  switch (id) {
    case kEdSubWinPopup: {
      if (!track()) break;
      const int16_t choice = GetValue(kEdSubWinPopup);
      SetValue(kEdSubWinPopup, 0);
      // Menu items 13 and 14 stand for actions 98 and 99; the other items carry their action's
      // number.
      DoEdSubWinAction(choice == 13 ? 98 : choice == 14 ? 99 : choice);
      break;
    }
    case kEdLayerPopup: {
      if (!track()) break;
      const int16_t choice = GetValue(kEdLayerPopup);
      SetValue(kEdLayerPopup, 0);
      DoEdLayerPopup(choice);
      break;
    }
    case kEd3DOptionBox:
      if (!track()) break;
      r = Rec();
      r->view3DOption = r->view3DOption != 0 ? 0 : 1;
      gView3DDefault = r->view3DOption != 0;
      SetValue(kEd3DOptionBox, r->view3DOption);
      break;
    case kEdABButton: {
      if (!track()) break;
      Box extent{};
      SetABFromSymbol(true, true, &extent, false);
      SetWinChanged(w, true);
      break;
    }
    case kEdProjectButton:
      if (!track()) break;
      if (GetEdSubWin(w, 28) != nullptr) Project3DIntoSymbol();
      else tb::SysBeep(1);
      break;
    case kEdCheckButton:
      if (!track()) break;
      CheckPartScripts(w, nullptr, true, 0, false, false);
      break;
    case kEdDescrCol:
    case kEdValueCol:
    case kEdNameCol: BeginParEdit(local, shift, false); break;
    case kEdOptBox:
    case kEdOptLabel: {
      // Only the box is a control to be tracked. A click on its label switches the option at once.
      if (id == kEdOptBox && !track()) break;
      r = Rec();
      r->parHeader[3] = EdOptByte(r) != 0 ? 0 : 1;
      SetValue(kEdOptBox, r->parHeader[3]);
      SetWinChanged(w, true);
      break;
    }
    case kEdListArea: ClickParList(local, shift); break;
    case kEdLampSlider: {
      // The result is ignored: wherever the mouse is released, the slider's present value is
      // stored in G, which is shown on row 6.
      track();
      r = Rec();
      SetLetterPar(r->pars, ParsSize(r), 'G', 7, GetValue(kEdLampSlider));
      SetParCellText(6);
      DrawParRow(6);
      DrawParEditFrame();
      SetWinChanged(w, true);
      break;
    }
    case kEdLampSwatch: {
      r = Rec();
      // Only a double click inside the colour field opens the colour picker; a single click does
      // nothing.
      if (!tb::PtInRect(local, &r->swatchRect) || !WaitDoubleClick(tb::TickCount(), r->swatchRect)) break;
      tb::RGBColor colour{};
      GetLampColorPars(&colour, r->pars);
      bool ok = false;
      if (!PickColor(&ok, &colour) || !ok) break;
      r = Rec();
      SetLampColorPars(r->pars, colour);
      // The colour is held in D, E and F, shown on rows 3 to 5, so all three texts are written
      // anew.
      for (int16_t row = 3; row <= 5; ++row) {
        SetParCellText(row);
        DrawParRow(row);
      }
      ShowLampPars();
      tb::SetPort(w);
      DrawLampSwatch();
      SetWinChanged(w, true);
      break;
    }
    case kEdLampBox: {
      if (!track()) break;
      r = Rec();
      const double c = GetLetterPar(r->pars, ParsSize(r), 'C', 5);
      // Switches C over: any value above 0.0001 becomes 0 and the rest becomes 1. The box gets the
      // same new state.
      SetLetterPar(r->pars, ParsSize(r), 'C', 5, c > 0.0001 ? 0.0 : 1.0);
      SetValue(kEdLampBox, c > 0.0001 ? 0 : 1);
      SetParCellText(2);
      DrawParRow(2);
      SetWinChanged(w, true);
      break;
    }
    case kEdRadio1Set: case kEdRadio1SetLabel: case kEdRadio1Clear: case kEdRadio1ClearLabel:
    case 130: case 131: case 132:
      if ((id == kEdRadio1Set || id == kEdRadio1Clear || id >= kEdRadio2First) && item == EdItemToDItem(id) && !track()) break;
      RadioClick(id);
      break;
    case kEdNominal0: case kEdNominal1: case kEdNominal2: case kEdNominal3: case kEdNominal4: track(); break;
    case kEdNewButton:
      if (!track()) break;
      AddParRow(2, nullptr, 0.0, "");
      break;
    case kEdDeleteButton: {
      r = Rec();
      // Noted before the tracking and before the edit is ended, so the row deleted is the one that
      // was selected when the button was pressed.
      const int16_t row = r->selRow;
      if (!track()) break;
      EndParRowEdit();
      DeleteParRow(row);
      break;
    }
    default: break;
  }
  // An action may have made another editor current or closed this one, so the follow-up runs only
  // if this window is still the current editor.
  if (CurEdWin() == w) {
    UpdateDeleteButton();
    EdIdle();
  }
}

void EdKey(const tb::EventRecord& event) {
  using namespace ed_dialog;
  if (CurEdWin() == nullptr && !SetCurrEditor(GetFrontDocWin(true), false)) return;
  tb::WindowPtr w = FrontEditor();
  if (w == nullptr) {
    tb::SysBeep(1);
    return;
  }
  tb::SetPort(w);
  LibEditRec* r = Rec();
  // If the working units changed since the texts were written, the values are redrawn first, so
  // that the key goes into a text in the current units.
  if (std::memcmp(r->unitSnapshot, &GetWorkingUnits(), sizeof r->unitSnapshot) != 0) RedrawParValues(true);
  r = Rec();
  const uint8_t key = static_cast<uint8_t>(event.message & tb::charCodeMask);
  if (r->editTE == nullptr) {
    const int16_t id = CurrentFieldId();
    // Without an open cell only the nominal size fields take keys; other keys are dropped.
    if (EdNominalSlotOf(id) < 0) return;
    tb::DialogPtr d = nullptr;
    int16_t hit = 0;
    tb::DialogSelect(&event, &d, &hit);
    const int16_t now = CurrentFieldId();
    // A key such as Tab can move to another field. The field entered is shown in the current
    // units, while the text stored below is that of the field that had the key.
    if (now != id && EdNominalSlotOf(now) >= 0) ShowNominalField(now);
    StoreNominalField(id);
    return;
  }
  ParEditKey(key);
}

void EdIdle() {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  tb::WindowPtr w = CurEdWin();
  if (r == nullptr || w == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  // The open cell comes first; the dialog's own field gets idle time only in doors and windows.
  if (r->editTE != nullptr) tb::TEIdle(r->editTE);
  else if (IsDoorOrWindow(r) && reinterpret_cast<tb::DialogRecord*>(w)->textH != nullptr) {
    tb::TEIdle(reinterpret_cast<tb::DialogRecord*>(w)->textH);
  }
  tb::SetPort(saved);
}

void EdCopy() {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  tb::WindowPtr w = CurEdWin();
  if (r == nullptr || w == nullptr) return;
  // A selected row without selected text copies the parameter's name, also while a cell is open
  // with just a caret. If the record gives no name, the ordinary text copy follows.
  if (r->selRow >= 0 && (r->editTE == nullptr || TESelLength(r->editTE) == 0) && r->rows[r->selRow].parOffset >= 0 &&
      r->pars != nullptr) {
    const char* rec = *r->pars + r->rows[r->selRow].parOffset;
    const std::string name = ParRecordLength(*r->pars, ParsSize(r), r->rows[r->selRow].parOffset) > 0
                                 ? ParRecordName(rec)
                                 : std::string();
    if (!name.empty()) {
      tb::ZeroScrap();
      tb::PutScrap(static_cast<int32_t>(name.size()), tb::FourCC("TEXT"), name.data());
      return;
    }
  }
  if (r->editTE != nullptr) tb::TECopy(r->editTE);
  else tb::DialogCopy(w);
  // TextEdit copies into its private scrap, so the desk scrap is emptied and filled from it to
  // make the text available elsewhere.
  tb::ZeroScrap();
  tb::TEToScrap();
}

void EdPaste() {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  tb::WindowPtr w = CurEdWin();
  if (r == nullptr || w == nullptr) return;
  tb::SetPort(w);
  if (r->editTE == nullptr) {
    const int16_t id = CurrentFieldId();
    if (EdNominalSlotOf(id) < 0) return;
    tb::TEFromScrap();
    tb::Handle scrap = tb::TEScrapHandle();
    // These fields hold a single line, so a text with a line break is refused as a whole instead
    // of being cut.
    if (scrap != nullptr && HasLineBreak(*scrap, std::min(tb::TEGetScrapLength(), tb::GetHandleSize(scrap)))) {
      tb::SysBeep(1);
      return;
    }
    tb::DialogPaste(w);
    StoreNominalField(id);
    return;
  }
  tb::TEFromScrap();
  tb::Handle scrap = tb::TEScrapHandle();
  const int32_t length = scrap != nullptr ? std::min(tb::TEGetScrapLength(), tb::GetHandleSize(scrap)) : 0;
  // Checks the length after the paste, in which the selected text is replaced: 31950 characters
  // with 60 selected and 100 pasted give 31990, which fits, while 200 pasted give 32090, which is
  // refused.
  if (static_cast<int64_t>(length) + (*r->editTE)->teLength - TESelLength(r->editTE) > kPasteLimit) {
    StopAlertInd(kAlertList, kPasteTooLongItem, nullptr, true);
    return;
  }
  if (scrap != nullptr && HasLineBreak(*scrap, length)) {
    tb::SysBeep(1);
    return;
  }
  // Taken before the paste, as CommitParEdit needs the old text to undo a refused one.
  const std::string before = TEWhole(r->editTE);
  tb::TEPaste(r->editTE);
  CellEdited(before);
}

void EdCut() {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  // Cut works only in an open cell; without one it beeps, even when a nominal field has the caret.
  if (r == nullptr || r->editTE == nullptr) {
    tb::SysBeep(1);
    return;
  }
  tb::SetPort(CurEdWin());
  const std::string before = TEWhole(r->editTE);
  // Copied to the desk scrap before the deletion, so the text stays available there even if the
  // commit refuses the shorter cell and puts the old text back.
  tb::TECopy(r->editTE);
  tb::ZeroScrap();
  tb::TEToScrap();
  r = Rec();
  tb::TEDelete(r->editTE);
  CellEdited(before);
}

void EdClear() {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  if (r == nullptr || r->editTE == nullptr) {
    tb::SysBeep(1);
    return;
  }
  tb::SetPort(CurEdWin());
  const std::string before = TEWhole(r->editTE);
  tb::TEDelete(r->editTE);
  CellEdited(before);
}

int16_t GetEdCursor(tb::WindowPtr window, tb::Point local) {
  using namespace ed_dialog;
  EdCurrentGuard keep;
  if (!SetCurrEditor(window, false)) return 1;
  LibEditRec* r = Rec();
  if (r->editTE != nullptr) {
    const tb::Rect view = (*r->editTE)->viewRect;
    if (tb::PtInRect(local, &view)) return 3;
  }
  for (int16_t slot = 0; slot < kEdNominalTexts; ++slot) {
    tb::Rect box{};
    GetEdItemRect(EdNominalIdOf(slot), &box);
    if (tb::PtInRect(local, &box)) return 3;
  }
  const int16_t row = FindParRowAt(false, local);
  if (row < 0) return 1;
  r = Rec();
  const bool user = row > r->sepRow;
  // The strip left of the name column has its own cursor, and only on rows below the separator.
  if (user && FindParRowAt(true, local) == row) return 32;
  for (int16_t column : {kEdNameCol, kEdDescrCol, kEdValueCol}) {
    // On a fixed row only the value can be edited, so the text cursor is limited to that column.
    if (!user && column != kEdValueCol) continue;
    tb::Rect box{};
    GetEdItemRect(column, &box);
    if (local.h >= box.left && local.h < box.right) return 3;
  }
  return 1;
}

// Sets a parameter and everything that mirrors it. Without store the list is left alone, but the
// header copy of A or B or the matching lamp control is still brought up to date.
void SetFixedParValue(char letter, int16_t kind, double value, const char* text, bool store) {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  if (r == nullptr || r->pars == nullptr) return;
  const char name[2] = {letter, '\0'};
  if (store || letter == 'A' || letter == 'B') {
    const int32_t offset = FindParInList(r->pars, name);
    if (offset >= 0 && store) {
      int32_t size = ParsSize(r);
      // The text is passed on only for a string parameter; other kinds are stored by their number.
      SetParRecord(r->pars, &size, offset, value, kind == kParString ? text : nullptr, false);
      const int16_t row = FindParRow(offset);
      if (row >= 0) {
        SetParCellText(row);
        DrawParRow(row);
      }
      DrawParEditFrame();
    }
  }
  r = Rec();
  if (letter == 'A' || letter == 'B') {
    double v = value;
    // The header keeps its own copies of A at byte 96 and of B at byte 104, which have to follow
    // the parameters.
    std::memcpy(r->parHeader + (letter == 'A' ? 96 : 104), &v, sizeof v);
    // In doors and windows a new A also marks the symbol window, if one is open, to be rebuilt.
    if (letter == 'A' && IsDoorOrWindow(r) && CurEdWin() != nullptr) {
      if (tb::WindowPtr sym = GetEdSubWin(CurEdWin(), 21)) SetWinRebuild(sym, 1);
    }
    return;
  }
  if (r->partKind != 4) return;
  switch (letter) {
    case 'C': SetValue(kEdLampBox, std::lround(value) != 0 ? 1 : 0); break;
    case 'D': case 'E': case 'F': {
      tb::RGBColor colour{};
      // The colour needs all three components, so it is read back from the list; the single value
      // passed in is not used for it.
      GetLampColorPars(&colour, r->pars);
      Rec()->lampColor = colour;
      if (CurEdWin() != nullptr) {
        tb::SetPort(CurEdWin());
        DrawLampSwatch();
      }
      break;
    }
    case 'G': SetValue(kEdLampSlider, static_cast<int16_t>(std::lround(value))); break;
    default: break;
  }
}

void StoreNominalField(int16_t id) {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  const int16_t slot = EdNominalSlotOf(id);
  if (r == nullptr || slot < 0 || r->nominalTexts == nullptr ||
      tb::GetHandleSize(r->nominalTexts) < kEdNominalTexts * kEdNominalTextSize) {
    return;
  }
  const std::string text = ItemText(id);
  // Fetched again after the dialog was read, since the pointer into the text block is taken from
  // the record only now.
  r = Rec();
  char* at = *r->nominalTexts + slot * kEdNominalTextSize;
  // Each field has a slot of fixed size in one block, and the text is cut to 127 characters before
  // it is written there.
  std::snprintf(at, kEdNominalTextSize, "%.127s", text.c_str());
  SetWinChanged(CurEdWin(), true);
}

void GetNominalTexts() {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  if (r == nullptr || (r->partKind != 1 && r->partKind != 2) || r->nominalTexts == nullptr ||
      tb::GetHandleSize(r->nominalTexts) < kEdNominalTexts * kEdNominalTextSize) {
    return;
  }
  // Only fields the dialog has: a layout without one keeps the record's text.
  static constexpr int16_t kFields[kEdNominalTexts] = {kEdNominal0, kEdNominal1, kEdNominal2, kEdNominal3, kEdNominal4};
  for (int i = 0; i < kEdNominalTexts; ++i) {
    if (ItemHandle(kFields[i]) == nullptr) continue;
    const std::string text = ItemText(kFields[i]);
    r = Rec();
    // Takes over all fields without marking the window as changed, unlike StoreNominalField.
    std::snprintf(*r->nominalTexts + i * kEdNominalTextSize, kEdNominalTextSize, "%.127s", text.c_str());
  }
}

void ShowNominalField(int16_t id) {
  using namespace ed_dialog;
  LibEditRec* r = Rec();
  const int16_t slot = EdNominalSlotOf(id);
  if (r == nullptr || slot < 0 || r->nominalTexts == nullptr ||
      tb::GetHandleSize(r->nominalTexts) < kEdNominalTexts * kEdNominalTextSize) {
    return;
  }
  char* at = *r->nominalTexts + slot * kEdNominalTextSize;
  // Ends the slot's text by force, so that the reads below cannot run into the next slot.
  at[kEdNominalTextSize - 1] = '\0';
  char text[kEdNominalTextSize + 64] = "";
  if (at[0] == '\0') {
    // An empty slot is shown as a zero length in the current unit.
    LengthToStr(false, text, 0.0);
  } else {
    // Parsed in the units the texts were written in: a plain number is written again in the
    // current unit, an expression stays as typed.
    UnitPrefs now = GetWorkingUnits();
    UnitPrefs then{};
    std::memcpy(&then, r->unitSnapshot, sizeof then);
    // The working units are global, so they are switched just for the parsing and set back before
    // the value is written out.
    SetWorkingUnits(then);
    double v = 0;
    const bool parsed = then.lengthUnit >= 5 ? StrToLength(at, &v) : StrToNum(at, &v, false, false);
    SetWorkingUnits(now);
    if (parsed) LengthToStr(false, text, v);
    else std::snprintf(text, sizeof text, "%s", at);
  }
  r = Rec();
  at = *r->nominalTexts + slot * kEdNominalTextSize;
  // The shown text also goes back into the record, so the field and its slot hold the same text.
  // The field is set from the slot and therefore shows at most 127 characters.
  std::snprintf(at, kEdNominalTextSize, "%.127s", text);
  SetItemText(id, at);
}
