/*
 * Holds the helpers shared by the settings dialogs: layer list handling, the state of the OK
 * button, bounded text copies, unit labels, linked items and composite thickness. A dialog opens
 * its list with OpenDlgLayerList, calls EnableSettingsOK after each hit, reads the row with
 * ChosenDlgLayer and ends with CloseSettingsDlg, which frees the index handle. The hooks and the
 * same-material link are file-wide state, so one set of each is in force at a time.
 */
#include "settings/dialogs/settings_dlg_common.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/window_services.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/menus.h"
#include "settings/default_settings.h"

namespace {

constexpr int16_t kFloorPlanKind = 20;
constexpr int16_t kSymbolWinKind = 21;
constexpr int16_t kLibWinKind = 24;

bool NoPalette() { return false; }
int16_t FrontKind() { return DbWinKind(); }

// Without installed hooks no palette counts as open, and the window kind comes straight from the
// database.
constexpr SettingsDlgHooks kDefaultHooks{NoPalette, FrontKind};
SettingsDlgHooks gHooks = kDefaultHooks;

// The linked items of the same-material check box, valid while one dialog runs.
struct SameMatLink {
  int16_t check = 0;
  int16_t items[3] = {0, 0, 0};
};
SameMatLink gSameMat;

tb::ListHandle ListOfItem(int16_t item) {
  const DlgItemRec* rec = DItemRec(item);
  return rec != nullptr ? rec->listHandle : nullptr;
}

// The chosen row of the layer list, -1 when none.
int16_t ChosenRow(int16_t listItem) {
  tb::ListHandle list = ListOfItem(listItem);
  if (list == nullptr) return -1;
  // The search starts at the first cell, so the topmost selected row is returned.
  tb::Cell c{0, 0};
  return tb::LGetSelect(tb::kTrue, &c, list) ? c.v : -1;
}

// The handle is an array of 16-bit layer numbers in row order. Row 3 needs at least 8 bytes and is
// read from byte 6; on failure the output is left untouched.
bool LayerOfRow(tb::Handle indexes, int16_t row, int16_t* layer) {
  if (indexes == nullptr || row < 0) return false;
  const int32_t size = tb::GetHandleSize(indexes);
  if ((row + 1) * static_cast<int32_t>(sizeof(int16_t)) > size) return false;
  std::memcpy(layer, *indexes + row * static_cast<int32_t>(sizeof(int16_t)), sizeof *layer);
  return true;
}

tb::ControlHandle PopupControl(int16_t popup) {
  tb::DialogPtr d = GetCurrDlgWin();
  if (d == nullptr) return nullptr;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, popup, &type, &h, &r);
  // The mask removes the disabled bit from the item type, so a dimmed pop-up is still recognised.
  if ((type & 0x7F) != tb::ctrlItem + tb::resCtrl) return nullptr;
  return reinterpret_cast<tb::ControlHandle>(h);
}

}  // namespace

const SettingsDlgHooks& GetSettingsDlgHooks() { return gHooks; }

// A null member is replaced by its default, so callers can use both hooks without testing them.
void SetSettingsDlgHooks(const SettingsDlgHooks& hooks) {
  gHooks = hooks;
  if (gHooks.reservePaletteOpen == nullptr) gHooks.reservePaletteOpen = kDefaultHooks.reservePaletteOpen;
  if (gHooks.frontDrawWinKind == nullptr) gHooks.frontDrawWinKind = kDefaultHooks.frontDrawWinKind;
}

void ResetSettingsDlgHooks() { gHooks = kDefaultHooks; }

bool InSymbolLikeWin() {
  const int16_t kind = gHooks.frontDrawWinKind();
  return kind == kSymbolWinKind || kind == kLibWinKind;
}

bool IsDlgLayerUsable(int16_t listItem, tb::Handle layerIndexes, int16_t typeCode) {
  int16_t layer = 0;
  if (!LayerOfRow(layerIndexes, ChosenRow(listItem), &layer)) return false;
  if (IsLayerLockedFor(layer, typeCode)) return false;
  return !gHooks.reservePaletteOpen();
}

// Falls back to the given layer when no row is chosen or the row lies beyond the index array.
int16_t ChosenDlgLayer(int16_t listItem, tb::Handle layerIndexes, int16_t keep) {
  int16_t layer = keep;
  return LayerOfRow(layerIndexes, ChosenRow(listItem), &layer) ? layer : keep;
}

