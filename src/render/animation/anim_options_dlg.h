// The fly-through's option dialog (1214) and the operations the animation dialogs share (the sun
// study's dialog 1239 uses them too): the frame target and its size, the picture options, the depth
// codes of the depth pop-up (menu 509), the output-kind pop-up and its dimming, the frame range.
//
// The dialog state lives from one opening to the next; the picture options, the target and the
// vector option go back only when a dialog ends with Save or Show only.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"

struct AnimDlgStateRec {
  int16_t dlgTargetMode = 4;   // 4 the 3D window, 5 photo rendering (also the radio item showing it)
  uint8_t dlgVectorOut = 0;
  int16_t dlgDepth = 24;
  uint8_t dlgDither = 0;
  int32_t dlgPercent = 100;
  int16_t dlgHeight = 120;
  int16_t dlgWidth = 160;
  uint8_t dlgUseViewPath = 0;
  uint8_t dlgKeysOnly = 0;
  int16_t dlgKind = 51;
  int16_t dlgKindList[16] = {};   // the output kinds of the pop-up, in entry order
  int16_t dlgKindCount = 0;
  int16_t dlgDefaultEntry = 2;  // the entry taken when the current kind is not available
  int32_t dlgRangeMax = 1;
  uint8_t dlgRangeOk = 0;
  int16_t rateLabelItem = 28;  // the frame-rate items of the dialog open now
  int16_t rateItem = 29;
  int16_t kindCamPath = 51;   // the kind last used with the camera path / the stored view path
  int16_t kindViewPath = 51;
};
AnimDlgStateRec& AnimDlgState();
void ResetAnimDlgState();

// The pop-up's kinds: 50, 51, 62, 57, 56, 0 (a separator, never enabled), 20, 32, then the add-on kinds
// registered for animation output (none yet). Sets the default entry (that of kind 51).
void LoadAnimKindList();
// Capability bits of an output kind: 4 bitmap kinds, 1 the library-part kinds 22-24 and 58, 2 the
// drawing kinds 20 and 32.
int16_t AnimKindCaps(int16_t kind);

void SetTargetMode(bool pictFlag, int16_t mode);
void SetTargetModeItem(bool pictFlag, int16_t mode);
void GetTargetSize(bool pictFlag);
void LoadPictOptions();
void StorePictOptions();
int16_t DepthToItem(int16_t depth);
int16_t ItemToDepth(int16_t item);
void BuildKindMenu(tb::DialogPtr dialog);
void EnableKindItems(tb::DialogPtr dialog, bool noMovie);
void AdjustKindItems();
// The items the animation dialogs share; with skipPaths the path items 17 to 21 are left alone.
void InitAnimDlgItems(tb::DialogPtr dialog, bool noViewPath, bool noCamPath, bool skipPaths);
// The range of the items (1 to the maximum with radio 12): valid, it becomes the run's range and
// item 3 counts as 2; otherwise the fields get the previous range back, with three beeps.
bool CheckAnimRange(int16_t* item);
void DrawCamSetItem(tb::DialogPtr dialog, int16_t item);

// The kind with the target's capability, when it is enabled for it (for the path switch).
bool AnimKindAllowed(int16_t kind);

// The Save dialog of the kind (a folder for the per-frame kinds); name out as a C string (64 bytes).
bool AskAnimFile(int16_t kind, char* name, bool folderOnly);
// The folder reference of a kind's output.
int16_t AnimKindDirRef(int16_t kind);

// 1 save, 0 show only, -1 cancel.
int16_t AnimOptionsDlg(uint8_t* useViewPath, uint8_t* keysOnly, int16_t* kind, int32_t viewFrames, int32_t viewKeys,
                       int32_t camFrames, int32_t camKeys, int16_t* dirRef, char* name);
