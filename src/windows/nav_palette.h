// The 3D navigation palettes' values: what the palette of a camera-set kind shows of a camera (or of
// the view values while no camera is selected), the selected cameras it counts, the kinds of the
// camera-set pop-up, and the folding of the azimuth-like angle it shows.
#pragma once

#include <cstdint>


// Palette dialog ids: navigation for camera sets of kind 0, 10 and 11.
constexpr int16_t kNavPathPalette = 1203;
constexpr int16_t kNavNetworkPalette = 1241;
constexpr int16_t kNavOrbitPalette = 1242;

struct NavPaletteRec {
  double value[8];     // 0 distance eye-target, 1 direction (degrees), 2-7 further camera values
  uint8_t projChoice;
  uint8_t option;
  uint8_t kind;        // 0, 10, 11
  uint8_t flags;       // bits 0 and 1 (orbit)
  int16_t int1;
  int16_t int2;
  char name[32];
  double value13;
  double value14;
  double value15;
};

// While a > 360, 360 less (360 itself and negative values stay).
double FoldAngle(double a);
// The pop-up value of the kind pop-up as a set kind: 1 -> 0, 2 -> 11, 3 -> 10; -1 otherwise.
int16_t CamSetKindOfPopup(int16_t popupValue);
// The camera entries of the selection (kind 38): their number, and the chosen one: the selected camera
// that is the current set's last camera, else the last selected camera (0 none).
int32_t CountSelCameras(int32_t* camIndex);
// The palette values of camera camIndex; false when there is no such live camera.
bool GetCamPaletteData(int32_t camIndex, NavPaletteRec* rec);
