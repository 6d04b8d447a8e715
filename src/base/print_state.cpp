/*
 * Keeps resolution and scale word privately, but writes the printing flag and pixel limit to
 * shared variables, all through one setter so they change together.
 */
#include "base/print_state.h"

#include "base/draw_modes.h"
#include "base/number_texts.h"

namespace {

int16_t gHRes = 300;
int16_t gScaleWord = 100;

}  // namespace

bool IsPrinting() { return gPrinting() != 0; }
int16_t GetPrinterHRes() { return gHRes; }
int16_t GetPrintScaleWord() { return gScaleWord; }

void SetPrintState(bool printing, int16_t hRes, int16_t scaleWord) {
  gPrinting() = printing ? 1 : 0;
  gPixLimit = printing ? kPrintPixLimit : kScreenPixLimit;
  gHRes = hRes;
  gScaleWord = scaleWord;
}

void ResetPrintState() { SetPrintState(false, 300, 100); }
