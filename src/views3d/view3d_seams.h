// The 3D views' entries that the menus call. The 3D views are not built yet: the view history is
// a count that tests set, and each call is recorded (base/standin_calls.h).
#pragma once

#include <cstdint>

bool Has3DViewHistory();
void Set3DViewHistoryCount(int32_t count);
void RegenSection();
// The 3D dialogs: projection (1205), model contents (255), 3D window settings (232).
bool Projection3DDlg();
bool ModelContents3DDlg();
bool Window3DSettingsDlg();
