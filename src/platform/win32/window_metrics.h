// Win32 records of window geometry: the sizes a window may be tracked to. (The text metrics of a
// dialog font are platform/win32/dialog_boxes.h's, the dialog base units host_windows.h's.)
#pragma once

#include <cstdint>

#include "platform/win32/gdi_types.h"

namespace w32 {


struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

}  // namespace w32
