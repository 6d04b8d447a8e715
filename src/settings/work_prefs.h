// The program-wide working settings that the preferences dialog edits and that no other module
// keeps: the decimals of the dialogs' angle fields, the drawing of other stories, the 3D and report
// options, the periodic save, the input options, the start-up document switch, the dimension
// standard the current formats came from, the snap directions, the polygon editing options, the
// plan display settings that no drawing module keeps and the contour settings of the element
// fitting options. The factory settings texts read
// and write them, so they come from the preferences file at start and go back into it at quit.
#pragma once

#include <cstdint>

// The snap directions: the orthogonal ones and two user angles in degrees (tools/snap_dirs.h builds
// its list from them).
struct SnapDirSettings {
  uint8_t orthoOn = 1;
  uint8_t user1On = 0;
  double user1Deg = 30;
  uint8_t user2On = 0;
  double user2Deg = 60;
};
SnapDirSettings& SnapDirPrefs();

struct WorkPrefsRec {
  int16_t dlgAngleDecimals = 2;    // decimals of the dialogs' angle fields
  int16_t belowStoryValue = 0;     // how slabs and roofs of the story below are drawn
  int16_t aboveStoryValue = 0;     // and of the story above
  uint8_t auto3DRebuild = 1;       // the 3D window rebuilds its model by itself
  uint8_t auto3DWindow = 1;        // a 3D command opens the 3D window when there is none
  uint8_t progressFlag = 1;        // the progress window is shown
  uint8_t keep3DViewOnRebuild = 0; // a rebuilt 3D model keeps its view
  int16_t reportMode = 3;          // bit 0 report by alerts, bit 1 in the report window
  int16_t envOption = 0;           // the short option of the 3D environment
  int16_t periodicSave = 0;        // 1: the plan's global data is saved periodically
  int16_t saveByCount = 0;         // 0 after a time, 1 after a number of changes
  int16_t saveInterval = 18000;    // ticks (1/60 s)
  int16_t saveCount = 50;          // changes
  uint8_t keepBackupOnSave = 0;    // a save keeps the previous file under a backup name
  uint8_t elemCheckOn = 0;         // element checksums are checked after each input
  int16_t cursorSnapValue = 3;     // the range of the cursor snap
  int16_t pointInputMode = 1;      // 1 points by the mouse, 2 by coordinates
  uint8_t planRedrawFlag = 0;      // read by the plan window's redraw
  uint8_t fillDrawMode = 0;        // 0 plain, 1 patterned polygon fills
  uint8_t skipStartDialog = 0;     // the start-up document dialog is skipped
  int16_t currentDimStd = 0;       // the dimension standard of the current formats, 0 custom
};
WorkPrefsRec& WorkPrefs();

// The settings of the polygon editing that dialog 256 edits.
struct PolyEditOptionsRec {
  uint8_t flags[6] = {1, 1, 1, 1, 1, 0};  // items 6 to 11, 1 when on
  int16_t polyEditMode = 1;                // 1 the clicked element, 2 every selected element
  int16_t polyAngleMode = 0;               // 0 any, 1 none, 2 right angle, 3 polyAngle
  double polyAngle = 0.0;                  // radians
};
PolyEditOptionsRec& PolyEditOptions();

// How arcs and splines are divided into chords when elements are fitted along them (the element
// contours of tools/elem_contour.h read them; dialog 1998 edits them).
enum : uint8_t {
  kArcSegsPerCircle = 0,  // segCount chords per full circle (per Bezier piece for splines)
  kArcSegsPerArc = 1,     // segCount chords per arc (per Bezier piece for splines)
  kArcSegsByChordTol = 2, // chords whose deviation from the curve stays within chordTol
  kArcSegsByLength = 3,   // chords of segLength
};

struct ContourSettings {
  uint8_t arcSegMode = kArcSegsPerCircle;
  uint8_t arcsToSegs = 0;  // 1: no arc list is made; arcs are always divided
  int16_t segCount = 36;
  double chordTol = 0.01;  // model units
  double segLength = 0.5;  // model units
};

// The contour settings in force (36 chords per full circle until changed).
ContourSettings& ContourSets();
// Back to the defaults.
void ResetContourSettings();

// The display settings of dialog 1253 that no drawing module keeps (the others live in the plan
// drawing's own records: the fills', the display options' and the redraw flag of the Options menu).
struct PlanDisplayExtras {
  uint8_t redrawFlag2 = 1;        // a copy of the redraw flag, taken on OK
  uint8_t roofOutlines = 1;       // item 7
  uint8_t pictFrames = 1;         // item 11
  uint8_t cutPlaneMarkers = 1;    // item 12
  uint8_t selFeedback = 1;        // item 16
  uint8_t roomDisplay = 1;        // item 17 (pop-up entry)
  int16_t lineDisplayMode = 1;    // 1 or 3
  int16_t lineDisplayLevel = 5;   // up to 5 draft, above 5 detailed
};
PlanDisplayExtras& PlanDisplaySettings();

// The autosave mode the undo log and the windows read (0 off, 1 by count, 2 by time) for a periodic
// save switch and its kind.
int16_t AutosaveModeOf(int16_t periodicSave, int16_t saveByCount);

// Out-of-range values (as a damaged preferences file may hold) back to their defaults.
void CheckPolyEditOptions(PolyEditOptionsRec* o);
void CheckPlanDisplayExtras(PlanDisplayExtras* d);
void CheckContourSettings(ContourSettings* c);

// Back to the values at start (tests and a new session).
void ResetWorkPrefs();
