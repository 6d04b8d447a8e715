/*
 * Runs a modal editor over layers and layer combinations. Commands change the live store directly,
 * after both blocks have been saved, and then refill the lists, carrying the selection over by
 * layer index because row numbers change. Two vectors translate rows to indexes and must match the
 * list controls. Elements on deleted layers are left alone until OK is confirmed; Cancel gives
 * both blocks back. A text table of the combinations is also built here, for a print procedure
 * registered from outside.
 */
#include "attributes/dialogs/layers_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_list_draw.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/layer_states.h"
#include "base/tools_typesets.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "edit/delete_elems.h"
#include "plandraw/plan_redraw.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "settings/default_settings.h"
#include "shell/editor_hooks.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kLayersDlg = 1991;
constexpr int16_t kDeleteAlert = 1900;
constexpr int16_t kTableTexts = 856;
constexpr int16_t kMaxLayers = 8191;
constexpr int16_t kMaxCombs = 255;
// An upper limit for the table text in bytes; LayerCombTableText stops at the first combination
// that would pass it.
constexpr size_t kMaxTableText = 31999;
enum : int16_t {
  kLayersOK = 1, kCancel = 2, kNew = 3, kRename = 4, kDelete = 5, kShow = 6, kHide = 7, kLayerList = 8,
  kByName = 10, kByExt = 11, kOnlyExt = 12, kExtText = 13, kLayerBlank = 15, kCombList = 17, kCombName = 18,
  kStoreComb = 20, kDeleteComb = 21, kRedefineComb = 22, kCombBlank = 23, kLock = 24, kUnlock = 25,
  kSelectAll = 26, kPrint = 27,
};

// Reset as a whole at the start and end of a run. The order is 1, 3 or 4, and 4 is the one that
// uses the search text. layersChanged says that the layers no longer match the selected
// combination, while redraw says that windows need drawing again, even after Cancel.
struct LayersDlgState {
  tb::DialogPtr dialog = nullptr;
  tb::ListHandle layers = nullptr;
  tb::ListHandle combs = nullptr;
  std::vector<int16_t> rows;       // layer index of each row
  std::vector<int16_t> combRows;   // combination index of each row
  std::vector<int16_t> atStart;    // layers present when the dialog opened
  std::vector<int16_t> deleted;    // of those, the ones deleted
  std::vector<bool> selBefore;     // rows selected after the previous event
  int16_t order = 1;
  int16_t protect = 0;
  bool layersChanged = false;
  bool redraw = false;
};
LayersDlgState gDlg;
// Kept outside the dialog state, so the text survives from one run of the dialog to the next.
std::string gSearchText;

// Level 0 protects nothing, level 1 the layers with the share restriction flag, and a higher level
// protects them all.
bool IsLayerProtected(uint16_t flags) {
  if (gDlg.protect == 0) return false;
  if (gDlg.protect == 1) return (flags & kLayerShareRestricted) != 0;
  return true;
}

bool RestrictedMember() {
  const CoreHooks& hooks = GetCoreHooks();
  return hooks.shareMode() == kShareModeMember && hooks.memberOverride() == 0;
}

// With false as its first argument LGetSelect tests just the given cell and does not search
// onwards.
bool RowSelected(int16_t row) {
  tb::Cell c{row, 0};
  return tb::LGetSelect(false, &c, gDlg.layers) != 0;
}

std::vector<int16_t> SelectedRows() {
  std::vector<int16_t> out;
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg.rows.size()); ++r) {
    if (RowSelected(r)) out.push_back(r);
  }
  return out;
}

// A row of -1 clears the whole selection and leaves the scroll position alone.
void SelectOnly(tb::ListHandle list, int16_t row, int16_t rows) {
  for (int16_t r = 0; r < rows; ++r) tb::LSetSelect(r == row, tb::Cell{r, 0}, list);
  if (row >= 0) tb::LAutoScroll(list);
}

