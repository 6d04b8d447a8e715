// The Windows device contexts the emulation keeps for its ports: the first one for drawing in the
// port and a second one beside it.
#pragma once

#include "platform/toolbox/quickdraw_types.h"
#include "platform/win32/gdi_types.h"

namespace emu {

w32::HDC GetPortHDC(tb::GrafPtr port);
w32::HDC GetPortHDC2(tb::GrafPtr port);

}  // namespace emu
