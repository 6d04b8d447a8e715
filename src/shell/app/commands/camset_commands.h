// The commands of the navigation palettes on the plan's camera sets: a new set (empty or a copy of
// the current one), deleting the current set, its settings, duplicating the selected cameras, and
// the redraws of the camera path that wait for the floor plan window's next activation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/windows.h"

// The camera-set settings of the camera tool and the navigation palettes (36 bytes); the fields
// named mirror those of the current set.
struct CamSetSettingsRec {
  int16_t rsv0;
  int16_t value80;    // the set's 16-bit value at 80
  uint8_t rsv4[16];
  int16_t value98;    // at 98
  uint8_t byte97;     // at 97
  uint8_t byte96;     // at 96
  uint8_t rsv24[12];
};
static_assert(sizeof(CamSetSettingsRec) == 36 && offsetof(CamSetSettingsRec, value98) == 20 &&
              offsetof(CamSetSettingsRec, byte96) == 23);
CamSetSettingsRec& CamSetSettings();
// The current set's state byte (byte 0, sign-extended): its pen.
int16_t& CamSetStateMirror();
// Dialog 1206 on the current set's values: the name, the pen, the path settings (frames between
// cameras at 80, curved at 98, closed at 96, straight target at 97), the movie's camera range (the
// set's values at 100 and 104) and the plan's camera display mode, which it sets on OK. drawingChanged
// when anything but the name changed. The camera-selection option is not the dialog's: it stays.
bool CamSetSettingsDlg(char* name, int16_t* pen, CamSetSettingsRec* settings, int32_t range[2], bool* keepSelectable,
                       bool* drawingChanged);

// The dialogs the commands ask with, filled with the 3D views' dialogs; tests put fakes in. Each
// answers true on OK. The name buffers hold 32 bytes.
struct CamSetDlgHooks {
  bool (*newCamSetDlg)(char* name, int16_t kind);    // dialog 30302 (kinds 10 and 11)
  bool (*camSetNameDlg)(char* name, bool* copy);     // dialog 1204 (kind 0)
  bool (*camSetSettingsDlg)(char* name, int16_t* pen, CamSetSettingsRec* settings, int32_t range[2],
                            bool* keepSelectable, bool* drawingChanged);   // dialog 1206
  bool (*renameCamSetDlg)(char* name, int16_t kind);  // dialog 30302 with the renaming title
};
CamSetDlgHooks& GetCamSetDlgHooks();
void ResetCamSetDlgHooks();

void LoadCamSetSettings();
// A new set of the kind (0, 10, 11) made current; with ask its name (and for kind 0 whether it is a
// copy of the current set) comes from a dialog. The new set's index, 0 on Cancel or failure.
int32_t NewCamSetCmd(int16_t kind, bool ask);
// The current set's name edited in the renaming prompt and stored, in one undo step; nothing on
// Cancel or without a current set.
void RenameCamSetCmd(int16_t kind);
// A copy of set source with copies of its cameras in the same order; the new index, 0 when no set
// could be reserved.
int32_t DupCamSet(int32_t source);
// Deletes the current set after asking (its kind names the question) and makes the next set of the
// same kind current.
void DeleteCamSetCmd(const char* text, int16_t kind);
// 1: the current set's settings; 2: the selected cameras duplicated into it.
void CamSetCmd(int16_t n);
// The floor plan window activated with its camera-set redraw flag set: the flag cleared.
void ClearCamSetRedraw(tb::WindowPtr window);
// The floor plan window activated with its frame-range redraw flag set: the path drawn again.
void RedrawCamPathRange(tb::WindowPtr window);
