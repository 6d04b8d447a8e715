// Placing a window or door in a wall. After the click on a wall (or where several walls meet) the
// opening follows the mouse from candidate wall to candidate wall and from one side of a wall to the
// other until the user confirms; these services keep the opening record, its wall's opening chain and
// its window dimension records in step while that happens. The window/door tool drives them and the
// cursor tracking calls OpeningFollowMouse on mouse moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

// The point kind of the one-point input while an opening is placed along a single wall.
constexpr int16_t kOpeningPointKind = 4;
// Placement mode 1 puts the opening's centre at the clicked position; any other its edge.
constexpr int16_t kPlaceAtCentre = 1;
constexpr int16_t kPlaceAtEdge = 0;

// One wall the opening may go into (88 bytes as stored in the placement's list).
// Entries are appended by AddOpeningCandidate (walls/opening_cands.h).
struct OpeningCandidate {
  int32_t wallInd;
  int32_t oneSided;   // the node the candidate was found at; 0: not at a node, both sides selectable
  int32_t sideCode;   // the wall's begin node: a candidate found there extends forward from the click
  int32_t rsv12;
  Coord foot;         // the click's foot on the wall's reference line or arc
  double clickPos;    // the clicked position along the reference line; negative before its begin
  double centre[2];   // the opening's centre position for side 0 and side 1
  double wallAng[2];  // the direction from the click towards the wall's far end (side 0) and its begin
  double angDist[2];  // the angular distance of the cursor to wallAng, per side
};
static_assert(sizeof(OpeningCandidate) == 88 && offsetof(OpeningCandidate, foot) == 16 &&
              offsetof(OpeningCandidate, clickPos) == 32 &&
              offsetof(OpeningCandidate, angDist) == 72);

// The placement that runs (at most one at a time).
struct OpeningPlacement {
  int32_t opening = 0;      // 0 before the record exists
  int16_t kind = 0;         // 1 door, 2 window
  int16_t libTool = 0;      // the library part tool whose defaults the opening takes
  uint8_t sideMarkShown = 0;
  uint8_t twoSided = 0;
  int16_t mode = 0;         // copy of the placement mode
  int16_t curCand = 0;
  int16_t curSide = -1;     // 0 or 1; -1 while no side was set
  std::vector<OpeningCandidate> cands;
  Coord refPt{};
  float partSizeA = 0.0f;   // the part's four nominal sizes
  float partSizeB = 0.0f;
  int32_t partSizeC = 0;
  int32_t partSizeD = 0;
  double height = 0.0;      // the opening's height from its defaults
};

// The running placement, or null.
OpeningPlacement* CurOpeningPlacement();
// Starts a placement (ending one that runs, whose opening stays as it is) about the reference point.
OpeningPlacement* BeginOpeningPlacement(int16_t kind, int16_t libTool, Coord refPt, int16_t mode);
// Ends the placement; with keep false its opening is taken out of its wall and freed.
void EndOpeningPlacement(bool keep);

// Creates the opening from its defaults and puts it into the first candidate, and the first side of
// it, where it fits. Its index; 0 when no candidate has room (nothing is left behind) or memory ran out.
int32_t PlaceNewOpening(OpeningPlacement* placement);
// Reserves the placement's opening record: a cleared record filled from the defaults with a new
// unique id, noted in the placement. Its index; 0 (memory-abort flag set) when no record can be had,
// and 0 without a placement or when it already has its opening.
int32_t ReserveNewOpening(OpeningPlacement* placement);
// Puts the reserved opening, at the side positions of its candidates, into the candidate nearest the
// click point (by the distance of the click's foot on each wall; the first on ties), side 0 before
// side 1, taking the first place where it fits. When it fits nowhere it goes to the nearest
// candidate's side 0 with anyPlace, and nowhere (false) without it.
bool ShowOpeningNearClick(OpeningPlacement* placement, bool anyPlace);

// Reserves a WinDim with four Notes for an opening of the tool kind (5 window, else door); winDim is
// 0 (and the memory-abort flag set) when one of the five records cannot be had.
void NewWinDimRecords(int32_t* winDim, int16_t toolKind);
bool OpeningFits(int32_t wallInd, double centre, double width, double sill, double height);
double WallRefLength(int32_t wallInd);
void OpeningFollowMouse(const Coord* pt, bool noDraw);
void DrawOpeningSideMark(OpeningPlacement* placement, bool erase, int16_t side);
// Appends the opening (kind 1 door, 2 window) to the end of its wall's chain of that kind, or makes
// it the wall's first; LinkOpeningToWall redraws the wall's snap marks around it.
void LinkCatalogueOpening(int32_t wallInd, int32_t opening, int16_t kind);
void LinkOpeningToWall(int32_t wallInd, int32_t opening, int16_t kind);
void UnlinkOpeningFromWall(int32_t wallInd, int32_t opening, int16_t kind);
void SetOpeningPos(int32_t opening, int16_t kind, double pos);
bool SetOpeningFlip(int32_t opening, uint8_t flip, int16_t kind);
double AngleDistance(const Coord* from, const Coord* to, double angle);
void OpeningFromDefaults(int32_t opening, int16_t kind, int16_t libTool, bool withId);
// The default record an opening of the kind placed by libTool takes: the kind's own (1 door, 2
// window), or for an add-on's tool the record of the part kind it registered.
int16_t OpeningDefaultId(int16_t kind, int16_t libTool);
void OpeningCandidatePositions(int16_t unused1, int16_t unused2, OpeningPlacement* placement);
void PlaceOpeningNow();
void OpeningFollowMouseNow();
void ClearOpeningMarkFlag();

// How a wall is drawn around a change of its openings: first without its snap marks (they are taken
// back), then again with them.
enum WallSnapDraw : int16_t { SnapUnregMode = 1, SnapRegOn = 2 };
void DrawWallSnapMode(int32_t wallInd, WallSnapDraw mode);