// Item 1 is the OK button. With a count of 0, the tool defaults, only the layer decides; with 3
// selected elements and none editable it is grayed whatever the layer.
void EnableSettingsOK(int16_t listItem, tb::Handle layerIndexes, int16_t typeCode, int32_t count, int32_t editable) {
  const bool ok = IsDlgLayerUsable(listItem, layerIndexes, typeCode) && (count <= 0 || editable > 0);
  GrayDItem(1, !ok);
}

// On failure the dialog is closed and the handle freed here, so the caller must just return. On
// success the caller owns the handle and releases it through CloseSettingsDlg.
bool OpenDlgLayerList(int16_t listItem, int16_t layer, int16_t kind, tb::Handle* layerIndexes) {
  *layerIndexes = nullptr;
  tb::ListHandle list = nullptr;
  if (NewLayerListInDlg(listItem, layer, kind, &list, layerIndexes, false) == 0) return true;
  if (*layerIndexes != nullptr) tb::DisposeHandle(*layerIndexes);
  *layerIndexes = nullptr;
  CloseDlg();
  return false;
}

void CloseSettingsDlg(tb::Handle* layerIndexes) {
  CloseDlg();
  if (*layerIndexes != nullptr) tb::DisposeHandle(*layerIndexes);
  *layerIndexes = nullptr;
}

// Returns the bytes copied including the terminator, so "AB" gives 3. Nothing limits the length:
// the destination must have room for the whole source.
int32_t CopyIdText(const char* source, char* destination) {
  const size_t n = std::strlen(source) + 1;
  std::memmove(destination, source, n);
  return static_cast<int32_t>(n);
}

// Keeps at most kIdTextSize - 1 characters and always terminates the result.
void StoreIdText(const char* source, char* destination) {
  size_t n = 0;
  while (n < kIdTextSize - 1 && source[n] != 0) ++n;
  std::memmove(destination, source, n);
  destination[n] = 0;
}

// The stored text need not be terminated, as reading stops at storedSize. A room of 8 takes at
// most 7 characters and the terminator.
void CopyStoredText(const char* stored, size_t storedSize, char* out, size_t room) {
  if (room == 0) return;
  size_t n = 0;
  while (n < storedSize && n + 1 < room && stored[n] != 0) ++n;
  std::memcpy(out, stored, n);
  out[n] = 0;
}

// The text is cut to size before trailing spaces are dropped, so a space exposed by the cut goes
// too: "abc def" in a field of 5 is cut to "abc " and stored as "abc". The field is zeroed first,
// so the text must not lie inside it.
void StoreTrimmedText(const char* text, char* field, size_t size) {
  if (size == 0) return;
  std::memset(field, 0, size);
  size_t n = 0;
  while (n + 1 < size && text[n] != 0) ++n;
  while (n > 0 && text[n - 1] == ' ') --n;
  std::memcpy(field, text, n);
}

void SetUnitNameText(int16_t unitKind, int16_t item) {
  const int16_t k = unitKind >= 1 && unitKind <= 3 ? unitKind : 4;
  char text[256] = "";
  GetIndStr(text, kUnitNamesList, k);
  SetDItemText(item, text);
}

// With a unit kind below 5 and a false flag the label keeps the text it already has.
void SetPaperUnitLabel(int16_t item, bool millimetresOtherwise) {
  if (GetDlgUnitKind() >= 5) {
    SetUnitNameText(4, item);
  } else if (millimetresOtherwise) {
    SetUnitNameText(3, item);
  }
}

// An item number of 0 leaves that place unused. Each call replaces the previous link entirely.
void LinkSameMatItems(int16_t checkItem, int16_t item1, int16_t item2, int16_t item3, bool on) {
  gSameMat.check = checkItem;
  gSameMat.items[0] = item1;
  gSameMat.items[1] = item2;
  gSameMat.items[2] = item3;
  if (checkItem != 0) SetDItemValue(checkItem, false, on ? 1 : 0);
  for (int16_t item : gSameMat.items) {
    if (item != 0) SetDItemProc(item, SameMatItemProc);
  }
}

// Copies a new value to all linked items while the check box is on: changing one from 3 to 5 sets
// each of them to 5. Differences below 0.0001 count as no change.
void SameMatItemProc(int16_t item, double oldValue, double newValue) {
  if (std::fabs(oldValue - newValue) < 0.0001 || gSameMat.check == 0) return;
  if (GetDItemValue(gSameMat.check) < 0.0001) return;
  bool linked = false;
  for (int16_t i : gSameMat.items) linked = linked || (i != 0 && i == item);
  if (!linked) return;
  for (int16_t i : gSameMat.items) {
    if (i != 0) SetDItemValue(i, false, newValue);
  }
}

