/*
 * Holds one record of camera settings that starts from built-in defaults and is handed out by
 * reference, so changes last until a reset copies the defaults back.
 */
#include "windows/view_camera_values.h"

#include <cstring>

namespace {

View3DSettings Defaults() {
  View3DSettings v{};
  v.viewD32 = 0.0;
  v.viewD40 = 60.0;
  v.camHeight = 1.7;
  v.targetHeight = 1.7;
  v.pen = 1;
  v.holdFrames = 0;
  v.rowsPerHalfTurn = 4;
  v.posPerTurn = 12;
  std::strcpy(v.camName, "Camera 1");
  v.lowElev = 0.0;
  v.highElev = 60.0;
  v.orbitRadius = 10.0;
  return v;
}

View3DSettings gView = Defaults();

}  // namespace

View3DSettings& CurView3D() { return gView; }
void ResetView3D() { gView = Defaults(); }
