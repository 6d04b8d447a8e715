// The shared-project palette (dialog 1329): what the shared project set up when it opened the
// palette, and the palette's finishing and closing. The palette's pages, its member list and the
// sign-in belong to the shared project, which sits above this layer and is reached through the
// palette seams (windows/palette_dispatch.h).
#pragma once

#include <cstdint>

#include "dialogs/dialog_utils.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

struct SharedPaletteSetup {
  int32_t listCount = 0;                // entries of the palette's item-42 list; 0 once it finished
  tb::Handle listData = nullptr;        // that list's data (disposed of by the finishing)
  PagedDlgRec paged{};                  // the palette's template and the item list joined from its pages
  int32_t chosenIndex = -1;             // the member the pages chose (1-based in the member list), -1 none
  int16_t chosenMemberId = 0;           // set by the finishing: 0 none, -1 no member chosen, else its id
  tb::Handle pendingReserve = nullptr;  // the 'LOCK' record the pages fill (disposed of by the finishing)
};
SharedPaletteSetup& SharedPalette();

// Finishes the palette with the item that ended it (1 sign in, 2 cancel), the sign-in mode (1-4, 0
// when cancelled), the full-access and the partial-copy options: the chosen member's id is written;
// after sign in with a member and a mode of 1 or 2 the pending reservation goes into the reservation
// list; the pending record and the list data are disposed of and the sign-in runs. Its result is
// the sign-in's (0 signed in).
int16_t FinishCohortixPalette(int16_t item, int16_t mode, bool fullAccess, bool partialCopy);
// The palette window closes: its kept dialog resources are released, a palette closed before it
// finished is finished as cancelled, and the shared project is no longer active.
void CloseSharedPalette(tb::WindowPtr window);

void ResetSharedPalette();
