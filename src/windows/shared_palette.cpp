/*
 * Holds the single setup record of the shared-project palette and ends the palette by finishing it
 * or closing its window. Finishing settles the member, offers the pending reservation for storing,
 * frees both handles and then calls the sign-in seam. A positive list count marks a palette still
 * unfinished.
 */
#include "windows/shared_palette.h"

#include "dialogs/dialog_context.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "windows/palette_dispatch.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"

namespace {

SharedPaletteSetup gSetup;

void DisposeAndClear(tb::Handle* h) {
  if (*h != nullptr) tb::DisposeHandle(*h);
  *h = nullptr;
}

}  // namespace

SharedPaletteSetup& SharedPalette() { return gSetup; }

int16_t FinishCohortixPalette(int16_t item, int16_t mode, bool fullAccess, bool partialCopy) {
  SharedPaletteSetup& s = gSetup;
  const PaletteSeams& seams = PaletteSeamTable();
  if (item == 2) {
    s.chosenIndex = -1;
    s.chosenMemberId = 0;
  } else {
    // The index is 1-based, so 0 or -1 skips the lookup and gives -1.
    const int16_t id = s.chosenIndex > 0 && seams.memberIdAt != nullptr ? seams.memberIdAt(s.chosenIndex) : -1;
    s.chosenMemberId = id > 0 ? id : -1;
  }
  if (item == 1 && s.chosenMemberId > 0 && mode <= 2) {
    // Must run before the pending record is disposed of; if storing fails, sign-in proceeds with
    // member 0.
    const bool stored = seams.storePendingReservation != nullptr && seams.storePendingReservation(s.pendingReserve, s.chosenMemberId);
    if (!stored) s.chosenMemberId = 0;
  }
  DisposeAndClear(&s.pendingReserve);
  DisposeAndClear(&s.listData);
  // Keeps a later CloseSharedPalette from finishing again as cancelled.
  s.listCount = 0;
  const int16_t signedIn = seams.signInSharedProject != nullptr
                               ? seams.signInSharedProject(s.chosenMemberId, mode, fullAccess, partialCopy)
                               : int16_t{-1};
  if (item == 1) DrawCtlBoxItem();
  return signedIn;
}

void CloseSharedPalette(tb::WindowPtr window) {
  ReleasePagedDialog(&gSetup.paged);
  if (gSetup.listCount > 0) {
    FinishCohortixPalette(2, 0, false, false);
    if (window != nullptr && SelectDlgOfWin(window)) emu::MSetPort(reinterpret_cast<tb::GrafPtr>(window));
  }
  SharedProject().active = false;
}

void ResetSharedPalette() {
  ReleasePagedDialog(&gSetup.paged);
  DisposeAndClear(&gSetup.pendingReserve);
  DisposeAndClear(&gSetup.listData);
  // Overwrites the handle fields, so their storage is released first.
  gSetup = SharedPaletteSetup{};
}