// The layer list filled again in the order in use; the layers selected before stay selected.
void RefillLayers(const std::vector<int16_t>& keepSelected) {
  // The search text matters only in order 4; the other orders pass an empty one.
  const char* text = gDlg.order == 4 ? gSearchText.c_str() : "";
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrList(kAttrLayer, gDlg.layers, gDlg.order, text, false, 0, &count, &inds);
  gDlg.rows.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
  if (inds != nullptr && count > 0) std::memcpy(gDlg.rows.data(), *inds, gDlg.rows.size() * sizeof(int16_t));
  if (inds != nullptr) tb::DisposeHandle(inds);
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg.rows.size()); ++r) {
    // Matching is by layer index, so a selected layer is found again at its new row; one that has
    // no row any more simply drops out of the selection.
    const bool sel = std::find(keepSelected.begin(), keepSelected.end(), gDlg.rows[r]) != keepSelected.end();
    tb::LSetSelect(sel, tb::Cell{r, 0}, gDlg.layers);
  }
  InvalDItem(kLayerList);
}

// The selection lives in the list control, so it must be read before RefillLayers rebuilds the
// rows.
std::vector<int16_t> SelectedLayers() {
  std::vector<int16_t> out;
  for (int16_t r : SelectedRows()) out.push_back(gDlg.rows[static_cast<size_t>(r)]);
  return out;
}

// Selects the given combination if it has a row; 0 is used for none and leaves the list without a
// selection.
void RefillCombs(int16_t selectComb) {
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrList(kAttrLayerComb, gDlg.combs, 1, "", false, 0, &count, &inds);
  gDlg.combRows.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
  if (inds != nullptr && count > 0) std::memcpy(gDlg.combRows.data(), *inds, gDlg.combRows.size() * sizeof(int16_t));
  if (inds != nullptr) tb::DisposeHandle(inds);
  int16_t row = -1;
  for (int16_t r = 0; r < count; ++r) {
    if (gDlg.combRows[static_cast<size_t>(r)] == selectComb) row = r;
  }
  SelectOnly(gDlg.combs, row, count);
  InvalDItem(kCombList);
}

// Returns the index of the selected combination, or 0 when there is no selection or the row lies
// outside combRows.
int16_t SelectedComb() {
  tb::Cell c{0, 0};
  if (gDlg.combs == nullptr || !tb::LGetSelect(true, &c, gDlg.combs)) return 0;
  if (c.v < 0 || c.v >= static_cast<int16_t>(gDlg.combRows.size())) return 0;
  return gDlg.combRows[static_cast<size_t>(c.v)];
}

// Sets or clears a flag bit of a live layer in place, with its checksum.
void SetLayerBit(int16_t layer, uint16_t bit, bool on) {
  char* rec = GetAttrRec(kAttrLayer, layer);
  if (rec == nullptr) return;
  AttrRecHeader head;
  std::memcpy(&head, rec, sizeof head);
  const uint16_t flags = on ? static_cast<uint16_t>(head.flags | bit) : static_cast<uint16_t>(head.flags & ~bit);
  // Setting a bit to the value it already has leaves layersChanged alone, so the selected
  // combination still counts as matching.
  if (flags == head.flags) return;
  SetLayerRecFlags(rec, static_cast<int16_t>(flags));
  gDlg.layersChanged = true;
  gDlg.redraw = true;
}

// A layer that does not exist reads as having no flags set.
uint16_t LayerFlags(int16_t layer) {
  const char* rec = GetAttrRec(kAttrLayer, layer);
  if (rec == nullptr) return 0;
  AttrRecHeader head;
  std::memcpy(&head, rec, sizeof head);
  return head.flags;
}

// The bit on every selected layer but layer 1 (and, for the lock, but the protected ones).
void SetSelectedBit(uint16_t bit, bool on) {
  // The selection is taken as indexes first, because the refill at the end needs it to select the
  // same layers again.
  const std::vector<int16_t> sel = SelectedLayers();
  for (int16_t layer : sel) {
    if (layer == 1) continue;
    if (bit == kLayerLocked && IsLayerProtected(LayerFlags(layer))) continue;
    SetLayerBit(layer, bit, on);
  }
  RefillLayers(sel);
}

// A combination record as it is stored, read bounded: its entries, or false when its stored length
// does not match its entry count.
bool ReadComb(int16_t comb, LayerCombRec* head, std::vector<LayerCombEntry>* entries) {
  const char* rec = GetAttrRec(kAttrLayerComb, comb);
  if (rec == nullptr) return false;
  std::memcpy(head, rec, sizeof *head);
  // An entry takes 8 bytes, so 3 entries require a length of the fixed part plus 24. A negative
  // count is refused before it can be used as a size.
  if (head->lNumb < 0 || head->head.length != static_cast<int32_t>(sizeof(LayerCombRec)) + 8 * head->lNumb) {
    return false;
  }
  entries->resize(static_cast<size_t>(head->lNumb));
  if (head->lNumb > 0) std::memcpy(entries->data(), rec + sizeof(LayerCombRec), entries->size() * sizeof(LayerCombEntry));
  return true;
}

