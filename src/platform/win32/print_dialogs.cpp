#include "platform/win32/print_dialogs.h"

#include <cstring>

#include "platform/emulation/print_state.h"

namespace w32 {

BOOL PrintDlgA(PRINTDLGA* pd) {
  SetCommDlgError(CDERR_INITIALIZATION);
  (void)pd;
  return 0;
}

LONG DeviceCapabilitiesA(LPCSTR, LPCSTR, WORD, char*, const DEVMODEA*) { return -1; }

}  // namespace w32
