// The control box: the floating palette (window kind 10, palette number 2) that shows what the next
// action works on: the last selected element (or the selection as a whole), or else the current tool
// with its default settings. It shows a caption, the kind's picture, its structure (fill or composite)
// and name, two values (as a rule the top and the bottom elevation, for text kinds the text size), the
// layer and the story. The values can be typed over; a change goes to the settings code, which applies
// it to the selection or to the tool default.
//
// Each refresh builds a CtlBoxInfo and redraws only the item groups whose part differs from the copy
// last shown. The palette set (windows/palettes.h) opens the palette and routes its events here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kControlBoxPaletteNumber = 2;
constexpr int16_t kCtlBoxTexts = 530;  // captions by source, and the names of a few cases
constexpr int16_t kFontNameTexts = 531;
constexpr int16_t kCtlNoStory = 15000;

// Items.
enum : int16_t {
  kCtlCaption = 1,
  kCtlKindPicture = 2,
  kCtlNameBeside = 3,  // beside the structure pop-ups
  kCtlName = 4,
  kCtlFirstStructure = 5,  // 5 walls, 6 columns, 7 slabs, 8 new roofs and fills
  kCtlSettingsPicture = 9,
  kCtlValue1 = 10,
  kCtlValue2 = 11,
  kCtlSingleValue = 12,
  kCtlLayerPicture = 13,
  kCtlLayerPopup = 14,
  kCtlStoryPicture = 15,
  kCtlStoryPopup = 16,
};

// What the box shows.
struct CtlBoxInfo {
  uint8_t valid;      // 1 once built
  uint8_t spare;
  int16_t source;     // 1 one selected element, 2 several, 3 the tool default
  int16_t kind;       // tool numbering: 3-26, or 401 .. 410 for types without a tool of their own
  int16_t subKind;    // the tool whose picture shows (add-on tools their own number)
  int16_t structure;  // > 0 a fill, < 0 a negated composite, 0 none
  int16_t layer;      // -1 none
  int16_t story;      // kCtlNoStory and above: none
  int16_t spare2;
  double value1;
  double value2;
  char name[256];
  char value1Text[256];
  char value2Text[256];
};
static_assert(sizeof(CtlBoxInfo) == 800);
static_assert(offsetof(CtlBoxInfo, value1) == 16 && offsetof(CtlBoxInfo, name) == 32);

// Builds the record from the last selected element when the selection is not empty, else from the
// current tool's defaults. forEdit: for a value being typed (a section marker's single value).
void BuildCtlBoxInfo(CtlBoxInfo* info, bool forEdit);
// The refresh after changes of attributes, selection, tool and camera values.
void UpdControlBox();
// The copy last shown; forgotten when the palette reopens, so that the next refresh draws everything.
const CtlBoxInfo& ShownCtlBoxInfo();
void ForgetShownCtlBox();
// Draws the layer item anew (the layer's name or state changed) when the box is showing.
void RedrawCtlBoxLayerItem();
// The update of the palette: the value texts shown (and the value being typed).
void DrawCtlBoxValues();
// The item groups redrawn since the last clear, by their first item (1, 2, 3, 5, 9, 10, 13, 15).
const std::vector<int16_t>& CtlBoxRedrawLog();
void ClearCtlBoxRedrawLog();

// The name text of a font: -1 and 0xFE00 entries 1 and 2 of list 531, else its name in brackets, or
// its number when it has none.
void FontIdText(int16_t fontId, char* text);

// The palette's event handler (dialog ids 4005-4008).
bool HandleCtlBoxEvent(tb::WindowPtr window, const tb::EventRecord& event);
// The point lies in value 1 or value 2.
bool CtlBoxHit(tb::Point globalPoint);
// With the palette open and visible and the floor plan or a section current: the layer items dimmed
// unless enable, the story items also in a section.
void EnableCtlBoxCmds(bool enable);
// The value being typed (0 none, kCtlValue1, kCtlValue2), accepting and dropping it.
int16_t CtlBoxEditItem();
void AcceptCtlBoxEdit();
void CancelCtlBoxEdit();

// A change for the settings code.
struct CtlBoxChange {
  int16_t kind;
  int16_t subKind;
  int16_t source;
  int16_t structure;
  bool structureChanged;
  int16_t layer;
  bool layerChanged;
  double value1;
  bool value1Changed;
  double value2;
  bool value2Changed;
};
// The settings code's entry: applies the change to the selection (with undo) or to the tool default;
// false when it refuses the change.
using CtlBoxApplyProc = bool (*)(const CtlBoxChange& change);
void SetCtlBoxApplyProc(CtlBoxApplyProc proc);
// Hands a change on to the installed procedure; false (refused) while none is installed.
bool ApplyCtlBoxValues(const CtlBoxChange& change);

// No shown copy, no value typed, no procedure installed.
void ResetControlBox();