// Length and count are computed from entries, so whatever head says about them is ignored; the
// index in head tells ModifyAttr which record to replace. The temporary block is freed whether or
// not the store accepts it.
int16_t WriteComb(const LayerCombRec& head, const std::vector<LayerCombEntry>& entries, bool add) {
  const int32_t length = static_cast<int32_t>(sizeof head + entries.size() * sizeof(LayerCombEntry));
  tb::Ptr rec = tb::NewPtrClear(length);
  if (rec == nullptr) return tb::memFullErr;
  LayerCombRec h = head;
  h.head.length = length;
  h.lNumb = static_cast<int16_t>(entries.size());
  std::memcpy(rec, &h, sizeof h);
  if (!entries.empty()) std::memcpy(rec + sizeof h, entries.data(), entries.size() * sizeof(LayerCombEntry));
  const int16_t err = add ? AddAttr(kAttrLayerComb, rec) : ModifyAttr(kAttrLayerComb, rec);
  tb::DisposePtr(rec);
  return err;
}

std::vector<int16_t> AllCombs() {
  std::vector<int16_t> out;
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayerComb, &max) != 0) return out;
  // Indexes can have gaps, which are skipped. The test i > 0 ends the loop if max is 32767 and the
  // counter wraps to a negative number.
  for (int16_t i = 1; i <= max && i > 0; ++i) {
    if (GetAttrRec(kAttrLayerComb, i) != nullptr) out.push_back(i);
  }
  return out;
}

// Appends the new layer to each readable combination, visible in the selected one and hidden in
// the others. With -1 for the selected one it is hidden everywhere.
void AddLayerToCombs(int16_t layer, int16_t selectedComb) {
  for (int16_t comb : AllCombs()) {
    LayerCombRec head{};
    std::vector<LayerCombEntry> entries;
    if (!ReadComb(comb, &head, &entries)) continue;
    entries.push_back(LayerCombEntry{layer, static_cast<int16_t>(comb == selectedComb ? 0 : kLayerHidden), 0});
    WriteComb(head, entries, false);
  }
}

void DropLayersFromCombs(const std::vector<int16_t>& gone) {
  for (int16_t comb : AllCombs()) {
    LayerCombRec head{};
    std::vector<LayerCombEntry> entries;
    if (!ReadComb(comb, &head, &entries)) continue;
    std::vector<LayerCombEntry> kept;
    for (const LayerCombEntry& e : entries) {
      if (std::find(gone.begin(), gone.end(), e.lInd) == gone.end()) kept.push_back(LayerCombEntry{e.lInd, e.lFlags, 0});
    }
    // Only a combination that really lost an entry is written again; the entries that are kept
    // stay in their order.
    if (kept.size() != entries.size()) WriteComb(head, kept, false);
  }
}

// A combination of the rows of the layer list, in list order, with each layer's whole flags word.
void BuildLayerComb(const char* name, int16_t index, LayerCombRec* head, std::vector<LayerCombEntry>* entries) {
  *head = LayerCombRec{};
  std::memcpy(head->head.name, name, strnlen(name, sizeof head->head.name - 1));
  head->head.index = index;
  entries->clear();
  // A layer without a row would be left out of the combination. UpdLayerCombButtons therefore
  // grays store and redefine in order 4, where the rows depend on the search text.
  for (int16_t layer : gDlg.rows) {
    entries->push_back(LayerCombEntry{layer, static_cast<int16_t>(LayerFlags(layer)), 0});
  }
}

bool NameUnusable(const char* name) { return name[0] == '\0' || name[0] == '-'; }