namespace {

// The slab the current story names, null when none or not there.
const Ceil* StorySlab() {
  const int32_t ind = GetCurStoryData();
  if (ind <= 0) return nullptr;
  // Story slab numbers start at 1 and refer to the floor plan. In any other window the count and
  // the record are fetched through the plan variants instead of the current window's tables.
  if (DbWinKind() == kFloorPlanKind) {
    if (ind > GetElemCount(kCeilType, nullptr, false)) return nullptr;
    return reinterpret_cast<const Ceil*>(GetCeilRec(ind));
  }
  if (ind > GetElemCount(kCeilType, nullptr, true)) return nullptr;
  return reinterpret_cast<const Ceil*>(GetPlanCeilRec(ind, false));
}

}  // namespace

// A result of 0 can mean a slab at height 0 or no slab at all; StoryHasSlab tells the two apart.
double GetStorySlabTop() {
  const Ceil* slab = StorySlab();
  return slab != nullptr ? slab->elev : 0.0;
}

bool StoryHasSlab() { return StorySlab() != nullptr; }

void AppendStoryNumber(int16_t item) {
  char text[256] = "";
  GetDItemText(item, text);
  char out[300];
  std::snprintf(out, sizeof out, "%s%d", text, CurStoryDispNum());
  // Limits the joined text to 255 characters; a label "Story " on story 2 becomes "Story 2".
  out[255] = 0;
  SetDItemText(item, out);
}

// These return references into the tool defaults, so assigning to the result changes the stored
// setting.
uint16_t& SameMatOptions() { return ToolDefaults().choices.sameMatOptions; }
uint8_t& SlopeUnit() { return ToolDefaults().choices.slopeUnit; }

int16_t GetPenPopup(int16_t popup) { return static_cast<int16_t>(GetDItemLong(popup)); }

// The entry is clamped to the menu's length. If the item has no pop-up menu to count, the length
// is taken as 1 and entry 1 is set.
void SetPopupEntry(int16_t popup, int32_t entry) {
  int32_t count = 1;
  if (tb::ControlHandle c = PopupControl(popup); c != nullptr) {
    if (tb::MenuHandle m = tb::GetControlPopupMenuHandle(c); m != nullptr) count = tb::CountMItems(m);
  }
  if (count < 1) count = 1;
  if (entry < 1) entry = 1;
  if (entry > count) entry = count;
  SetDItemValue(popup, false, entry);
}

// Values beyond 16 bits are clamped rather than wrapped: 40000 gives 32767.
int16_t GetDItemShort(int16_t item) {
  const int32_t v = GetDItemLong(item);
  return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// The tolerance grows with the values: 100 and 100.01 count as equal, since 0.01 is below about
// 0.02, while 100 and 100.03 differ. Two zeros are equal, but zero differs from any other value.
bool ValuesDiffer(double a, double b) { return std::fabs(a - b) > 0.0001 * (std::fabs(a) + std::fabs(b)); }

double CompositeThick(int16_t fill) {
  // A negative fill is a negated composite number, so -3 reads record 3. INT16_MIN is excluded
  // because its negation does not fit in 16 bits.
  if (fill >= 0 || fill == INT16_MIN) return 0.0;
  const char* rec = GetAttrRec(kAttrComposite, static_cast<int16_t>(-fill));
  if (rec == nullptr) return 0.0;
  CompositeRec c;
  std::memcpy(&c, rec, sizeof c);
  return std::isfinite(c.totalThick) ? c.totalThick : 0.0;
}

void ShowCompositeThick(int16_t fill, int16_t field, int16_t staticItem, bool atSetUp) {
  if (fill < 0) {
    // The value must be set before the field's text is read below, because that text is what the
    // static item shows. At set-up the field is taken to hold its value already.
    if (!atSetUp) SetDItemValue(field, false, CompositeThick(fill));
    HideDItem(field, true);
    char text[256] = "";
    GetDItemText(field, text);
    SetDItemText(staticItem, text);
    HideDItem(staticItem, false);
  } else {
    HideDItem(staticItem, true);
    HideDItem(field, false);
  }
}

// Acts on the two items right after this one, so their numbers must follow it directly. Switching
// on sets both to 1 and grays them; switching off only enables them, leaving both at 1.
void ShowOnAllItemProc(int16_t item, double oldValue, double newValue) {
  if (std::fabs(oldValue - newValue) < 0.0001) return;
  const bool all = newValue != 0;
  for (int16_t i = item + 1; i <= item + 2; ++i) {
    if (all) SetDItemValue(i, false, 1);
    GrayDItem(i, all);
  }
}

