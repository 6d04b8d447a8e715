// Fields of stored element records that the element geometry reads and that the record layouts keep
// as unnamed bytes or reserved words: one place that says where each lives.
//
// Records sit in relocatable tables and heap blocks, so every field is copied out with memcpy.
#pragma once

#include <cstdint>
#include <cstring>

#include "database/record_layouts.h"

namespace elemfields {

template <typename T>
inline T Read(const void* rec, int offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(rec) + offset, sizeof v);
  return v;
}

template <typename T>
inline void Write(void* rec, int offset, T v) {
  std::memcpy(static_cast<char*>(rec) + offset, &v, sizeof v);
}

// Wind and Door: four flag bytes after the window-dimension link.
constexpr int kOpeningMirror = 96;      // the opening is mirrored
constexpr int kOpeningSide = 97;        // the opening faces the wall's second face
constexpr int kOpeningReveal = 98;      // an 8-point outline with a reveal notch is wanted
constexpr int kOpeningRevealSide = 99;  // the reveal is measured from the second face
// The symbol drawing of an opening reads the side byte as kOpeningRevealSide and the direction byte
// as kOpeningSide (0: the symbol runs against the wall's direction); its pen-use byte (0: each
// symbol line keeps its own pen) is byte 64.
constexpr int kOpeningPenUse = 64;

// Symb, Light, VirtSy and Room: the pen-use byte (0: each symbol line keeps its own pen).
constexpr int kSymbPenUse = 112;
// Room: the room category (an attribute index; 0 or less: none).
constexpr int kRoomCategory = 260;

// Colu: the cross-line count (1 none, 2 one diagonal, 3 both) and the byte that, when 0, keeps the
// core outline from merging with walls while cross lines are shown.
constexpr int kColuCrossLines = 124;
constexpr int kColuMergeWithCross = 126;

// Wall2: thickness and offset of the first face at each end, and the byte that says which end of
// an arc longer than a half circle keeps its exact radii (1 the begin, 0 the end).
constexpr int kWall2BegThick = 272;
constexpr int kWall2EndThick = 280;
constexpr int kWall2BegOffset = 288;
constexpr int kWall2EndOffset = 296;
constexpr int kWall2Side = 384;

// WinDim: three distances in paper millimetres, in record order (the far side's line end, the label's
// distance from the face and its band; bytes 104-127 hold the opening's width, height and sill values
// that the texts show), and the face byte that is compared with the opening's side byte.
constexpr int kWinDimDist1 = 144;
constexpr int kWinDimDist2 = 152;
constexpr int kWinDimDist3 = 160;
constexpr int kWinDimSide = 177;

// OldRoof: the number of levels (1..5) whose heights add up to the roof's height. It follows the six
// level ends (int16 each, from byte 176) that the roof tools keep.
constexpr int kOldRoofLevelCount = 188;

// CutPlane: the byte that puts the depth on the left of the marker line's first segment.
constexpr int kCutPlaneSide = 62;
// CutPlane: the marker bytes of the first and the last point, the depth-line byte, the marker style
// (0 tick, 1 open arrow, 2 filled arrow, 3 split circle with arrow, 4 circle with arrow) and the
// size of the reference texts (paper millimetres). The reference text is the ID text (text2).
constexpr int kCutPlaneBegMarker = 63;
constexpr int kCutPlaneEndMarker = 64;
constexpr int kCutPlaneDepthLine = 61;
constexpr int kCutPlaneMarkerStyle = 66;
constexpr int kCutPlaneTextSize = 280;

// Camera: the symbol angle (degrees), the view angle (degrees), the camera line's angle (radians)
// and its two lengths behind and ahead of the position, and the number of frames the camera is held.
constexpr int kCameraSymbolAngle = 136;
constexpr int kCameraLineAngle = 152;
constexpr int kCameraLineLength1 = 160;
constexpr int kCameraLineLength2 = 168;
constexpr int kCameraHoldFrames = 192;
constexpr int kCameraViewAngle = 144;
// Camera: the two further view values a new camera takes from the 3D view's camera values: the sun's
// altitude (degrees) and the roll angle about the line of sight (degrees; path sets only, else 0).
constexpr int kCameraSunAltitude = 176;
constexpr int kCameraRollAngle = 184;
// Camera, orbit cameras (kind 11): the flag word (2: eye and target exchange their roles in the view
// cone), the elevation steps per half turn and the steps per full turn (int16), the lowest and the
// highest elevation (degrees) and the orbit radius.
constexpr int kCameraFlags = 198;
constexpr int kCameraElevSteps = 200;
constexpr int kCameraTurnSteps = 202;
constexpr int kCameraLowElev = 208;
constexpr int kCameraHighElev = 216;
constexpr int kCameraOrbitRadius = 224;

// CamSet: the first and last camera positions (1-based in the chain) that an animation is limited to;
// 0 does not restrict (the record's firstLimit and lastLimit).
constexpr int kCamSetFirstLimit = 100;
constexpr int kCamSetLastLimit = 104;
// CamSet: the word that hides the set's path on the plan when not 0.
constexpr int kCamSetHidePath = 112;

}  // namespace elemfields