// Layer 1 never counts as a target here. Show and hide need one other selected layer, delete needs
// each of the others to be editable, and rename needs exactly one selected layer that is editable
// and not layer 1.
void UpdLayerButtons() {
  const std::vector<int16_t> sel = SelectedLayers();
  bool hasOne = false, allEditable = true;
  int16_t others = 0;
  const bool viewOnly = AttrViewOnlyCopy();
  for (int16_t layer : sel) {
    if (layer == 1) {
      hasOne = true;
      continue;
    }
    ++others;
    if (GetAttrEditRight(GetAttrRec(kAttrLayer, layer)) != 0 || viewOnly) allEditable = false;
  }
  if (others == 0) {
    for (int16_t item : {kRename, kDelete, kShow, kHide}) GrayDItem(item, true);
  } else {
    GrayDItem(kShow, false);
    GrayDItem(kHide, false);
    GrayDItem(kDelete, !allEditable);
    GrayDItem(kRename, !(sel.size() == 1 && !hasOne && allEditable));
  }
  GrayDItem(kNew, viewOnly);
}

void UpdLayerCombButtons() {
  if (gDlg.order == 4) {
    for (int16_t item : {kStoreComb, kDeleteComb, kRedefineComb}) GrayDItem(item, true);
    return;
  }
  const bool viewOnly = AttrViewOnlyCopy();
  GrayDItem(kStoreComb, viewOnly);
  const int16_t comb = SelectedComb();
  const char* rec = comb != 0 ? GetAttrRec(kAttrLayerComb, comb) : nullptr;
  // Deleting and redefining need a selected combination that still exists and may be edited;
  // storing a new one depends only on the view-only state.
  const bool usable = rec != nullptr && GetAttrEditRight(rec) == 0 && !viewOnly;
  GrayDItem(kDeleteComb, !usable);
  GrayDItem(kRedefineComb, !usable);
}

// Must run after the event has been handled, so that ClickLayerList can tell on the next click
// whether the row was already selected.
void RememberLayerSel() {
  gDlg.selBefore.assign(gDlg.rows.size(), false);
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg.rows.size()); ++r) gDlg.selBefore[static_cast<size_t>(r)] = RowSelected(r);
}

void NewLayer() {
  int16_t count = 0;
  GetAttrCount(kAttrLayer, &count);
  if (count >= kMaxLayers) return;
  char name[kChoiceNameSize] = {};
  if (!DoChoiceDlg(1, kAttrLayer, name)) return;
  int16_t existing = 0;
  if (FindAttrByName(kAttrLayer, name, &existing) == 0) {
    Beep(1);
    return;
  }
  int16_t ind = 0;
  if (AddAttrWith(kAttrLayer, name, RestrictedMember() ? kAttrClientFlag : 0, nullptr, 0, &ind) != 0) {
    Beep(1);
    return;
  }
  RefillLayers({ind});
  // The refill has already selected the new layer; this loop adds the scrolling that brings its
  // row into view.
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg.rows.size()); ++r) {
    if (gDlg.rows[static_cast<size_t>(r)] == ind) SelectOnly(gDlg.layers, r, static_cast<int16_t>(gDlg.rows.size()));
  }
  gDlg.layersChanged = true;
  const int16_t comb = SelectedComb();
  // The new layer joins the stored combinations too, so that applying one later also sets its
  // visibility.
  AddLayerToCombs(ind, comb != 0 ? comb : -1);
}

void RenameLayer() {
  const std::vector<int16_t> sel = SelectedLayers();
  if (sel.size() != 1 || sel[0] == 1) return;
  char name[kChoiceNameSize] = {};
  GetAttrName(kAttrLayer, sel[0], name);
  if (!DoChoiceDlg(2, kAttrLayer, name)) return;
  int16_t other = 0;
  const int16_t err = FindAttrByName(kAttrLayer, name, &other);
  // The layer's own name is accepted, since the lookup then returns the layer itself. When layer 3
  // is given the name of layer 5, other is 5 and the rename is refused; so is a lookup error that
  // does not mean an unused name.
  if ((err == 0 && other != sel[0]) || (err != 0 && err != kAttrNoName)) {
    Beep(1);
    return;
  }
  tb::Ptr copy = nullptr;
  if (GetAttr(kAttrLayer, sel[0], &copy) != 0 || copy == nullptr) return;
  // The field is cleared before at most 31 characters are copied, so no rest of a longer old name
  // remains and the terminator is kept.
  std::memset(copy + offsetof(AttrRecHeader, name), 0, 32);
  std::memcpy(copy + offsetof(AttrRecHeader, name), name, strnlen(name, 31));
  if (ModifyAttr(kAttrLayer, copy) != 0) Beep(1);
  tb::DisposePtr(copy);
  RefillLayers(sel);
}

