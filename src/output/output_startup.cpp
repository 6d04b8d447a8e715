#include "output/output_startup.h"

#include "base/standin_calls.h"
#include "platform/win32/gdi_fonts.h"

int16_t InitDigitizer() {
  RecordStandInCall("InitDigitizer");
  return 0;
}

bool CheckOutlineFonts() { return w32::CountInstalledFaces() > 0; }
