// The dialogs of menu commands and preferences that the menus open. Not built yet: each call is
// recorded (base/standin_calls.h) with its page or kind, and answers Cancel.
#pragma once

#include <cstdint>

// The setup dialogs of the first (1) and second (2) listing.
bool ListingSetupDlg(int16_t which);
// The Info box and toolbox options dialog 699.
bool InfoBoxOptionsDlg();