void DeleteLayers() {
  for (int16_t layer : SelectedLayers()) {
    if (layer == 1) continue;
    if (DeleteAttr(kAttrLayer, layer) != 0) continue;
    // Only layers present when the dialog opened are recorded; deleting one created in this run
    // does not make OK ask about elements.
    const bool before = std::find(gDlg.atStart.begin(), gDlg.atStart.end(), layer) != gDlg.atStart.end();
    if (before && std::find(gDlg.deleted.begin(), gDlg.deleted.end(), layer) == gDlg.deleted.end()) {
      gDlg.deleted.push_back(layer);
    }
  }
  DropLayersFromCombs(gDlg.deleted);
  RefillLayers({});
}

// A click in the layer list: on a row selected before and still selected, the left 17 pixels
// toggle the lock and the middle toggles visibility, of every selected layer.
void ClickLayerList() {
  tb::Cell c = tb::LLastClick(gDlg.layers);
  const int16_t row = c.v;
  if (row < 0 || row >= static_cast<int16_t>(gDlg.rows.size())) return;
  // The click that selects a row must not toggle anything as well, so the row has to have been
  // selected after the previous event and still be selected now.
  if (static_cast<size_t>(row) >= gDlg.selBefore.size() || !gDlg.selBefore[static_cast<size_t>(row)] || !RowSelected(row)) {
    return;
  }
  tb::Point mouse{};
  tb::GetMouse(&mouse);
  const tb::Rect r = DItemRectOf(gDlg.dialog, kLayerList);
  // The clicked row decides for the whole selection: if it is hidden, the selected layers are all
  // shown, whatever state each one had.
  const uint16_t flags = LayerFlags(gDlg.rows[static_cast<size_t>(row)]);
  // The right margin is as wide as the lock column on the left, and a click there does nothing.
  if (mouse.h >= r.left + kLayerMarkColumn && mouse.h <= r.right - kLayerMarkColumn) {
    SetSelectedBit(kLayerHidden, (flags & kLayerHidden) == 0);
  } else if (mouse.h >= r.left && mouse.h <= r.left + kLayerMarkColumn - 1) {
    SetSelectedBit(kLayerLocked, (flags & kLayerLocked) == 0);
  }
}

// Copies the stored states onto the live layers and puts the combination's name into the name
// field, ready for redefining. Layers the combination does not list keep their state, and entries
// for layers that are gone are skipped.
void ApplyComb() {
  const int16_t comb = SelectedComb();
  if (comb == 0) return;
  LayerCombRec head{};
  std::vector<LayerCombEntry> entries;
  const char* rec = GetAttrRec(kAttrLayerComb, comb);
  if (rec == nullptr) return;
  std::memcpy(&head, rec, sizeof head);
  char name[32] = {};
  std::memcpy(name, head.head.name, 31);
  SetDItemText(kCombName, name);
  tb::SelectDialogItemText(gDlg.dialog, kCombName, 0, 32767);
  if (ReadComb(comb, &head, &entries)) {
    for (const LayerCombEntry& e : entries) {
      char* layer = GetAttrRec(kAttrLayer, e.lInd);
      if (layer == nullptr) continue;
      AttrRecHeader lh;
      std::memcpy(&lh, layer, sizeof lh);
      const uint16_t mask = kLayerHidden | kLayerLocked;
      // Only the hidden and locked bits come from the combination, though its entries hold whole
      // flag words; the layer's other bits must survive.
      SetLayerRecFlags(layer, static_cast<int16_t>((lh.flags & ~mask) | (static_cast<uint16_t>(e.lFlags) & mask)));
    }
  }
  gDlg.redraw = true;
  RefillLayers(SelectedLayers());
  // From here on the layers match the selected combination, which lets CommitLayersDlg make it the
  // current one.
  gDlg.layersChanged = false;
}

