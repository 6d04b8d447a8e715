// The 3D window state: the view records of the two 3D window kinds (27 for the floor plan, 28 for
// the library-part drawing windows), the settings the current model was built with, the drawing
// method's remembered sub-choices, and the flags that say whether the 3D window's picture or model
// is out of date. The 3D menu reads and writes them. The drawing method itself lives in the 3D
// environment record (GetView3DMethod, M/store/view3d_access.h), which the plan file keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/windows.h"

// The projection of a 3D window as the user sets it, or as a camera gives it (176 bytes). The
// reserved fields are carried along by every copy and never written by the 3D views.
struct Proj3DSettings {
  uint8_t perspective;   // 1: a perspective from an eye point; 0: a parallel projection
  uint8_t rsv1[7];
  double viewAngle;      // degrees: the direction a parallel projection looks from, ccw from the x axis
  double sunAzimuth;     // degrees, ccw from the plan's x axis
  double sunAltitude;    // degrees above the horizon
  double rsv32;
  Coord3D viewPoint;      // the eye point, model units
  Coord3D targetPoint;
  double viewCone;       // full opening angle of the view cone, degrees
  double rollAngle;      // degrees the image's up direction is tilted sideways
  double rsv104;
  int16_t projKind;      // parallel projection kind; 15 = free axonometry
  int16_t rsv114[3];
  double xAxisLen;       // the images of the model's unit axes in a parallel projection
  double xAxisAngle;
  double yAxisLen;
  double yAxisAngle;
  double zAxisLen;
  double zAxisAngle;
  double rsv168;
};
static_assert(sizeof(Proj3DSettings) == 176);
static_assert(offsetof(Proj3DSettings, viewAngle) == 8 && offsetof(Proj3DSettings, sunAzimuth) == 16 &&
              offsetof(Proj3DSettings, sunAltitude) == 24 && offsetof(Proj3DSettings, viewPoint) == 40 &&
              offsetof(Proj3DSettings, targetPoint) == 64 && offsetof(Proj3DSettings, viewCone) == 88 &&
              offsetof(Proj3DSettings, rollAngle) == 96 && offsetof(Proj3DSettings, projKind) == 112 &&
              offsetof(Proj3DSettings, xAxisLen) == 120 && offsetof(Proj3DSettings, zAxisAngle) == 160);

// The six axis values of a parallel projection in field order (x length, x angle, y ..., z ...).
inline const double* AxisValues(const Proj3DSettings& p) { return &p.xAxisLen; }

// The form in which the dialogs show a sun azimuth: above 360 reduced by 360 until it is 360 or
// less; smaller values, negative ones included, stay as they are.
double ReduceAngle360(double angle);

// The projection a 3D window starts with in a new plan: the standard parallel projection that the 3D
// view state starts with (its kind 7, record kind 6) seen from 270 degrees, with that kind's axes,
// the sun of the factory light settings (azimuth 270, altitude 35), and for a switch to a
// perspective a camera 10 m in front of the origin at eye height looking at it along the same
// direction, with a 60-degree cone.
Proj3DSettings DefaultProjSettings();

// The settings with which the current model was built (the 3D build records them; the 3D menu
// compares them with the 3D filter, the selection and the marquee of the next build).
struct ModelBuiltWith {
  int16_t drawMethod;
  int16_t contentsMode;   // 0 no model, 1 the whole model, 2 a story range, 3 the selected elements,
                          // 4 a marquee area
  int16_t firstStory;
  int16_t lastStory;
  uint8_t wholeModel;
  uint8_t areaByte;       // the filter's marquee-cuts byte
  uint8_t switches[5];    // walls and columns, objects and lamps, slabs, roofs, doors and windows
  uint8_t rsv15[9];
  double area[4];         // the marquee area's box
  uint8_t forceRebuild;   // contents mode 3: build again whatever the selection holds
  uint8_t rsv57[7];
};
static_assert(sizeof(ModelBuiltWith) == 64 && offsetof(ModelBuiltWith, area) == 24 &&
              offsetof(ModelBuiltWith, forceRebuild) == 56);

struct View3DWinState {
  Proj3DSettings planViewRec = DefaultProjSettings();
  Proj3DSettings partViewRec = DefaultProjSettings();
  ModelBuiltWith builtWith{};
  int32_t methodVariantA = 1;  // 1 or 2
  int32_t methodVariantB = 1;  // 1 or 2
  int32_t methodShading = 1;   // 1, 2 or 3
  uint8_t view3DPending = 0;   // the 3D picture is incomplete or must be drawn again
  uint8_t model3DStale = 0;    // the model must be built again
  uint32_t builtPlanSerial = 0;  // the floor plan's change serial when the model was last built
  uint16_t buildOptions = 0;   // the model build's option word (bits 0 and 1)
  int16_t firstFrame = 1;
  int16_t lastFrame = 1;
  int16_t prevFirstFrame = 1;
  int16_t prevLastFrame = 1;
  uint8_t movieState = 0;      // the movie generators' state byte and frame pointer
  int32_t movieFrame = 0;
};
View3DWinState& View3DWin();
// The state, and the drawing method, back to their start values.
void ResetView3DWin();

// The plan-side record as a plan file keeps it (the first 176 bytes of its 3D settings section):
// PutPlanViewRec writes the record in force; TakePlanViewRec takes a record read from a file when it
// can be a projection (perspective byte 0 or 1, a parallel kind 0 to 15, every value finite, axes
// that are not all of length 0, as the files written before the record was kept hold) and answers
// false, the record unchanged, otherwise. ResetPlanViewRec: a new plan's record.
void PutPlanViewRec(uint8_t* out);
bool TakePlanViewRec(const uint8_t* in);
void ResetPlanViewRec();

// The view each 3D window was drawn with (nothing stored: false).
bool GetWinView3D(tb::WindowPtr window, Proj3DSettings* view);
void SetWinView3D(tb::WindowPtr window, const Proj3DSettings& view);
void ForgetWinView3D(tb::WindowPtr window);
