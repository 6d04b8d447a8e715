// The modal loop of the option dialogs: OK (1) or Cancel (2) ends it; every other hit goes to onHit,
// and after each turn every item an item procedure queued goes to onPending.
#pragma once

#include <cstdint>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "platform/toolbox/dialogs.h"

template <typename OnHit, typename OnPending>
int16_t RunOptionsModal(OnHit&& onHit, OnPending&& onPending) {
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    while (PopPendingItem(&pending)) onPending(pending);
    if (hit == 1 || hit == 2) return hit;
    onHit(hit);
  }
}