// Serves two buttons: redefine overwrites the selected combination and may keep its name, while a
// plain store adds a new one and needs an unused name. Both take the layer states as they are now.
void StoreComb(bool redefine) {
  char name[256] = {};
  GetDItemText(kCombName, name);
  // Cut to what a record's name field can hold, so the lookup compares the same text that will be
  // stored.
  name[31] = '\0';
  int16_t other = 0;
  const int16_t found = FindAttrByName(kAttrLayerComb, name, &other);
  if (redefine) {
    const int16_t comb = SelectedComb();
    if (comb == 0 || NameUnusable(name)) return;
    if ((found == 0 && other != comb) || (found != 0 && found != kAttrNoName)) {
      Beep(1);
      return;
    }
    LayerCombRec head{};
    std::vector<LayerCombEntry> entries;
    BuildLayerComb(name, comb, &head, &entries);
    const char* old = GetAttrRec(kAttrLayerComb, comb);
    // BuildLayerComb starts from an empty record, so the old flags are carried over here;
    // otherwise redefining would clear them.
    if (old != nullptr) std::memcpy(&head.head.flags, old + offsetof(AttrRecHeader, flags), sizeof head.head.flags);
    if (WriteComb(head, entries, false) != 0) Beep(1);
    RefillCombs(comb);
    gDlg.layersChanged = false;
    return;
  }
  int16_t count = 0;
  GetAttrCount(kAttrLayerComb, &count);
  if (count >= kMaxCombs || NameUnusable(name) || found == 0) {
    Beep(1);
    return;
  }
  LayerCombRec head{};
  std::vector<LayerCombEntry> entries;
  BuildLayerComb(name, 0, &head, &entries);
  if (RestrictedMember()) head.head.flags |= kAttrClientFlag;
  if (WriteComb(head, entries, true) != 0) {
    Beep(1);
    return;
  }
  int16_t ind = 0;
  // WriteComb gives back no index, so the new combination is found by its name, known to be unused
  // until now.
  FindAttrByName(kAttrLayerComb, name, &ind);
  RefillCombs(ind);
  gDlg.layersChanged = false;
}

LayerCombPrintProc gCombPrint = nullptr;

void PrintLayerCombs() {
  if (gCombPrint == nullptr) {
    Beep(1);
    return;
  }
  gCombPrint(LayerCombTableText());
}

// Gives the blank areas a plain background. A click on them comes back from ModalDialog and clears
// the selection of the list they belong to.
void EraseDItem(tb::DialogPtr dialog, int16_t item) {
  tb::Rect r = DItemRectOf(dialog, item);
  tb::EraseRect(&r);
}

// Deletes the plan's elements on the deleted layers.
void DeleteLayerElems(const std::vector<int16_t>& gone) {
  int16_t max = 0;
  for (int16_t l : gone) max = std::max(max, l);
  // One byte for each index from 0 to the highest one: layers 3 and 7 make a block of 8 bytes with
  // bytes 3 and 7 set.
  tb::Handle flags = tb::NewHandleClear(static_cast<int32_t>(max) + 1);
  if (flags == nullptr) return;
  for (int16_t l : gone) (*flags)[l] = 1;
  PurgeLayerElems(static_cast<int32_t>(max) + 1, flags);
  tb::DisposeHandle(flags);
}

void DisposeLayersDlg() {
  gDlg = LayersDlgState{};
}

// Any failure of memory while the dialog sets up: beep, close, give both saved blocks (layers and
// layer combinations) back; the dialog ends with nothing changed.
void LayerDlgFail() {
  Beep(1);
  CloseDlg();
  EndAttrDlgBlocks(false, 2);
  DisposeLayersDlg();
}

// The end of the dialog: OK commits (after asking about the elements of deleted layers), Cancel
// restores both blocks.
void CommitLayersDlg(bool ok) {
  // Both values come from the list control, so they must be read before the dialog is closed.
  const bool combSelected = SelectedComb() != 0;
  const int16_t comb = SelectedComb();
  CloseDlg();
  if (ok && !gDlg.deleted.empty()) {
    // Answer 1 turns the OK into a cancel, which brings the deleted layers back; only another
    // answer deletes their elements.
    if (CautionAlertId(kDeleteAlert) == 1) {
      ok = false;
    } else {
      DeleteLayerElems(gDlg.deleted);
      gDlg.redraw = true;
    }
  }
  if (ok) {
    EndAttrDlgBlocks(true, 2);
    AttrKindChanged(kAttrLayer) = 1;
    AttrKindChanged(kAttrLayerComb) = 1;
    // The combination becomes current only if it is selected and the layers have not changed since
    // it was applied or stored; otherwise 0 records that none is in force.
    SetCurLayerComb(combSelected && !gDlg.layersChanged ? comb : 0);
    RebuildLayerComboMenu();
    SetDocChanged(FindWin(20), true);
    GetEditorHooks().sharedLayersChanged();
  } else {
    EndAttrDlgBlocks(false, 2);
  }
  // Runs after Cancel as well, because the live layers were changed while the dialog was open.
  if (gDlg.redraw) {
    MarkWinsRebuild(true, false, true);
    ResetPlanViewFlags();
    const int16_t kind = CurWinKind();
    if (kind == 20 || kind == 22) RedrawWindow(6, CurWin());
  }
}

