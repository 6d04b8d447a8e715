/*
 * Puts toolbox controls over the selected row of the parameter list and carries their choices back
 * into the parameter records. PlaceRowControls picks a control by the record's type, fills its
 * menu and sets its value; ClickRowControl tracks a press and hands the choice to ChangeParType or
 * ApplyRowControl, which change the record and redraw the row. They share the current editor's
 * record, whose rows hold byte offsets into the pars block, and the index lists that tie menu
 * entries to attributes, so a menu must be filled before its control's value is set or read back.
 * DragParRow shifts the rows while the mouse moves and has ReorderParsByRows rewrite the records
 * once the button is released.
 */
#include "library/editor/ed_row_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_menus.h"
#include "database/par_records.h"
#include "library/editor/ed_cell_edit.h"
#include "library/editor/ed_items.h"
#include "library/editor/ed_runs.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_edit_rec.h"
#include "library/lib_part_data.h"
#include "library/request_answers.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "script/interpreter.h"
#include "scripthost/run_drivers.h"
#include "windows/window_records.h"

namespace ed_row_controls {
namespace {

constexpr int16_t kHiddenTop = 2000;
constexpr int16_t kMaterialPopup = 148;  // type 9
constexpr int16_t kLineTypePopup = 149;  // type 8
constexpr int16_t kFillPopup = 150;      // type 10
constexpr int16_t kPenPopup = 151;       // type 11
constexpr int16_t kBoolBox = 152;        // type 13
constexpr int16_t kPenCount = 255;
// Limits one run of the value-list script. The script runs on selection and again on a click, so a
// loop without end in it would otherwise hang the editor.
constexpr int64_t kValueListBudget = 5000000;

// Type pop-up items 1 to 10 and the types they stand for.
constexpr int16_t kItemTypes[] = {2, 3, 4, 0, 13, 12, 9, 8, 10, 11};
constexpr int16_t kItemCount = static_cast<int16_t>(sizeof kItemTypes / sizeof kItemTypes[0]);

// The type pop-up is left out because it depends on the row being a user row, while these depend
// on the parameter's type; PlaceRowControls moves the two groups separately.
constexpr int16_t kRowControls[] = {kMaterialPopup, kLineTypePopup, kFillPopup, kPenPopup, kBoolBox, kEdValueListPopup};
constexpr int16_t kAllControls[] = {kEdTypePopup,  kMaterialPopup, kLineTypePopup,   kFillPopup,
                                    kPenPopup,     kBoolBox,       kEdValueListPopup};

// The result points into the block of a handle, so callers fetch it again after calls that may
// move or change the record. Null when there is no current editor.
LibEditRec* Rec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

int32_t ParsSize(const LibEditRec* r) { return r->pars != nullptr ? tb::GetHandleSize(r->pars) : 0; }

// User rows lie below the separator: with sepRow 4 and lastRow 7 they are rows 5, 6 and 7. The
// test against kEdRowCount keeps the row usable as an index into rows.
bool IsUserRow(const LibEditRec* r, int16_t row) { return row > r->sepRow && row <= r->lastRow && row < kEdRowCount; }

// A negative parOffset marks a row without a record, and an offset at which no record of positive
// length starts gives null too. The pointer goes straight into the pars block, so it must not be
// used after records are added, removed or resized.
const char* RowRecord(const LibEditRec* r, int16_t row) {
  if (row < 0 || row >= kEdRowCount || r->pars == nullptr) return nullptr;
  const int32_t off = r->rows[row].parOffset;
  if (off < 0) return nullptr;
  return ParRecordLength(*r->pars, ParsSize(r), off) > 0 ? *r->pars + off : nullptr;
}

// The dialog keeps a control item's handle as a plain handle, hence the cast. When the layout
// lacks the item the result is null and box is left untouched, so callers test the result before
// they use the box.
tb::ControlHandle ItemControl(int16_t id, tb::Rect* box) {
  tb::WindowPtr w = CurEdWin();
  const int16_t item = EdItemToDItem(id);
  if (w == nullptr || item == 0) return nullptr;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (box != nullptr) *box = r;
  return reinterpret_cast<tb::ControlHandle>(h);
}

// Being hidden is purely a matter of place, with no flag kept: a top below 1900 counts as shown,
// and an item parked at 2000 does not.
bool IsShown(int16_t id) {
  tb::Rect box{};
  return ItemControl(id, &box) != nullptr && box.top < kHiddenTop - 100;
}

// Moves an item and its control to a vertical place; the list under its old place is drawn again.
void MoveRowItem(int16_t id, int16_t top) {
  tb::WindowPtr w = CurEdWin();
  const int16_t item = EdItemToDItem(id);
  if (w == nullptr || item == 0) return;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(w, item, &type, &h, &box);
  // An item already in place is left alone, which spares the list a needless redraw.
  if (h == nullptr || box.top == top) return;
  tb::Rect old = box;
  const int16_t height = static_cast<int16_t>(box.bottom - box.top);
  box.top = top;
  box.bottom = static_cast<int16_t>(top + height);
  // The dialog's item rectangle and the control's own position are separate, so both are moved;
  // otherwise IsShown and RowControlAt, which read the item rectangle, would disagree with what is
  // drawn.
  tb::SetDialogItem(w, item, type, h, &box);
  tb::MoveControl(reinterpret_cast<tb::ControlHandle>(h), box.left, box.top);
  // A control coming from its parking place uncovered nothing, so just an old place on the list is
  // invalidated. InvalRect works on the current port, which is why the port is switched and put
  // back.
  if (old.top < kHiddenTop - 100) {
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(w);
    tb::InvalRect(&old);
    tb::SetPort(saved);
  }
}

// The vertical place of a row's controls; -1 when the row is not visible.
int16_t RowTop(int16_t row) {
  LibEditRec* r = Rec();
  if (r == nullptr || r->parListH == nullptr) return -1;
  tb::ListHandle list = r->parListH;
  // The bottom of the visible range is exclusive. With row 3 at the top, cells 16 high and the
  // list's view starting at 40, row 5 gives (5 - 3) * 16 + 40 = 72.
  if (row < (*list)->visible.top || row >= (*list)->visible.bottom) return -1;
  return static_cast<int16_t>((row - (*list)->visible.top) * (*list)->cellSize.v + (*list)->rView.top);
}

// The attribute kind of an attribute pop-up (0 for the pens, which are numbers).
AttrKind AttrKindOf(int16_t id) {
  switch (id) {
    case kMaterialPopup: return 6;
    case kLineTypePopup: return 2;
    case kFillPopup: return 3;
    default: return 0;
  }
}

// The attribute index of each entry of an attribute pop-up, as its menu was last filled.
std::vector<int16_t>& EntryIndexes(int16_t id) {
  static std::vector<int16_t> lists[4];
  // Ids 148 to 151 map to lists 0 to 3; the clamp keeps another id from indexing outside the
  // array.
  return lists[std::clamp<int16_t>(static_cast<int16_t>(id - kMaterialPopup), 0, 3)];
}

// Fills an attribute pop-up's menu with the live attributes of its kind (pens: 1 to 255), by index.
void FillAttrPopup(int16_t id) {
  tb::ControlHandle c = ItemControl(id, nullptr);
  tb::MenuHandle m = c != nullptr ? tb::GetControlPopupMenuHandle(c) : nullptr;
  if (m == nullptr) return;
  // Deleting from the last item down keeps the numbers of the items still to be deleted unchanged.
  for (int16_t i = tb::CountMItems(m); i > 0; --i) tb::DeleteMenuItem(m, i);
  std::vector<int16_t>& indexes = EntryIndexes(id);
  indexes.clear();
  const AttrKind kind = AttrKindOf(id);
  if (kind == 0) {
    for (int16_t pen = 1; pen <= kPenCount; ++pen) {
      char text[8];
      std::snprintf(text, sizeof text, "%d", pen);
      unsigned char p[8];
      p[0] = static_cast<unsigned char>(std::strlen(text));
      std::memcpy(p + 1, text, p[0]);
      tb::AppendMenu(m, p);
      indexes.push_back(pen);
    }
  } else {
    int16_t count = 0;
    tb::Handle inds = nullptr;
    if (FillAttrMenu(kind, m, 2, nullptr, &count, &inds) == 0 && inds != nullptr) {
      // The handle holds two-byte indexes; the smaller of the reported count and what the block
      // can hold is read, so a short block is not overrun.
      const int32_t n = std::min<int32_t>(count, tb::GetHandleSize(inds) / 2);
      for (int32_t i = 0; i < n; ++i) {
        int16_t index = 0;
        std::memcpy(&index, *inds + i * 2, 2);
        indexes.push_back(index);
      }
    }
    if (inds != nullptr) tb::DisposeHandle(inds);
  }
  // Entries count from 1, so an empty menu gets the range 0 to 0 and its value can name no entry.
  tb::SetControlMinimum(c, indexes.empty() ? 0 : 1);
  tb::SetControlMaximum(c, static_cast<int16_t>(indexes.size()));
}

// The pop-up entry that shows an attribute index (0 when none does).
int16_t EntryOfIndex(int16_t id, double value) {
  // The reverse of what ApplyRowControl does: with indexes 1, 2, 5 the value 5.0 gives entry 3,
  // and choosing entry 3 stores 5. The value is rounded first because parameters are kept as
  // doubles.
  const std::vector<int16_t>& indexes = EntryIndexes(id);
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (indexes[i] == std::lround(value)) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

// A changed parameter can change the 3D result, so besides the editor's changed flag the 3D view
// is marked stale and an open 3D script window (kind 46) is marked for rebuild.
void MarkPartChanged() {
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  r->view3DStale = 1;
  tb::WindowPtr editor = CurEdWin();
  if (editor == nullptr) return;
  SetWinChanged(editor, true);
  if (tb::WindowPtr script3D = GetEdSubWin(editor, 46)) SetWinRebuild(script3D, 1);
}

// The selected row's value cell shows its new value: in the cell editor when the value column is
// open, else in the list.
void ShowRowValue(int16_t row) {
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  if (r->editTE != nullptr && r->editColumn == kEdValueCol) {
    char text[300] = "";
    GetParValueText(row, text, sizeof text, nullptr);
    r = Rec();
    tb::TESetText(text, static_cast<int32_t>(std::strlen(text)), r->editTE);
    // Selects the whole text, so that the next typing replaces the value.
    tb::TESetSelect(0, 32767, r->editTE);
    tb::Rect view = (*r->editTE)->viewRect;
    tb::EraseRect(&view);
    tb::TEUpdate(&view, r->editTE);
  } else {
    SetParCellText(row);
    DrawParRow(row);
  }
}


}  // namespace
}  // namespace ed_row_controls


int16_t ParTypeOfPopupItem(int16_t item) {
  using namespace ed_row_controls;
  // Items count from 1 and the table from 0: item 5 reads kItemTypes[4], type 13. A control value
  // of 0, meaning no choice, falls to type 2.
  return item >= 1 && item <= kItemCount ? kItemTypes[item - 1] : 2;
}

int16_t PopupItemOfParType(int16_t type) {
  using namespace ed_row_controls;
  // These types have no item of their own and show as item 1. The mapping is therefore not
  // reversible: type 5 gives item 1, which gives back type 2.
  if (type == 1 || type == 5 || type == 6 || type == 7) return 1;
  for (int16_t i = 0; i < kItemCount; ++i) {
    if (kItemTypes[i] == type) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

// A result of 0 does not end the matter for a user row: PlaceRowControls then tries the value-list
// pop-up. The part kind has no influence on the choice.
int16_t RowControlOfType(int16_t type, int16_t partKind) {
  using namespace ed_row_controls;
  (void)partKind;
  switch (type) {
    case 9: return kMaterialPopup;
    case 8: return kLineTypePopup;
    case 10: return kFillPopup;
    case 11: return kPenPopup;
    case 13: return kBoolBox;
    default: return 0;
  }
}

void HideRowControls() {
  using namespace ed_row_controls;
  MoveRowItem(kEdTypePopup, kHiddenTop);
  for (int16_t id : kRowControls) MoveRowItem(id, kHiddenTop);
}

void PlaceRowControls(int16_t row, bool keepControls) {
  using namespace ed_row_controls;
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  if (row < 0 || row == r->sepRow || row > r->lastRow) {
    HideRowControls();
    return;
  }
  const int16_t top = RowTop(row);
  if (top < 0) return;
  const bool user = IsUserRow(r, row);
  const char* rec = RowRecord(r, row);
  // A row without a record is treated as type 2 with value 0, the same type ApplyRowControl
  // creates for it.
  const int16_t type = rec != nullptr ? ParRecordType(rec) : 2;
  const double value = rec != nullptr ? ParRecordValue(rec) : 0.0;
  if (!keepControls) {
    MoveRowItem(kEdTypePopup, user ? top : kHiddenTop);
    if (user) {
      if (tb::ControlHandle c = ItemControl(kEdTypePopup, nullptr)) tb::SetControlValue(c, PopupItemOfParType(type));
    }
    // The previous row's control may belong to another type, so the whole group is put away before
    // this row's own control is placed.
    for (int16_t id : kRowControls) MoveRowItem(id, kHiddenTop);
  }
  const int16_t own = RowControlOfType(type, r->partKind);
  if (own == 0) {
    // A user row of an object whose value-list script lists values for it gets the value-list
    // pop-up, showing the entry of the current value. While a value is typed (the row selected
    // again keeping its controls) the pop-up is filled again with the parameters as they are now,
    // and follows the typed value, or goes when the list no longer names anything for the row.
    if (!user || EdItemToDItem(kEdValueListPopup) == 0 || rec == nullptr) return;
    // Must be noted before the refill, because a pop-up that was on the list has to be taken away
    // if its menu comes out empty.
    const bool wasShown = IsShown(kEdValueListPopup);
    // The fill works from the record's selRow and takes no row, so the selection must already be
    // on this row when the controls are placed.
    FillValueListPopup();
    tb::ControlHandle c = ItemControl(kEdValueListPopup, nullptr);
    tb::MenuHandle m = c != nullptr ? tb::GetControlPopupMenuHandle(c) : nullptr;
    if (m == nullptr || tb::CountMItems(m) == 0) {
      if (keepControls && wasShown) MoveRowItem(kEdValueListPopup, kHiddenTop);
      return;
    }
    char current[300] = "";
    GetParValueText(row, current, sizeof current, nullptr);
    int16_t shown = 0;
    for (int16_t i = 1; i <= tb::CountMItems(m) && shown == 0; ++i) {
      char text[256] = "";
      tb::getmenuitemtext(m, i, text);
      // Strings must match exactly, while numbers are compared by value, so the entry 0.30 matches
      // a parameter of 0.3. With no match the control value becomes 0 and no entry is shown as
      // current.
      const bool same = type == kParString ? std::strcmp(text, current) == 0
                                           : std::fabs(std::strtod(text, nullptr) - value) < 0.00001;
      if (same) shown = i;
    }
    MoveRowItem(kEdValueListPopup, top);
    tb::SetControlValue(c, shown);
    DrawRowControls();
    return;
  }
  // The fill comes first because it sets the control's range and the index list that EntryOfIndex
  // searches below.
  if (own != kBoolBox) FillAttrPopup(own);
  MoveRowItem(own, top);
  if (tb::ControlHandle c = ItemControl(own, nullptr)) {
    tb::SetControlValue(c, own == kBoolBox ? (value != 0 ? 1 : 0) : EntryOfIndex(own, value));
  }
  DrawRowControls();
}

void DrawRowControls() {
  using namespace ed_row_controls;
  tb::WindowPtr w = CurEdWin();
  if (w == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  for (int16_t id : kAllControls) {
    tb::Rect box{};
    tb::ControlHandle c = ItemControl(id, &box);
    if (c == nullptr || !IsShown(id)) continue;
    // The row's cell text lies under the control, so its box is erased before the control is drawn
    // over it.
    tb::EraseRect(&box);
    tb::Draw1Control(c);
  }
  tb::SetPort(saved);
}

int16_t RowControlAt(tb::Point local) {
  using namespace ed_row_controls;
  for (int16_t id : kAllControls) {
    tb::Rect box{};
    if (ItemControl(id, &box) != nullptr && IsShown(id) && tb::PtInRect(local, &box)) return id;
  }
  return 0;
}

void ClickRowControl(int16_t id, tb::Point local) {
  using namespace ed_row_controls;
  // Other parameters may have changed since the row was selected, and the script's lists can
  // depend on them, so the menu is rebuilt before it opens.
  if (id == kEdValueListPopup) FillValueListPopup();
  tb::ControlHandle c = ItemControl(id, nullptr);
  const int16_t part = c != nullptr ? tb::TrackControl(c, local, nullptr) : 0;
  // Part 0 means the button was released without a choice; the parameter then keeps its value.
  if (c == nullptr || part == 0) return;
  if (id == kEdTypePopup) ChangeParType();
  else ApplyRowControl(id);
}

// The type is changed by replacing the record: name and description are copied out, the old record
// is removed, a new one is made in the same row and the copies are put back. Fixed rows are
// refused.
void ChangeParType() {
  using namespace ed_row_controls;
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  const int16_t row = r->selRow;
  if (!IsUserRow(r, row)) return;
  tb::ControlHandle popup = ItemControl(kEdTypePopup, nullptr);
  const int16_t type = ParTypeOfPopupItem(popup != nullptr ? tb::GetControlValue(popup) : 0);
  r = Rec();
  const char* rec = RowRecord(r, row);
  // Choosing the type the record already has stops here, so its value is not reset to 0.
  if (rec != nullptr && ParRecordType(rec) == type) return;
  // A real copy is needed, since rec points into the block from which the record is about to be
  // removed.
  const std::string name = rec != nullptr ? ParRecordName(rec) : "";
  char descr[32];
  std::snprintf(descr, sizeof descr, "%.31s", r->rows[row].descr);
  HideRowControls();
  EndParRowEdit();
  RemoveParRecord(row);
  if (!NewParRecord(row, type, 0.0)) {
    tb::SysBeep(1);
    return;
  }
  RenamePar(row, name.c_str());
  r = Rec();
  std::snprintf(r->rows[row].descr, sizeof r->rows[row].descr, "%s", descr);
  SetParCellText(row);
  DrawParRow(row);
  DrawParEditFrame();
  MarkPartChanged();
  SelectParRow(row, false);
}

void ApplyRowControl(int16_t id) {
  using namespace ed_row_controls;
  LibEditRec* r = Rec();
  if (r == nullptr || r->selRow < 0) return;
  const int16_t row = r->selRow;
  // A row still without a record gets one of type 2 first, so that there is something to store
  // into. The offset is read after this, because it is negative until the record exists.
  if (r->rows[row].parOffset < 0 && !NewParRecord(row, 2, 0.0)) {
    tb::SysBeep(1);
    return;
  }
  tb::ControlHandle c = ItemControl(id, nullptr);
  if (c == nullptr) return;
  r = Rec();
  const int32_t offset = r->rows[row].parOffset;
  const char* rec = RowRecord(r, row);
  if (rec == nullptr) return;
  const int16_t type = ParRecordType(rec);
  if (id == kBoolBox) {
    // TrackControl reports a click in a check box but does not turn it over, so the value is
    // flipped here and then read back for the record.
    tb::SetControlValue(c, tb::GetControlValue(c) != 0 ? 0 : 1);
    int32_t size = ParsSize(r);
    SetParRecord(r->pars, &size, offset, tb::GetControlValue(c), nullptr, true);
  } else if (id == kEdValueListPopup) {
    const int16_t item = tb::GetControlValue(c);
    tb::MenuHandle m = tb::GetControlPopupMenuHandle(c);
    if (m == nullptr || item < 1 || item > tb::CountMItems(m)) return;
    char text[256] = "";
    tb::getmenuitemtext(m, item, text);
    r = Rec();
    if (type == kParString) {
      SetParStrValue(offset, text);
    } else {
      // A number parameter takes the listed number, not the entry's place in the list.
      int32_t size = ParsSize(r);
      SetParRecord(r->pars, &size, offset, std::strtod(text, nullptr), nullptr, true);
    }
  } else {
    const int16_t entry = tb::GetControlValue(c);
    const std::vector<int16_t>& indexes = EntryIndexes(id);
    if (entry < 1 || entry > static_cast<int16_t>(indexes.size())) return;
    // The parameter keeps the attribute's index, which is what the scripts use; the entry's place in
    // the menu differs from it wherever an attribute was deleted.
    int32_t size = ParsSize(r);
    SetParRecord(r->pars, &size, offset, indexes[static_cast<size_t>(entry - 1)], nullptr, true);
  }
  // The order matters: redrawing the row's cells can paint over the controls, so they are drawn
  // last.
  ShowRowValue(row);
  MarkPartChanged();
  DrawRowControls();
}

// Empties the menu, runs the part's value-list script on the current parameters, then asks for the
// list under the selected parameter's name and turns its texts into menu items. An early return
// after the clearing leaves the pop-up empty, which PlaceRowControls takes as having nothing to
// offer.
void FillValueListPopup() {
  using namespace ed_row_controls;
  tb::ControlHandle c = ItemControl(kEdValueListPopup, nullptr);
  tb::MenuHandle m = c != nullptr ? tb::GetControlPopupMenuHandle(c) : nullptr;
  LibEditRec* r = Rec();
  if (m == nullptr || r == nullptr || r->selRow < 0) return;
  for (int16_t i = tb::CountMItems(m); i > 0; --i) tb::DeleteMenuItem(m, i);
  tb::SetControlMaximum(c, 0);
  const char* rec = RowRecord(r, r->selRow);
  // Lists are looked up by parameter name, so a row without a record or a name cannot have one.
  if (rec == nullptr || ParRecordName(rec)[0] == '\0') return;
  const std::string name = ParRecordName(rec);
  // The value-list script's lists for the parameter; a part without one, or whose script lists
  // nothing for it, offers the master scripts' list of that exact name.
  tb::Handle text = CopyEdScriptText(51);
  tb::Handle entry = nullptr, texts = nullptr;
  int32_t count = 0;
  if (text != nullptr && tb::GetHandleSize(text) > 0) {
    tb::Handle pars = nullptr;
    int16_t attr1 = 1, attr2 = 1;
    if (!SetEditorRunGlobals(&pars, &attr1, &attr2, -1, false) ||
        (!IsQZLEngineStarted() && StartQZLEngine(HostGetStrfText) != 0)) {
      tb::DisposeHandle(text);
      if (pars != nullptr) tb::DisposeHandle(pars);
      return;
    }
    // The record is fetched again after setting up the globals and starting the engine, since its
    // block may have moved.
    r = Rec();
    SetQZLInstructionBudget(kValueListBudget);
    const int16_t ran = RunQZLUI(nullptr, text, FileKindToTypeCode(r->partFileKind), EditorRunGlobals(), pars,
                                 tb::GetHandleSize(pars), false, 0, false, nullptr);
    SetQZLInstructionBudget(0);
    tb::DisposeHandle(pars);
    if (ran != 0) {
      tb::DisposeHandle(text);
      return;
    }
    count = GetValueList(name.c_str(), &entry, &texts);
    if (count < 0) {
      tb::DisposeHandle(text);
      return;
    }
  }
  if (text != nullptr) tb::DisposeHandle(text);
  if (count == 0) {
    if (entry != nullptr) tb::DisposeHandle(entry);
    if (texts != nullptr) tb::DisposeHandle(texts);
    // Cleared after disposal so that the common clean-up at the end does not dispose the same
    // handles twice if the master list sets nothing.
    entry = texts = nullptr;
    count = GetMasterValueList(name.c_str(), &entry, &texts);
  }
  if (count > 0 && texts != nullptr) {
    // The texts one after another, each ending in a zero inside the block; an entry is read up to
    // its first blank.
    const int32_t size = tb::GetHandleSize(texts);
    int32_t at = 0;
    for (int32_t i = 0; i < count && at < size && tb::CountMItems(m) < 32000; ++i) {
      const char* start = *texts + at;
      const void* zero = std::memchr(start, 0, static_cast<size_t>(size - at));
      // A text without its closing zero inside the block ends the reading, so damaged data cannot
      // lead past the end.
      if (zero == nullptr) break;
      const size_t n = static_cast<size_t>(static_cast<const char*>(zero) - start);
      at += static_cast<int32_t>(n) + 1;
      char word[256] = "";
      // At most 255 characters are kept, the most a Pascal string's length byte can count. The
      // text "900 mm" advances at by 7 and leaves the word "900".
      std::snprintf(word, sizeof word, "%.*s", static_cast<int>(std::min<size_t>(n, 255)), start);
      if (char* blank = std::strchr(word, ' ')) *blank = '\0';
      // AppendMenu gives characters such as ( / ; < a special meaning, so a blank item is appended
      // and the real text set afterwards, which takes it literally.
      tb::AppendMenu(m, reinterpret_cast<const unsigned char*>("\001 "));
      unsigned char p[256];
      p[0] = static_cast<unsigned char>(std::strlen(word));
      std::memcpy(p + 1, word, p[0]);
      tb::SetMenuItemText(m, tb::CountMItems(m), p);
    }
  }
  if (entry != nullptr) tb::DisposeHandle(entry);
  if (texts != nullptr) tb::DisposeHandle(texts);
  tb::SetControlMinimum(c, tb::CountMItems(m) > 0 ? 1 : 0);
  tb::SetControlMaximum(c, tb::CountMItems(m));
}

// Builds the new order in a separate block and copies it back over the old one. For records at 0,
// 40 and 64 with lengths 40, 24 and 32, rows naming 0, 64, 40 end with offsets 0, 40 and 72. Rows
// with a negative offset have no record and keep it.
bool ReorderParsByRows() {
  using namespace ed_row_controls;
  LibEditRec* r = Rec();
  if (r == nullptr || r->pars == nullptr) return false;
  const int32_t size = ParsSize(r);
  // The records as they lie one after the other; each row must name the start of one of them, and
  // every record must have exactly one row, else nothing is moved (a record named twice would be
  // written twice and another lost).
  std::vector<int32_t> starts;
  for (int32_t off = 0; off < size;) {
    const int32_t len = ParRecordLength(*r->pars, size, off);
    // A length that is not positive means the block cannot be walked; stopping also keeps the loop
    // from standing still.
    if (len <= 0) return false;
    starts.push_back(off);
    off += len;
  }
  std::vector<bool> taken(starts.size(), false);
  std::vector<char> block;
  block.reserve(static_cast<size_t>(size));
  int32_t offsets[kEdRowCount];
  for (int16_t row = 0; row < kEdRowCount; ++row) {
    offsets[row] = r->rows[row].parOffset;
    if (offsets[row] < 0) continue;
    // The binary search works because starts was collected in rising order. An offset that falls
    // inside a record is found unequal and refused.
    const auto at = std::lower_bound(starts.begin(), starts.end(), offsets[row]);
    if (at == starts.end() || *at != offsets[row]) return false;
    const size_t index = static_cast<size_t>(at - starts.begin());
    if (taken[index]) return false;
    taken[index] = true;
    const int32_t len = ParRecordLength(*r->pars, size, offsets[row]);
    offsets[row] = static_cast<int32_t>(block.size());
    block.insert(block.end(), *r->pars + r->rows[row].parOffset, *r->pars + r->rows[row].parOffset + len);
  }
  // As no record was taken twice, a total equal to the old size proves that none was left out.
  // Nothing in the editor has been written up to here, so each earlier return leaves rows and
  // records as they were.
  if (static_cast<int32_t>(block.size()) != size) return false;
  std::memcpy(*r->pars, block.data(), block.size());
  for (int16_t row = 0; row < kEdRowCount; ++row) r->rows[row].parOffset = offsets[row];
  return true;
}

// During the drag just the row entries move, each taking its parOffset along; the records stay
// where they are until the button is up. The starting rows are kept in before, so that a refused
// reorder can be undone.
void DragParRow(int16_t row, tb::Point local) {
  using namespace ed_row_controls;
  (void)local;
  LibEditRec* r = Rec();
  tb::WindowPtr w = CurEdWin();
  if (r == nullptr || w == nullptr || r->parListH == nullptr || !IsUserRow(r, row) || !tb::StillDown()) return;
  tb::SetPort(w);
  ParRow before[kEdRowCount];
  std::memcpy(before, r->rows, sizeof before);
  r->rows[row].dragMark = 1;
  SetParCellText(row);
  DrawParRow(row);
  int16_t at = row;
  bool moved = false;
  while (tb::StillDown()) {
    tb::Point p{};
    tb::GetMouse(&p);
    r = Rec();
    tb::ListHandle list = r->parListH;
    const tb::Rect view = (*list)->rView;
    int16_t target = -1;
    // Outside the view the list scrolls by one row per pass and the target is the row at that
    // edge, read after the scroll.
    if (p.v < view.top) {
      tb::LScroll(0, -1, list);
      target = (*list)->visible.top;
    } else if (p.v >= view.bottom) {
      tb::LScroll(0, 1, list);
      target = static_cast<int16_t>((*list)->visible.bottom - 1);
    } else {
      // With row 3 at the top, the view starting at 40 and cells 16 high, a mouse at 75 gives 3 +
      // 35 / 16 = row 5. The lower limit of 1 avoids dividing by zero.
      target = static_cast<int16_t>((*list)->visible.top + (p.v - view.top) / std::max<int16_t>(1, (*list)->cellSize.v));
    }
    r = Rec();
    // Over the separator, a fixed row or below the last row the dragged row stays at its last
    // valid place.
    if (!IsUserRow(r, target) || target == at) continue;
    const ParRow dragged = r->rows[at];
    if (target > at) {
      // The rows between close the gap by one: dragging 5 to 8 moves 6, 7 and 8 to 5, 6 and 7, and
      // the dragged row is then put into 8.
      for (int16_t i = at; i < target; ++i) r->rows[i] = r->rows[i + 1];
    } else {
      for (int16_t i = at; i > target; --i) r->rows[i] = r->rows[i - 1];
    }
    r->rows[target] = dragged;
    const int16_t from = std::min(at, target), to = std::max(at, target);
    // Rows outside this span did not change and need no redraw.
    for (int16_t i = from; i <= to; ++i) {
      SetParCellText(i);
      DrawParRow(i);
    }
    at = target;
    moved = true;
  }
  r = Rec();
  r->rows[at].dragMark = 0;
  if (moved && ReorderParsByRows()) {
    SetWinChanged(w, true);
  } else if (moved) {
    // Records the rows do not account for: the rows go back to where they were.
    std::memcpy(r->rows, before, sizeof before);
    r->rows[row].dragMark = 0;
    for (int16_t i = static_cast<int16_t>(r->sepRow + 1); i <= r->lastRow && i < kEdRowCount; ++i) {
      SetParCellText(i);
      DrawParRow(i);
    }
    tb::SysBeep(1);
    return;
  }
  // Reached after a successful move and also when nothing moved; the row was drawn with its drag
  // mark and must be shown again without it.
  SetParCellText(at);
  DrawParRow(at);
}
