// What every settings dialog shares: the calling protocol's helpers (the OK rule with the layer
// list, ID texts, unit labels), the same-material check box that ties three material items together,
// the top of the slab the current story names, and the hooks the dialogs need from the layers above.
//
// Every settings dialog is one modal function that returns true for OK. It changes its values only on
// OK and sets a bit of its mask only for an item the user changed after the dialog was first drawn
// (the dialog layer counts nothing set while it sets up). It takes a count (0: the tool defaults,
// otherwise the number of selected elements of the type) and an editable count (how many of them the
// user may change): OK is enabled only while the layer list has a usable row and (count <= 0 or
// editable > 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/dialog_context.h"
#include "platform/toolbox/types.h"

// The changed-field bits of a settings dialog.
using SettingsMask = uint32_t;

// What the settings dialogs ask of the layers above them, filled at start-up; the defaults serve the
// dialogs running alone: no reservation palette, no front drawing window of a special kind.
struct SettingsDlgHooks {
  // The shared project's reservation palette is open: no settings dialog may be confirmed then.
  bool (*reservePaletteOpen)();
  // The kind (WinKind) of the front drawing window; 21 and 24 are the symbol and library windows,
  // where ID texts, markers and area texts have no meaning.
  int16_t (*frontDrawWinKind)();
};
const SettingsDlgHooks& GetSettingsDlgHooks();
void SetSettingsDlgHooks(const SettingsDlgHooks& hooks);  // a null entry takes its default
void ResetSettingsDlgHooks();

// True in a symbol window or a library window, where the dialogs dim what those cannot carry.
bool InSymbolLikeWin();

// Whether the chosen row of the layer list in listItem names a layer an element of the type may be
// placed on: false with no row chosen, a layer locked for the type, or the reservation palette open.
// layerIndexes is the list's index handle (the layer of each row).
bool IsDlgLayerUsable(int16_t listItem, tb::Handle layerIndexes, int16_t typeCode);
// The layer of the chosen row; keep when no row is chosen.
int16_t ChosenDlgLayer(int16_t listItem, tb::Handle layerIndexes, int16_t keep);
// Enables OK after a hit by the protocol's rule.
void EnableSettingsOK(int16_t listItem, tb::Handle layerIndexes, int16_t typeCode, int32_t count, int32_t editable);
// Builds the layer list in item listItem with layer chosen; false (the dialog closed, nothing left
// behind) when it cannot be built.
bool OpenDlgLayerList(int16_t listItem, int16_t layer, int16_t kind, tb::Handle* layerIndexes);
// The protocol's close: the layer-index handle disposed, the dialog closed.
void CloseSettingsDlg(tb::Handle* layerIndexes);

// Copies a zero-terminated text; the size copied, terminator included.
int32_t CopyIdText(const char* source, char* destination);
// Cuts the source to 15 characters and stores it with its terminator in the 16-byte field.
void StoreIdText(const char* source, char* destination);
constexpr size_t kIdTextSize = 16;
// Copies a text of a stored record into a buffer of room bytes: at most room - 1 characters, the
// terminator forced, whatever the stored bytes hold.
void CopyStoredText(const char* stored, size_t storedSize, char* out, size_t room);
// A field's text into a stored field of size bytes: cut to size - 1 characters, trailing blanks
// removed, the rest of the field cleared.
void StoreTrimmedText(const char* text, char* field, size_t size);

// The unit label of an item: string unitKind of list 528 for unit kinds 1 to 3, string 4 otherwise.
void SetUnitNameText(int16_t unitKind, int16_t item);
// The label of a paper size: string 4 of list 528 with imperial units (kind 5 and more), else the
// text the item has (or string 3 when asked).
void SetPaperUnitLabel(int16_t item, bool millimetresOtherwise);
constexpr int16_t kUnitNamesList = 528;

// The same-material check box: on, it makes the three linked material items follow each other.
void LinkSameMatItems(int16_t checkItem, int16_t item1, int16_t item2, int16_t item3, bool on);
void SameMatItemProc(int16_t item, double oldValue, double newValue);

// The top offset of the slab the current story entry names, relative to that slab's story; 0 when
// the story names none (or a slab that is not there).
double GetStorySlabTop();
// Whether the current story names a slab that is there.
bool StoryHasSlab();

// An item's static text extended by the number the current story is shown by ("%s%d").
void AppendStoryNumber(int16_t item);

// The program-wide same-material states and roof slope unit (kept in the tool defaults).
uint16_t& SameMatOptions();
uint8_t& SlopeUnit();

// The pen the pop-up shows (set up by SetPenItems of dialogs/dialog_utils.h).
int16_t GetPenPopup(int16_t popup);
// A pop-up's entry from a stored code, clamped to 1 .. the pop-up's item count.
void SetPopupEntry(int16_t popup, int32_t entry);

// An item's value as a 16-bit integer, held at the ends of the range.
int16_t GetDItemShort(int16_t item);
// Whether two field values differ by more than 0.0001 of their magnitudes (the change rule of the
// elevation and thickness procedures).
bool ValuesDiffer(double a, double b);
// The total thickness of the composite a negative fill names; 0 for a plain fill or a composite
// that is not there.
double CompositeThick(int16_t fill);
// The thickness field of a dialog whose fill may be a composite: a composite puts its thickness
// into the field (except at set-up, where the field already holds the record's), hides it and shows
// its text in the static item; a plain fill shows the field again.
void ShowCompositeThick(int16_t fill, int16_t field, int16_t staticItem, bool atSetUp);
// The show-on-all-stories check box c: on, it checks and dims c + 1 and c + 2 (the story above and
// below); off, it enables them. An item procedure; called once after priming with old -1.
void ShowOnAllItemProc(int16_t item, double oldValue, double newValue);

