#include "plandraw/redraw_seams.h"

#include "M/store/vect_out_opts.h"
#include "base/standin_calls.h"
#include "tools/coord_input.h"

namespace {

int32_t gUsedPart = 0;
View3DSeamSetup gView3D;
VectOutDrawer gVectDrawer = nullptr;

}  // namespace


void HideTextCaret() { RecordStandInCall("HideTextCaret"); }
void ShowTextCaret() { RecordStandInCall("ShowTextCaret"); }
void RedrawTempLine() { RecordStandInCall("RedrawTempLine"); }
void RedrawPolyInput() { RecordStandInCall("RedrawPolyInput"); }
void RedrawGuideFeedback() { RecordStandInCall("RedrawGuideFeedback"); }
void RedrawOpeningFeedback() { RecordStandInCall("RedrawOpeningFeedback"); }

Coord gUserOrigin() {
  const Coord3D& o = CoordInput().userOrigin;
  return Coord{o.x, o.y};
}

bool IsLibPartUsed(int32_t partIndex) { return partIndex > 0 && partIndex == gUsedPart; }
void SetLibPartUsed(int32_t partIndex) { gUsedPart = partIndex; }

int16_t Draw3DVectOut() {
  // Noted with the fill mode it would draw with.
  int16_t fill = 0;
  GetVectOut3D(&fill, nullptr, nullptr, nullptr, nullptr, nullptr);
  RecordStandInCall("Draw3DVectOut", fill);
  return gView3D.vectOutResult;
}
View3DSeamSetup& View3DSeams() { return gView3D; }

int16_t Draw3DVectors(int16_t sinkKind, double scale, const tb::Rect* area, Box* box, double* pixPerUnit,
                      const VectOutSinks& sinks) {
  if (gVectDrawer == nullptr) return 0;
  return gVectDrawer(sinkKind, scale, area, box, pixPerUnit, sinks);
}
void SetVectOutDrawer(VectOutDrawer drawer) { gVectDrawer = drawer; }

void ResetRedrawSeams() {
  gUsedPart = 0;
  gView3D = View3DSeamSetup{};
}
