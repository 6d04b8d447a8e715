// The print state that drawing code reads: whether a print job is drawing, the printer's horizontal
// resolution and the scale word of the page setup.
//
// Printing is not built yet; the state is set by whoever drives a print job (and by tests).
#pragma once

#include <cstdint>

bool IsPrinting();
int16_t GetPrinterHRes();   // dots per inch
int16_t GetPrintScaleWord();  // scale of the page setup
void SetPrintState(bool printing, int16_t hRes, int16_t scaleWord);
void ResetPrintState();  // not printing, 300 dpi, scale 100
