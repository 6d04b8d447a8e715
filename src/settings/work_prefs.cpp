/*
 * Holds one shared record per settings group and hands out references to it, so a change made
 * through one is seen by later readers. The Check functions mend only the bad fields of the record
 * they are given, taking each default from a fresh record. Resets assign in place, so references
 * already handed out stay valid.
 */
#include "settings/work_prefs.h"

#include <cmath>

namespace {

SnapDirSettings gSnap;
WorkPrefsRec gWork;
PolyEditOptionsRec gPolyEdit;
PlanDisplayExtras gDisplayExtras;
ContourSettings gContour;

// A byte such as 7 counts as on and is stored as 1.
uint8_t Flag(uint8_t v) { return v != 0 ? 1 : 0; }

}  // namespace

SnapDirSettings& SnapDirPrefs() { return gSnap; }
WorkPrefsRec& WorkPrefs() { return gWork; }
PolyEditOptionsRec& PolyEditOptions() { return gPolyEdit; }
PlanDisplayExtras& PlanDisplaySettings() { return gDisplayExtras; }
ContourSettings& ContourSets() { return gContour; }
void ResetContourSettings() { gContour = ContourSettings{}; }

void CheckPolyEditOptions(PolyEditOptionsRec* o) {
  const PolyEditOptionsRec d;
  for (uint8_t& f : o->flags) f = Flag(f);
  if (o->polyEditMode != 1 && o->polyEditMode != 2) o->polyEditMode = d.polyEditMode;
  if (o->polyAngleMode < 0 || o->polyAngleMode > 3) o->polyAngleMode = d.polyAngleMode;
  // An angle is kept within one turn either way, as the dialog's field allows.
  if (!std::isfinite(o->polyAngle) || std::fabs(o->polyAngle) > 2 * M_PI) o->polyAngle = d.polyAngle;
}

void CheckPlanDisplayExtras(PlanDisplayExtras* x) {
  const PlanDisplayExtras d;
  x->redrawFlag2 = Flag(x->redrawFlag2);
  x->roofOutlines = Flag(x->roofOutlines);
  x->pictFrames = Flag(x->pictFrames);
  x->cutPlaneMarkers = Flag(x->cutPlaneMarkers);
  x->selFeedback = Flag(x->selFeedback);
  if (x->roomDisplay < 1 || x->roomDisplay > 3) x->roomDisplay = d.roomDisplay;
  if (x->lineDisplayMode != 1 && x->lineDisplayMode != 3) x->lineDisplayMode = d.lineDisplayMode;
  if (x->lineDisplayLevel < 0) x->lineDisplayLevel = d.lineDisplayLevel;
}

void CheckContourSettings(ContourSettings* c) {
  const ContourSettings d;
  if (c->arcSegMode > kArcSegsByLength) c->arcSegMode = d.arcSegMode;
  c->arcsToSegs = Flag(c->arcsToSegs);
  if (c->segCount < 1) c->segCount = d.segCount;
  if (!std::isfinite(c->chordTol) || c->chordTol <= 0.0) c->chordTol = d.chordTol;
  if (!std::isfinite(c->segLength) || c->segLength <= 0.0) c->segLength = d.segLength;
}

// Only a switch of exactly 1 turns autosave on: (1, 1) gives 1, (1, 0) gives 2 and (0, 1) gives 0.
int16_t AutosaveModeOf(int16_t periodicSave, int16_t saveByCount) {
  if (periodicSave != 1) return 0;
  return saveByCount != 0 ? 1 : 2;
}

void ResetWorkPrefs() {
  gSnap = SnapDirSettings{};
  gWork = WorkPrefsRec{};
  gPolyEdit = PolyEditOptionsRec{};
  gDisplayExtras = PlanDisplayExtras{};
  gContour = ContourSettings{};
}
