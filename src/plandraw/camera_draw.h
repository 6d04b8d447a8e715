// The cameras of the current camera set on the plan: the fly-through path with its steps, the camera
// symbols of the three set kinds (path cameras with their camera line, icon, view cone and angle
// handle; network cameras with their circles, direction triangle, name and the links between them;
// the orbit camera with its elevation circles and turn lines), drawn only on the screen targets.
//
// Marks keep their screen size: u, the unit of the symbols, is the model size of 100 pixels. A mark
// drawn around a point shows only when its circle's box meets the zoom rectangle shown.
//
// While recording each camera leaves a 16-byte opcode-46 record in gTopDispList (kind bit 0: it is the
// set's last camera, bit 1: its first) and its snap points (kind 38); each link drawn with a network
// camera an opcode-52 record (its link number) and, with the link's second camera, the link point
// (kind 51, sub the link number, index the camera set). The replays of 46 and 52 draw from the
// records of the tables.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

constexpr uint8_t kSnapKindCamera = 38;
constexpr uint8_t kSnapKindCamLink = 51;

// The camera path display mode (0, 1: no path; 2: the path; 3: the path and the view lines of its
// steps), a setting of the 3D views' camera path.
uint8_t& CamPathDisplayMode();

// The camera fields the drawing reads beside the named ones of the record.
struct CameraLook {
  double angle;      // the angle handle's direction, degrees
  double viewAngle;  // degrees
  int16_t flags;     // kind 11: 2 exchanges eye and target
  int16_t elevSteps; // kind 11: elevation steps per half turn
  int16_t turnSteps; // kind 11: steps per full turn
  double lowElev;    // kind 11: degrees
  double highElev;
  double radius;     // kind 11: the orbit radius
};
CameraLook GetCameraLook(const Camera& rec);

// Whether a mark of that radius around the point meets the zoom rectangle shown.
bool IsMarkInView(Coord centre, double radius);

// The two ends of a path camera's view cone: the target moved across the plan direction by
// h tan(view angle / 2), h the distance from eye to target in space.
void CalcCamConeEnds(Coord eye, Coord target, double heightDiff, double viewAngleDeg, Coord out[2]);

// An orbit camera's rings: c elevation circles and their radii; the radius the turn lines start at and
// the one they end at. The count is at least 1 (one circle at the lower elevation when the range holds
// no step).
struct OrbitRings {
  std::vector<double> radii;
  std::vector<double> elevations;  // radians
  double turnFrom;
  double turnTo;
  int32_t turns;
};
void CalcOrbitRings(const CameraLook& look, OrbitRings* out);

// The snap points of a camera in registration order (sub, model point); isFirst and isLast as the
// drawer passes them.
struct CamSnapPoint {
  int16_t sub;
  Coord pt;
};
void CalcCameraSnapPoints(const Camera& rec, bool isLast, bool isFirst, std::vector<CamSnapPoint>* out);

// Drawers. The camera path and the whole camera set are drawn through DrwCamPath and DrwCamSet of
// plandraw/plan_draw_services.h, which reach the path pass and the camera-set drawer installed here.
void DrwCameraSymbol(bool isLast, bool isFirst, const Camera& rec);
void DrwCamera(int32_t index);
// The path of the current camera set by the path display mode (the pass DrwCamPath runs).
void DrwCamPathSteps();
// What works out the current set's path frames before the path is drawn (filled at start-up; unset,
// the frames are drawn as they were last worked out).
void SetCamPathCalc(void (*calc)());
// The path and every camera of the set when it is the current one (the drawer DrwCamSet runs).
void DrwCamSetCameras(int32_t camSet);

// Installs the camera and camera-set drawers, the path pass and the replays of 46 and 52.
void InstallCameraDrawers();
