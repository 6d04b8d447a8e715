// Snap directions and guide lines. While a point is entered with the shift key held, the cursor runs
// along a direction from a reference point: the orthogonal directions, two user angles, or guide
// directions a tool laid down. The direction nearest to the cursor's is handed to the coordinate lock
// as lock kind 5, which projects the cursor onto the line through the reference point.
//
// Directions are kept in [0, pi] (a direction and its opposite are one entry), sorted by angle, each
// with the boundary to the next one. A guide line is an origin with up to four points, each giving the
// direction origin -> point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "settings/work_prefs.h"

// Direction kinds.
constexpr int16_t kDirOrtho = 1;
constexpr int16_t kDirUser1 = 2;
constexpr int16_t kDirUser2 = 3;
constexpr int16_t kDirGuide = 4;

struct SnapDir {
  double angle;    // radians, 0 .. pi
  double midNext;  // halfway to the next entry's angle (not set for the last entry)
  int16_t kind;
  uint8_t flag;    // carried to the direction lock
  uint8_t pad[5];
};
static_assert(sizeof(SnapDir) == 24 && offsetof(SnapDir, kind) == 16 && offsetof(SnapDir, flag) == 18);

struct GuideLine {
  int16_t pointCount;  // 0..4
  uint8_t pad[6];
  Coord origin;
  Coord3D originData;  // the origin in a 3D window
  Coord points[4];
  uint8_t pointFlags[4];
  uint8_t pad2[4];
};
static_assert(sizeof(GuideLine) == 120 && offsetof(GuideLine, origin) == 8 && offsetof(GuideLine, originData) == 24 &&
              offsetof(GuideLine, points) == 48 && offsetof(GuideLine, pointFlags) == 112);

// The direction settings (SnapDirPrefs) live with the working preferences (settings/work_prefs.h).

// The two lists: made empty by InitSnapDirLists, released by DisposeSnapDirLists.
bool InitSnapDirLists();
bool SnapDirListsReady();
void DisposeSnapDirLists();
int16_t SnapDirCount();
const SnapDir* SnapDirAt(int16_t i);
int16_t GuideLineCount();
const GuideLine* GuideLineAt(int16_t i);

void AddSnapDirRaw(int16_t kind, uint8_t flag, double angle);
int16_t FindSnapDir(double angle);
void AddSnapDir(int16_t kind, uint8_t flag, double angle, bool withPerp, bool sort);
void SortSnapDirs();
void RemoveSnapDirs(int16_t kind, bool sort);
void SetupSnapDirs();

// data1/data2 are the 3D origins of p and q (may be null).
void AddGuideLine(Coord p, Coord q, const Coord3D* data1, const Coord3D* data2, bool newEntry, bool pair, uint8_t flag);
void AddPerpGuideLine(Coord p, Coord q, bool newEntry);
void ClearGuideLines();

// Starts or re-aims the direction snap from a pixel point or a model point (the latter with
// givenAngle); with onlyIfIdle nothing happens while a direction already holds the cursor.
void SnapToDirection(const tb::Point* pixelPt, const Coord* modelPt, const Coord3D* pt3D, bool onlyIfIdle,
                     double givenAngle = 0);
void SetDirRef(Coord modelPt, const Coord3D* pt3D, bool fromModel);
void EndGuideFeedback();
bool IsDirSnapOn();
double DirSnapAngle();
Coord DirSnapRef();
