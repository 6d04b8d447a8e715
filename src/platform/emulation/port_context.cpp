/*
 * Fetches a port's two device contexts through GetPortContext, told apart by index 0 or 1.
 */
#include "platform/emulation/port_context.h"

#include "platform/win32/gdi_dc.h"

namespace emu {

w32::HDC GetPortHDC(tb::GrafPtr port) { return w32::GetPortContext(port, 0); }
w32::HDC GetPortHDC2(tb::GrafPtr port) { return w32::GetPortContext(port, 1); }

}  // namespace emu
