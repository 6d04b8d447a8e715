/*
 * Holds the vector output options in one program-wide record, translates the line and hatch flags
 * to and from their dialog codes, and answers the drawing code's questions about the modes. The
 * last function joins the line flag with the current model's pass results to pick the polygons to
 * read.
 */
#include "M/store/vect_out_opts.h"

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_store.h"

namespace {

// The initialisers are the defaults, which a reset restores by assigning a fresh record. That
// includes the two byte options, which SetVectOut3D leaves alone.
struct VectOutOpts {
  int16_t fill = 4;
  int16_t contour = 4;
  int16_t shade = 2;
  bool line = true;
  bool hatch = false;
  int16_t lineMode = 3;
  uint8_t pieces = 0;
  uint8_t flag2 = 0;
};
VectOutOpts gOpts;

// The status slots of the visible-polygon pass and of the merge pass; a pass has a result when its
// status word holds a complete or partial mark.
constexpr int16_t kVisiblePgonSlot = 10;
constexpr int16_t kMergePgonSlot = 11;
// Either of the bits 4 and 8 is enough; other bits in the status word do not count.
bool PassHasResult(int16_t slot) { return (m3d::GetModelSlot(slot) & 0xC) != 0; }

}  // namespace

void ResetVectOut3D() { gOpts = VectOutOpts{}; }

void SetVectOut3D(int16_t fill, int16_t contour, int16_t shade, int16_t lineCode, int16_t hatchCode,
                  int16_t lineMode) {
  gOpts.fill = fill;
  gOpts.contour = contour;
  gOpts.shade = shade;
  // Codes other than 2 act in opposite ways: code 0 for both clears the line flag and sets the
  // hatch flag, and both then read back as 1.
  gOpts.line = lineCode == 2;
  gOpts.hatch = hatchCode != 2;
  gOpts.lineMode = lineMode;
}

void GetVectOut3D(int16_t* fill, int16_t* contour, int16_t* shade, int16_t* lineCode, int16_t* hatchCode,
                  int16_t* lineMode) {
  if (fill != nullptr) *fill = gOpts.fill;
  if (contour != nullptr) *contour = gOpts.contour;
  if (shade != nullptr) *shade = gOpts.shade;
  if (lineCode != nullptr) *lineCode = gOpts.line ? 2 : 1;
  if (hatchCode != nullptr) *hatchCode = gOpts.hatch ? 1 : 2;
  if (lineMode != nullptr) *lineMode = gOpts.lineMode;
}

void SetVectOut3D(const VectOutSettings& in) {
  SetVectOut3D(in.fillMode, in.contourMode, in.shadeMode, in.lineFlag, in.hatchFlag, in.lineMode);
}

void GetVectOut3D(VectOutSettings* out) {
  if (out == nullptr) return;
  GetVectOut3D(&out->fillMode, &out->contourMode, &out->shadeMode, &out->lineFlag, &out->hatchFlag, &out->lineMode);
}

// Mode 4 answers yes to both the line and the polygon question, mode 1 to neither.
bool VectOutFillLines() { return gOpts.fill == 2 || gOpts.fill == 4; }
bool VectOutFillPolys() { return gOpts.fill == 3 || gOpts.fill == 4; }
bool VectOutContourLines() { return gOpts.contour == 2 || gOpts.contour == 4; }
bool VectOutContourPolys() { return gOpts.contour == 3 || gOpts.contour == 4; }
bool VectOutShades() { return gOpts.shade == 2; }
bool VectOutShadeFills() { return gOpts.shade == 3; }
bool VectOutLineMode1() { return gOpts.lineMode == 1; }
int16_t GetVectOutLineMode() { return gOpts.lineMode; }
bool GetVectOutHatch() { return gOpts.hatch; }

void SetVectOutFlag(uint8_t on) { gOpts.pieces = on; }
bool GetVectOutFlag() { return gOpts.pieces != 0; }
void SetVectOutFlag2(uint8_t value) { gOpts.flag2 = value; }
uint8_t GetVectOutFlag2() { return gOpts.flag2; }

bool PrepVectOutPgons(uint8_t* lineFlag) {
  if (lineFlag != nullptr) *lineFlag = gOpts.line ? 1 : 0;
  if (gOpts.line) {
    // Tested first so that a finished merge wins over the visible polygons it would otherwise be
    // redone from.
    if (PassHasResult(kMergePgonSlot)) {
      m3d::UseCHPgons();
      return false;
    }
    if (PassHasResult(kVisiblePgonSlot)) {
      m3d::UseOHPgons();
      return true;
    }
    // Neither pass has a result, so the current polygon pair stays as it was. A false result alone
    // therefore does not tell the caller that a pair was chosen.
    return false;
  }
  if (PassHasResult(kVisiblePgonSlot)) m3d::UseOHPgons();
  return false;
}
