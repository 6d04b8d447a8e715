// The camera values of the current 3D view: what a new camera copies (the camera tool), what the
// navigation palettes show while no camera is selected, and what an orbit set's first camera is
// placed from. They last for the whole run of the program.
#pragma once

#include <cstdint>

struct View3DSettings {
  double viewD16;         // the four view doubles a camera copies (the fourth one only in path sets)
  double viewD24;
  double viewD32;         // the camera symbol's angle, degrees
  double viewD40;         // the view angle, degrees
  double camHeight;       // eye height
  double targetHeight;
  uint8_t pen;            // the new camera's pen (its state byte)
  uint8_t holdFrames;     // frames a new camera is held
  uint8_t orbitFlags;     // orbit cameras: 2 exchanges eye and target in the view cone
  int16_t rowsPerHalfTurn;
  int16_t posPerTurn;
  char camName[32];       // the next camera's name (incremented after each camera)
  double lowElev;         // orbit: degrees
  double highElev;
  double orbitRadius;
  int16_t projKind;       // 11: an orbit view
};
View3DSettings& CurView3D();
void ResetView3D();
