// The records the settings dialogs of library-part elements share: the state of one open
// library-part dialog, the settings blocks of doors and windows and of their dimension markers, and
// the flags of edited parameters. (The object and lamp block, SymbSettings, lives with the other tool
// defaults in settings/default_settings.h.)
//
// The dialog state holds handles and lives only in memory: it is sized by the compiler. The blocks
// that are stored (the opening settings and marker settings, the parameter flags) keep their byte
// layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/types.h"

// One open library-part settings dialog.
struct LibSetDlgState {
  tb::DialogPtr dialog;
  tb::ListHandle parList;        // the parameter list
  int16_t parCount;              // records in pars
  int16_t firstPar;              // first parameter shown in the list
  int16_t selRow;                // -1 none
  int16_t editItem;              // the item that edits the selected row, 0 none
  tb::Rect listRect, frameRect, rowRect;
  tb::Handle pars;               // the working parameter list (owned)
  tb::Handle previewPars;        // pars with the preview's A and B
  tb::Handle globalsSnap;        // 52 doubles: the script globals of the cached preview
  tb::Handle symbolCache;        // the 2D symbol of the preview
  uint32_t usedGlobals[2];       // bit i: global i (0 .. 25), then global 26 + i
  int16_t materialPopupItem;
  int16_t lineTypePopupItem;     // materialPopupItem + 1
  int16_t lastEditItem;
  tb::ControlHandle lastEditControl;
  double cacheAngle;             // the keys of the cached 3D preview
  int16_t cachePens[2];
  uint8_t cacheMirror;
  int16_t cacheProjection;
  int16_t cacheMethod;
  tb::PicHandle picture3D;       // the cached 3D preview
  tb::PicHandle pictGIF;         // the part's stored preview picture
  bool rotated180;               // door and window dialog: the preview turned by half a turn
  bool keyEdited;                // the room category dialog's name or code changed
  bool scriptFailed;             // the last 2D script run of the preview failed
  uint8_t roomMode;              // 0 library parts, 1 room categories, 2 rooms
  tb::Handle descriptions;       // parameter description texts
  int32_t descOffset[64];        // per parameter: 1-based offset of its text, 0 none
  char idText[16];
  char prevIdText[16];
  int32_t genCounter, prevGenCounter;
  int32_t elemId;                // the unique id handed to the preview's script runs
  // The view state the previews change, put back when the dialog ends.
  uint8_t savedEnvEntry[32];
  uint8_t savedViewState8[8];
  uint8_t savedViewState32[32];
  double savedViewValues[5];
};

// What the preview state is saved from and put back into: the 3D view's, which lies above this
// layer. Until the 3D views install theirs nothing is saved.
struct LibPreviewStateHooks {
  void (*save)(LibSetDlgState* state);
  void (*restore)(const LibSetDlgState* state);
};
void SetLibPreviewStateHooks(const LibPreviewStateHooks& hooks);  // a null entry does nothing

// Zeroes the record, makes it the current one and saves the preview state.
void InitLibSetDlgState(LibSetDlgState* state);
// Frees every handle the record owns and puts the preview state back; no record is current after.
void DoneLibSetDlgState(LibSetDlgState* state);
// Frees only the cached 2D symbol and 3D picture.
void FreeLibPreviewCache(LibSetDlgState* state);
// The record of the dialog that is open (null when none): the parameter list's drawing and the
// settings-dialog library's callbacks read it.
LibSetDlgState* CurLibSetDlgState();
// The settings-dialog library's slots 9 and 10: the item that edits the selected row of the open
// dialog's parameter list and that row (0 and -1 when no library-part dialog is open).
int16_t GetParEditItem();
int16_t GetParSelRow();

// The preview modes kept between calls: of the object and lamp dialogs, and of the door and window
// dialogs (0 until first used).
int16_t& SymbPreviewMode();
int16_t& OpeningPreviewMode();

// The settings block of doors and windows (120 bytes).
struct OpeningSettings {
  int16_t pen;
  int16_t flags;        // bit 0 from the part's parameters; bits 1 and 2 from the opening's side choice
  int16_t layer;        // tool defaults: the layer of new openings
  int16_t insetMode;    // tool defaults: 0 none, 1 plain, 2 shaped; 2 also asks for the direction
  double width;
  double sill;
  double height;        // 0.0001 or less shows as 0.8
  double insetDepth;
  double insetV1;       // the inset shape values bounded by half the height
  double insetV2;
  double insetH;        // the one bounded by half the width
  char id[16];
  char rsv80[2];
  int16_t value7;
  uint8_t penMode;
  uint8_t insetShaped;
  // Tool defaults: the flag bytes and jamb step that new openings take.
  uint8_t mirror;
  uint8_t side;
  uint8_t reveal;
  uint8_t revealSide;
  uint8_t rsv90[6];
  double jambStep;
  uint8_t rsv104[16];
};
static_assert(sizeof(OpeningSettings) == 120);
static_assert(offsetof(OpeningSettings, width) == 8 && offsetof(OpeningSettings, insetH) == 56 &&
              offsetof(OpeningSettings, id) == 64 && offsetof(OpeningSettings, value7) == 82 &&
              offsetof(OpeningSettings, penMode) == 84 && offsetof(OpeningSettings, insetShaped) == 85 &&
              offsetof(OpeningSettings, mirror) == 86 && offsetof(OpeningSettings, jambStep) == 96);

struct Wind;
// A shaped inset is the opening's reveal: the record's reveal byte is set and the inset's upper,
// lower and side values become the reveal's top, bottom and side depths (the side depth is also the
// width of the plan's reveal notch). Any other inset leaves the opening without a reveal and its
// depths as they were.
void PutOpeningReveal(Wind* rec, bool shaped, double upper, double lower, double side);
// The other way: shaped when the record's reveal byte is set, with its three depths.
void TakeOpeningReveal(const Wind& rec, uint8_t* shaped, double* upper, double* lower, double* side);

// The settings of a door's or window's dimension marker (72 bytes).
struct OpeningMarkerSettings {
  int16_t pen;
  uint8_t kindByte;     // carried unchanged
  uint8_t rsv3[3];
  uint8_t present;      // the opening has a marker
  uint8_t display;
  double len[5];
  char prefix[4];       // at most 3 characters
  uint8_t opt[3];
  uint8_t rsv55;
  char text[8];
  double len6;
};
static_assert(sizeof(OpeningMarkerSettings) == 72);
static_assert(offsetof(OpeningMarkerSettings, present) == 6 && offsetof(OpeningMarkerSettings, len) == 8 &&
              offsetof(OpeningMarkerSettings, prefix) == 48 && offsetof(OpeningMarkerSettings, text) == 56 &&
              offsetof(OpeningMarkerSettings, len6) == 64);

// The parameters a dialog edited (66 bytes): one byte per parameter position, then whether any was.
struct ParChangeFlags {
  uint8_t edited[64];
  uint8_t any;
  uint8_t zero;
};
static_assert(sizeof(ParChangeFlags) == 66);
