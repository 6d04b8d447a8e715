// The projection of the 3D view set from a view record's camera: the projection code with the eye,
// the view direction, the target and the perspective values. A perspective (code 8) becomes the view
// state's camera projection, which the model pass cuts the model by (the view frame's planes, the
// near plane among them) and projects through, so that the 3D window draws what the camera sees.
#pragma once

#include <cstdint>

struct View3DProjection {
  int16_t code;       // 8: a perspective; the parallel codes are set from their axes by the caller
  double eye[3];
  double direction;   // degrees: the plan direction from the target to the eye
  double target[3];
  double persp[2];    // the view cone (degrees) and the roll angle about the line of sight (degrees)
};

constexpr int16_t kPerspViewCode = 8;
// The view cone a perspective takes when its record gives none inside 0 .. 180 degrees (a new
// camera's view angle).
constexpr double kDefaultViewCone = 60.0;

// Sets the 3D view's projection. A perspective whose eye and target coincide leaves the projection
// as it was; other codes are left to the parallel projection's own setter.
void SetView3DProjection(const View3DProjection& projection);
