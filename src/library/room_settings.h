// The settings of rooms: dialog 1303 (the category from the category list, pen, layer, ID text, the
// room's number, name and values kept in its stamp's parameters, and the other stamp parameters in
// the parameter list) and the settings command's apply function of rooms (ChRoom_Elem).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/lib_settings_records.h"

// The values the room dialog edits.
struct RoomDlgValues {
  int16_t category;
  int32_t stampPart;
  uint8_t penMode;
  int16_t pen;
  int16_t layer;
  char id[16];
};

// Dialog 1303. roomPars (the stamp's parameters without A and B) receives the edited list on OK.
// False at once when there is no room category, and on Cancel (nothing changed).
bool RoomSettingsDlg(RoomDlgValues* values, tb::Handle roomPars, SettingsMask* mask, ParChangeFlags* parFlags,
                     int32_t selCount, int32_t editCount);

// The room tool's defaults through dialog 1303 (tool 19): the tool's stamp first follows its category
// (UpdateRoomStampPars); on OK the category, stamp part, pens, layer, ID text and stamp parameters
// change and the default room takes the dialog's name, number and values. Cancel changes nothing.
void RoomToolSettingsDlg();

// Rooms (change code 19): mode > 0 the selected rooms through the dialog, mode 0 the room tool's
// defaults injected into the prime room, mode < 0 the pen and layer change of the prime room.
bool ChRoom_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The parameters a room keeps when another list's are merged into it (a new stamp, the tool's
// defaults): the flags of its records 2 and 17 on are set, those of 0, 1 and 3 to 16 clear.
ParChangeFlags KeptRoomParFlags();

// The position of the parameter of that name (ignoring case) in records, -1 when absent.
int32_t FindParPosition(tb::Handle pars, const char* name);
