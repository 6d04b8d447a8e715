#include "plandraw/pen_table.h"

#include "base/pen_colours.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/poly_fill.h"

namespace {

constexpr int kPenCount = 256;

struct PenEntry {
  tb::RGBColor color;
  bool rgb;
  int16_t pixWidth;
  double widthMM;
};

PenEntry gPens[kPenCount];
bool gLoaded = false;
int gDepth = 0;

void Load() {
  for (int16_t pen = 0; pen < kPenCount; ++pen) {
    PenEntry& e = gPens[pen];
    e.rgb = ResolvePenColor(pen, &e.color);
    e.pixWidth = LookupPenPixWidth(pen);
    e.widthMM = LookupPenWidthMM(pen);
  }
  gLoaded = true;
}

}  // namespace

PenTableScope::PenTableScope() {
  if (gDepth++ == 0) Load();
}

PenTableScope::~PenTableScope() {
  if (gDepth > 0 && --gDepth == 0) {
    gLoaded = false;
    DropKeptFillSegs();  // the redraw's scratch goes with it
  }
}

bool PenTableLoaded() { return gLoaded; }

bool PenTableColor(int16_t pen, bool* rgb, tb::RGBColor* color) {
  // Pen 101 takes the colour of each record or room that uses it (set just before), so it is never
  // served from the table.
  if (!gLoaded || pen < 0 || pen >= kPenCount || pen == kLastProgramPen) return false;
  *rgb = gPens[pen].rgb;
  *color = gPens[pen].color;
  return true;
}

bool PenTablePixWidth(int16_t pen, int16_t* width) {
  if (!gLoaded || pen < 0 || pen >= kPenCount) return false;
  *width = gPens[pen].pixWidth;
  return true;
}

bool PenTableWidthMM(int16_t pen, double* mm) {
  if (!gLoaded || pen < 0 || pen >= kPenCount) return false;
  *mm = gPens[pen].widthMM;
  return true;
}

void DropPenTable() { gLoaded = false; }
