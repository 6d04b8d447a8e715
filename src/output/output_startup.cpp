/*
 * Outline fonts count as present once at least one installed face is found.
 */
#include "output/output_startup.h"

#include "platform/win32/gdi_fonts.h"

bool CheckOutlineFonts() { return w32::CountInstalledFaces() > 0; }
