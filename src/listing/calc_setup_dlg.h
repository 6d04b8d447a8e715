// The setup dialogs of the Calculate menu. The area calculation's (1307) chooses how the calculation
// takes its rooms: those of the selection, those inside the marquee (on the current story only, or
// on every story), or those of a range of stories. The choice is kept in the listing state that the
// calculation reads (listing/list_state.h).
#pragma once

#include <cstdint>

constexpr int16_t kAreaCalcSetupDlg = 1307;

// Dialog 1307; true on OK, with the choice stored. Cancel stores nothing.
bool DoAreaCalcSetupDlg();
