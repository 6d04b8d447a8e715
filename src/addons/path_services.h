// The views of the current animation path that add-ons and the model files receive: the path
// options the fly-through and the sun study set before their run, the path's frame counts, and one
// 240-byte camera record per frame or per camera.
//
// Three paths: the camera path of the current camera set (its frames as the path computation
// interpolates them), the scripted path (the view keyframes, parallel views), and the sun study (the
// camera looks from the sun onto the centre of the current view, one frame per time step).
#pragma once

#include <cstdint>

#include "geom/view_projections.h"
#include "platform/toolbox/memory.h"

// What the last run's dialogs set: the path kind byte (non-zero: the keyframes, that is the cameras
// of the set or the views of the scripted path, only), the sun-study byte, the scripted-path byte,
// and five parameters; for the sun study the start minute of the day, the step in minutes, the
// city's time zone (minutes), its longitude and its latitude (minutes of arc).
struct PathOptions {
  uint8_t pathKind = 0;
  uint8_t sunStudy = 0;
  uint8_t scripted = 0;
  int16_t params[5] = {0, 1, 0, 0, 0};
};

void SetPathOptions(uint8_t pathKind, uint8_t sunStudy, int16_t startOrA, int16_t stepOrB, int16_t zone,
                    int16_t longitude, int16_t latitude);
void SetScriptPathFlag(bool flag);
const PathOptions& GetPathOptions();
void ResetPathOptions();

// The number of views of the path: the sun study's frame range (the 3D window state's first and last
// frame), else GetAnimFrameCount.
int32_t GetPathFrameCount(bool allCameras);
// The scripted path's frames (its keyframes with allCameras), else the camera path's: the cameras of
// the current set with allCameras, else all its frames. 0 without a path.
int32_t GetAnimFrameCount(bool allCameras);

// The sun study's camera record of frame number f: at minute start + (f - 1) x step of the plan's day
// the sun's altitude a and azimuth z (degrees) give the camera's direction from the centre of the
// current 3D view (its target), (cos a cos z, cos a sin z, sin a), at the view's eye distance, looking
// at the centre; the record's sun is that sun.
void MakeSunStudyView(int32_t frame, CameraViewRec* rec);
// The camera record looking from the sun at altitude and azimuth (degrees) onto that centre.
void MakeSunViewRec(double altitude, double azimuth, CameraViewRec* rec);

// count records into cams (resized to count x 240 bytes): with the sun study one per frame of its
// range (columns and rows get the first and last frame), else MakePathCameras. 0; -1111 when the
// handle cannot grow, -1 for a count below 1 or beyond the path.
int16_t MakePathViews(int32_t count, tb::Handle cams, int32_t* columns, int32_t* rows);
// For frames 1..count: the scripted path's views (parallel records), or the cameras of the current
// set in order (allCameras), or the camera of each animation frame with the in-between frames
// interpolated; each camera a perspective record. 0; -1111 or -1 as MakePathViews.
int16_t MakePathCameras(bool allCameras, int32_t count, tb::Handle cams);
