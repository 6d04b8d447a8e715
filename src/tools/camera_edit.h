// The camera tool on the cameras of the current camera set: a path camera's position, target,
// direction and path tangent handles, a network camera's position (the target follows), direction,
// target and body (dropped on another camera, the two change places in the chain), an orbit
// camera's direction, position on its orbit and the orbit itself, and the middle point of a link of
// a network set. The edited camera is replaced by a copy in a new slot (RenewCamera) that the set's
// chain and current camera follow, so that undo brings the old one back whole.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "tools/camera_tool.h"

// By the hit: a camera (sub 1..5 and the orbit positions) or a link of the current set.
void EditCameraHit(const SelItem& hit);
// True when the camera tool leaves the hit alone before any undo step opens: the current set is a
// path whose display is off, and the hit is on one of the points that only the shown path offers
// (sub-index below 3: the path tangent handles).
bool CameraHitIgnored(const SelItem& hit);
void EditCamera(int32_t camera, int16_t sub);
void MoveCamLinkPoint(int32_t set, int32_t link);

// A copy of the camera in a new slot that takes its place in the set's chain (and as the set's
// current camera); the old one is removed undoably. The copy's index, 0 when no slot was free.
int32_t RenewCamera(int32_t camera);

// mode 0: a circle of radius about centre follows the cursor; mode 1: an arrow at angle. True when
// given and not on the centre.
bool InputCamAngle(int16_t mode, Coord* point, double angle, Coord centre, double radius);
// A path tangent handle of camera (prev and next its neighbours, 0 none): nextSide the handle
// towards the next camera.
bool InputCamTangent(int32_t prev, int32_t camera, int32_t next, bool nextSide, Coord* out);

// The stored length of a path handle dropped at distance from its camera: the handle is drawn at
// the tension's percentage of it (a tension of 0 counts as 100).
double CamHandleLength(double distance, uint8_t tension);
// The cameras' contents exchanged but for their places in the chain.
void SwapCameraContents(Camera* a, Camera* b);
// The set's link entries, and a new LINK block holding them (0 when it could not be stored).
std::vector<CamLinkEntry> ReadCamLinks(const CamSet& set);
int32_t StoreCamLinks(const std::vector<CamLinkEntry>& links);
