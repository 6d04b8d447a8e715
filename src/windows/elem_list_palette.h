// The element list palette's refresh after the marquee or the selection changed. The listings fill
// the palette; they install the refresh at start-up, and until then a refresh does nothing.
#pragma once

void UpdElemListPalette();
void SetElemListPaletteProc(void (*proc)());
