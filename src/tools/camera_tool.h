// The camera tool and the paths of camera sets.
//
// Cameras always belong to the current camera set. A path set (kind 0) keeps its cameras as a
// fly-through path, a network set (kind 10) joins them by links the user draws (a LINK block of
// 32-byte entries on the set), an orbit set (kind 11) holds one camera moving on a sphere around its
// target. A set's cameras form a double-linked chain: previous and next camera indexes, the first
// camera holding instead of a previous index the negated number of cameras in the set. Every chain
// walk here takes at most as many steps as the Camera table has records, so a damaged chain (a loop,
// an index out of range) ends the walk instead of running on.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "windows/view_camera_values.h"

// Set kinds.
constexpr int16_t kCamSetPath = 0;
constexpr int16_t kCamSetNetwork = 10;
constexpr int16_t kCamSetOrbit = 11;

// One entry of a network set's LINK block (32 bytes; an entry whose cameras are 0 is free). A camera
// takes part in at most kMaxCamLinks links.
struct CamLinkEntry {
  int16_t kind;    // 1
  int16_t pen;
  int32_t rsv4;
  int32_t camA;    // unique ids
  int32_t camB;
  Coord mid;       // the link's midpoint, where it is picked
};
static_assert(sizeof(CamLinkEntry) == 32);
constexpr int32_t kMaxCamLinks = 127;

// The camera set's path position: 1-based number of a camera in the chain, 0 none (a 32-bit field of
// the CamSet record).
constexpr int kCamSetPathPos = 116;

// The tension of the smooth path through the cameras (percent of the neighbour distances that the
// tangents take; 0 counts as 100): the camera display's one setting (CamAnim), which also scales the
// handles as they are drawn.
uint8_t& CamPathTension();

// The tool routine (tool 26).
void InputCamera(Coord click);

// For an orbit view (projection kind 11): the first camera's position relative to its target, and
// the eye height it implies (written into v).
void CalcOrbitFirstPos(View3DSettings* v, Coord* pos);
// Recomputes the tangent data of a camera from its neighbours and stores the record(s).
void UpdCamPathDir(int32_t cam);
// The tangent data of a camera at b with the neighbours a and c; the checksum is refreshed.
void CalcCamPathDir(Camera* rec, Coord a, Coord b, Coord c);
// The last camera of the current set (0 when none).
int32_t GetLastCamOfSet();
// UpdCamPathDir along the chain from first (a first of 0 beeps).
void UpdCamSetPath(int32_t first);
// The camera of the chain from first with the unique id; -1 when none.
int32_t FindCamByUnId(int32_t first, int32_t unId);
// The unique id of the first camera of the chain within 0.0001 of pt on both axes (its index into
// *index); 0 when none.
int32_t FindCamAtPos(int32_t first, Coord pt, int32_t* index);
// The n-th position (n from 3) of an orbit camera.
void CalcOrbitCamPos(const Camera& cam, int32_t n, Coord* pos);
// Snaps an orbit camera's position to its grid from the plan point (x, y); the step number.
int32_t SnapOrbitCamPos(Camera* cam, double x, double y);

// The camera tool's routine in the tool table.
void InstallCameraTool();