void HandleExtText() {
  char text[256] = {};
  GetDItemText(kExtText, text);
  text[31] = '\0';
  gSearchText = text;
  // Typing a search text switches to order 4 by itself, and the radio button is set to agree.
  if (gDlg.order != 4) {
    SetDItemValue(kOnlyExt, false, 1);
    gDlg.order = 4;
  }
  RefillLayers(SelectedLayers());
}

// Finds the layer the current tool would draw on, to be selected when the dialog opens; with 0 the
// list opens without a selection.
int16_t StartLayer() {
  const int16_t tool = ToolCode();
  if (tool == 5 || tool == 6) return ToolDefaults().wall.layer;
  if (tool == 7 || tool == 8) {
    int16_t layer = 0;
    GetLibToolAttrs(tool == 7 ? 3 : 4, nullptr, nullptr, &layer);
    return layer;
  }
  const int16_t* layer = ToolRecordLayer(tool);
  return layer != nullptr ? *layer : 0;
}

}  // namespace

// Hands out the string itself, so a text assigned through it appears in the field the next time
// the dialog opens.
std::string& LayerSearchText() { return gSearchText; }

std::string LayerCombTableText() {
  std::string text;
  char title[256] = {}, lockedText[256] = {};
  tb::getindstring(title, kTableTexts, 1);
  tb::getindstring(lockedText, kTableTexts, 2);
  text += title;
  text += '\r';
  int n = 0;
  for (int16_t comb : AllCombs()) {
    // Counted before the record is read, so a combination that cannot be read still uses up its
    // number.
    ++n;
    LayerCombRec head{};
    std::vector<LayerCombEntry> entries;
    if (!ReadComb(comb, &head, &entries)) continue;
    char line[512];
    char name[32] = {};
    std::memcpy(name, head.head.name, 31);
    // Numbers below 10 get one more space, which keeps the names in line.
    std::snprintf(line, sizeof line, n < 10 ? "%d,\t  %s\r" : "%d,\t %s\r", n, name);
    std::string part = line;
    // The first entry is left out of the table, as are hidden layers and layers that no longer
    // exist.
    for (size_t i = 1; i < entries.size(); ++i) {
      const LayerCombEntry& e = entries[i];
      if (GetAttrRec(kAttrLayer, e.lInd) == nullptr || (e.lFlags & kLayerHidden) != 0) continue;
      char digits[32];
      const int len = std::snprintf(digits, sizeof digits, "%d%d", n, e.lInd);
      char layerName[32] = {};
      GetAttrName(kAttrLayer, e.lInd, layerName);
      // Fewer digits get more padding: combination 2 with layer 15 has 3 digits and gets 8 spaces,
      // and from 11 digits on there is none.
      std::snprintf(line, sizeof line, "%d.%d,\t\t%*s%s", n, e.lInd, len < 11 ? 11 - len : 0, "", layerName);
      part += line;
      if ((e.lFlags & kLayerLocked) != 0) {
        part += ",\t       ";
        part += lockedText;
      }
      part += '\r';
    }
    part += '\r';
    // A combination is added as a whole or not at all, so the text never stops in the middle of
    // one.
    if (text.size() + part.size() > kMaxTableText) break;
    text += part;
  }
  return text;
}

