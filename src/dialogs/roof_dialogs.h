// The dialogs of the roof tool's curved and generated roofs: the roof levels of a roof of several
// planes (dialog 1209), the dome's shape (1260) and the profile roof's heights (1261). Each shows the
// perpendicular thickness of the roof and the cut of the eave edges (0 square to the roof, 1
// vertical, 2 level).
#pragma once

#include <cstdint>

// The roof generation settings, shared by the roofs of several planes, the domes and the profile
// roofs for the program's life (the next use starts from the last values).
constexpr int32_t kRoofMaxSlopedLevels = 4;
// The dome's rings per quarter circle and sectors per full turn stay within these.
constexpr int16_t kDomeMaxRings = 64;
constexpr int16_t kDomeMaxSectors = 256;
struct RoofGenSettings {
  int16_t eaveCut = 1;
  int16_t domeRings = 4;
  int16_t domeSectors = 16;
  double overhang = 0.0;
  double baseHeight = 0.0;  // a working copy while the levels dialog and the generation run
  double levelHeights[kRoofMaxSlopedLevels] = {1.0, 2.0, 3.0, 4.0};  // relative to the base at rest
  double slopes[kRoofMaxSlopedLevels + 1] = {30.0, 45.0, 30.0, 20.0, 0.0};  // degrees
  int32_t slopedLevels = 1;
};
RoofGenSettings& RoofGen();

// Dialog 1209: the overhang, the perpendicular thickness, the sloped level count (1 to 4), the eave
// cut, the base height and each level's rise over the one below (a rise below 0.0001 shown as 1) and
// slope. The level heights are absolute while it runs. OK writes everything back, the slope after
// the last sloped level set to 0. True for OK.
bool RoofLevelsDlg(RoofGenSettings* gen, double* perpThick);

// Dialog 1260: the dome's rise (at most the radius), base height, rings per quarter, sectors per
// turn, perpendicular thickness (at most the radius) and eave cut. True for OK.
bool RoofOptionsDlg(double* rise, double* baseHeight, double radius, double* perpThick, RoofGenSettings* gen);

// Dialog 1261: the profile roof's base height, perpendicular thickness and eave cut. True for OK.
bool RoofHeightsDlg(double* baseHeight, double* perpThick, int16_t* eaveCut);
