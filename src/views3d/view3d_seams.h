// The 3D views' entries that the menus and the event loop call. The 3D views are not built yet:
// the view history and the section window's flag word are values that tests set, and each call is
// recorded (base/standin_calls.h).
#pragma once

#include <cstdint>

bool Has3DViewHistory();
void Set3DViewHistoryCount(int32_t count);
// Regenerates the front section window from its section marker.
void RegenSection(int16_t flag);
// The front section window's flag word (bit 0: the section is not regenerated).
int16_t& SectionFlagWord();
// The 3D dialogs: projection (1205), model contents (255), 3D window settings (232); true on OK.
bool ProjectionDlg(void* viewRec, int16_t mode, int16_t* flags);
bool ModelContentsDlg();
bool View3DSettingsDlg();