void DoLayersDlg() {
  const int16_t front = CurWinKind();
  if (front == 21 || front == 23 || front == 24) return;
  UseMainLayerSet();
  if (SaveAttrBlock(kAttrLayer) != 0) return;
  // With the second block not saved, the first one has to be given back here, since no dialog end
  // will do it.
  if (SaveAttrBlock(kAttrLayerComb) != 0) {
    RestoreAttrBlock();
    return;
  }
  gDlg = LayersDlgState{};
  gDlg.dialog = OpenDlg(kLayersDlg, kPlaceStored);
  if (gDlg.dialog == nullptr) {
    LayerDlgFail();
    return;
  }
  RegisterAttrListDefs();
  int16_t layerCount = 0, combCount = 0;
  GetAttrCount(kAttrLayer, &layerCount);
  GetAttrCount(kAttrLayerComb, &combCount);
  NewDItemList(kLayerList, layerCount, kLayerListDef, emu::ListSize_16, false, false, false, &gDlg.layers);
  NewDItemList(kCombList, combCount, kAttrHeadListDef, emu::ListSize_16, true, false, false, &gDlg.combs);
  if (gDlg.layers == nullptr || gDlg.combs == nullptr) {
    LayerDlgFail();
    return;
  }
  gDlg.protect = RestrictedMember() ? 1 : 0;
  (*gDlg.layers)->refCon = gDlg.protect;
  RefillLayers({StartLayer()});
  SetDItemDrawProc(kLayerBlank, EraseDItem);
  SetDItemValue(kByName, false, 1);
  // Taken before the first command can run; DeleteLayers compares against it.
  gDlg.atStart = gDlg.rows;
  UpdLayerButtons();
  SetDItemText(kExtText, gSearchText.c_str());
  SetDItemProc(kExtText, PushPendingItem);
  // The order radios report their changes through the pending-item queue, as radio groups do.
  for (int16_t item : {kByName, kByExt, kOnlyExt}) SetDItemProc(item, PushPendingItem);
  RefillCombs(CurLayerComb());
  SetDItemText(kCombName, "");
  if (SelectedComb() != 0) {
    char name[32] = {};
    GetAttrName(kAttrLayerComb, SelectedComb(), name);
    SetDItemText(kCombName, name);
  }
  SetDItemDrawProc(kCombBlank, EraseDItem);
  UpdLayerCombButtons();
  RememberLayerSel();
  ShowDlg();
  // Changes queued while the fields were set up must not be handled as if the user had made them.
  ClearPendingItems();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t queued = 0;
    bool extChanged = false;
    int16_t order = 0;
    // The queue is emptied before the hit is handled. A radio group can report the button switched
    // off as well, so only one whose value is now on sets the order.
    while (PopPendingItem(&queued)) {
      extChanged = extChanged || queued == kExtText;
      if (queued >= kByName && queued <= kOnlyExt && GetDItemValue(queued) != 0) {
        order = queued == kByName ? 1 : queued == kByExt ? 3 : 4;
      }
    }
    if (order != 0) {
      gDlg.order = order;
      RefillLayers(SelectedLayers());
    }
    // Comes after the radios on purpose: if both changed in one round, the search text wins and
    // order 4 stays.
    if (extChanged) HandleExtText();
    switch (hit) {
      case kNew: NewLayer(); break;
      case kRename: RenameLayer(); break;
      case kDelete: DeleteLayers(); break;
      case kShow: SetSelectedBit(kLayerHidden, false); break;
      case kHide: SetSelectedBit(kLayerHidden, true); break;
      case kLock: SetSelectedBit(kLayerLocked, true); break;
      case kUnlock: SetSelectedBit(kLayerLocked, false); break;
      case kLayerList: ClickLayerList(); break;
      case kLayerBlank: RefillLayers({}); break;
      // The argument refers to gDlg.rows itself, which RefillLayers fills anew before comparing,
      // so each row finds itself and ends up selected.
      case kSelectAll: RefillLayers(gDlg.rows); break;
      case kCombBlank: RefillCombs(0); break;
      case kCombList: ApplyComb(); break;
      case kStoreComb: StoreComb(false); break;
      case kDeleteComb:
        if (SelectedComb() != 0) DeleteAttr(kAttrLayerComb, SelectedComb());
        RefillCombs(0);
        break;
      case kRedefineComb: StoreComb(true); break;
      case kPrint: PrintLayerCombs(); break;
      default: break;
    }
    UpdLayerButtons();
    UpdLayerCombButtons();
    RememberLayerSel();
  } while (hit != kLayersOK && hit != kCancel);
  // Still needs the list of deleted layers and the change flags, so the state is cleared only
  // afterwards.
  CommitLayersDlg(hit == kLayersOK);
  DisposeLayersDlg();
}

// Passing null removes the procedure, and the print button then just beeps.
void SetLayerCombPrintProc(LayerCombPrintProc proc) { gCombPrint = proc; }
LayerCombPrintProc GetLayerCombPrintProc() { return gCombPrint; }
