// The work state of the wall outline and the loading of one wall with its neighbourhood.
//
// One wall at a time is loaded into the work state: a copy of its record, its reference line, its
// four face corners and the walls that meet it, gathered into two junction lists (the walls at its
// begin node and at its end node, each described as a wall leaving that node; the wall itself is one
// entry of each list). Walls whose end rests on one of its faces open gaps in that face (walls/
// wall_tees.h). The module is not re-entrant: nothing that runs while a wall is loaded may load
// another.
//
// Face A is the reference line moved to its left (normal (-dy, dx)) by the wall's offset, face B by
// offset + thickness. Face parameters place points along a face: 0 at its begin corner, 1 at its end
// corner (for a curved face the same scale along the arc).
//
// Records come from plan files: node and wall indexes are checked against their tables before use;
// a wall whose nodes are outside the Node table is not loaded, and a neighbour with such nodes is
// passed over.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "walls/wall_skins.h"

// One wall end at a node, described as a wall leaving the node: its band runs from the node to farPt
// with offset, thickness and arc angle as seen from the node.
struct JunctionEntry {
  Coord farPt;
  Coord arcCentre;   // curved walls only: the centre of the reference arc
  double offset;     // own offset leaving by the begin; -(offset + thickness) leaving by the end
  double thickness;
  double arcAng;     // negated leaving by the end
  int32_t wallInd;
  int16_t fillInd;
  int16_t pen;
};

// One skin separator line drawn across the joint of a wall ending on this wall's face.
struct SkinLineRec {
  double tLo;
  double tHi;
  Coord dir;      // direction of the ending wall, away from this wall
  Coord basePt;   // the ending wall's begin node
  int16_t skinInd;
  int16_t kind;   // 0 a skin beside the matching one, 2 the matching skin itself
  int16_t pen;
  uint8_t first;
  uint8_t onFaceA;
  uint8_t atBegin;
};

// One line of the wall's drawing collected for drawing at the end of the wall.
struct LineSegRec {
  uint8_t pen;     // 0: not drawn
  int16_t layer;
  Coord beg;
  Coord end;
  int32_t zero;
  int16_t one;
};

// One end of a gap in the faces of the loaded wall: two entries per opening or column, the first at
// the gap's begin, the second at its end (walls/wall_gaps.h).
struct GapEntry {
  double t = 0.0;       // face parameter of this jamb: on face A when swapped is set, else on face B
  double t2 = 0.0;      // the jamb's parameter on the other face (t when the jamb is square)
  double reveal = 0.0;  // depth from face A at which a stepped jamb changes from t to t2
  double shift = 0.0;   // the jamb step along the wall, model units
  double winVal = 0.0;  // a window value of the opening; 0 for doors and columns
  int32_t connInd = 0;  // a column's ColuConn record; 0 for openings
  uint8_t twoParams = 0;
  uint8_t swapped = 1;
  uint8_t jambPen = 0;  // pen of the jamb line; 0 none
  uint8_t noJamb = 0;   // the gap end lies beyond the wall: no jamb and no body piece there
  uint8_t kind = 0;     // 1 door, 2 window, 0 column
};

// How the loaded wall's body is being filled (walls/wall_body.h).
struct WallFillState {
  int16_t fillInd = 0;
  int16_t fillPen = 0;
  int16_t fillPenWidth = 0;   // pixels
  double hatchAngle = 0.0;
  Coord hatchOrigin{};
  bool hasOrigin = false;
  int16_t fillCounter = 0;    // raised before each fill
  int32_t filledPieces = 0;   // pieces handed to the polygon fill (or counted in the no-fill mode)
};

struct WallGeomWork {
  Wall work{};            // the loaded wall; later stages may change the copy, never the table
  int32_t wallInd = 0;
  double arcAng = 0.0;
  uint8_t isStraight = 1;
  Coord begPt{}, endPt{};
  Coord arcCentre{};
  double arcSign = 1.0;
  double invLen = 0.0;    // 1 / length of the reference line (arc length for a curved wall); 0 if tiny
  Coord faceABeg{}, faceAEnd{}, faceBBeg{}, faceBEnd{};
  Coord refDir{};
  double botElev = 0.0, topElev = 0.0;
  int16_t pixThick = 9;
  double begParamA = 0.0, endParamA = 1.0, begParamB = 0.0, endParamB = 1.0;
  int16_t begLinesFirst = -1, begLinesLast = -1, endLinesFirst = -1, endLinesLast = -1;

  // The junction lists, entries 1..count (entry 0 unused); empty when no lists were asked for.
  bool listsOn = false;
  std::vector<JunctionEntry> begJunctions, endJunctions;
  int16_t begSelf = 0, endSelf = 0;
  int16_t begPartner = 0, endPartner = 0;

  SkinList skins{};

  // Parameter intervals (pairs lo, hi) where face A / face B is not drawn.
  std::vector<double> gapAList, gapBList;
  std::vector<SkinLineRec> skinLines;
  std::vector<LineSegRec> segList;
  // The gap list: entries 1..count (entry 0 unused, the list empty before the first entry).
  std::vector<GapEntry> gapList;
  // Polylines of curved faces and body pieces: 1-based, entry 0 unused.
  std::vector<Coord> pointBuf;
  WallFillState fill{};
  // Set while the wall is drawn plainly (both ends closed, no junctions): the faces are drawn with
  // the gaps of the openings only and the reference line is drawn on top with a 2-pixel pen.
  bool plainMode = false;

  // Columns touching the wall: a handle of ColuConn records (walls/wall_colu_conns.h), 1-based.
  tb::Handle coluConns = nullptr;
  int32_t coluConnCount = 0;
  int32_t coluConnCapacity = 0;
};

WallGeomWork& WallGeom();

// The filter flag of the model conversion: while it is clear, a conversion (draw target 3) takes the
// selected walls as neighbours, or every live wall on a shown layer of every story when nothing is
// selected.
uint8_t& WallConvFilterFlag();
// Whether the walls in play are those of the model conversion's selection: draw target 3 with the
// filter flag clear.
bool ConvTakesSelection();
// In such a conversion, whether wall ind (a record copy) is in play: its Wall selection flag is set
// when the selection flags exist, else it is live on a shown layer.
bool ConvTakesWall(int32_t ind, const Wall& wall);

// The number of entries of each junction list.
inline int16_t JunctionCount(const std::vector<JunctionEntry>& list) {
  return static_cast<int16_t>(list.empty() ? 0 : list.size() - 1);
}
inline int32_t GapCount() {
  const auto& g = WallGeom().gapList;
  return static_cast<int32_t>(g.empty() ? 0 : g.size() - 1);
}
inline int16_t BegCount() { return JunctionCount(WallGeom().begJunctions); }
inline int16_t EndCount() { return JunctionCount(WallGeom().endJunctions); }

// Checked record reads: false (out untouched) for an index outside the table or a wall whose nodes
// are outside the Node table.
bool ReadWallRec(int32_t wallInd, Wall* out);
bool ReadWallNodes(const Wall& wall, Coord* begOut, Coord* endOut);

// Loads the wall into the work state; false when it is not to be processed: outside the table, its
// nodes outside the Node table, deleted (skipDeleted), on a hidden layer in draw mode (unless the
// target is 2 or 4), drawn as a miniature, out of view on screen, or a user break while drawing.
bool LoadWallWork(int32_t wallInd, bool noLists, bool drawMode, bool skipDeleted);
// Fills the junction lists from every other wall and opens the face gaps of T-linked walls.
void CollectWallNeighbours(int32_t wallInd, bool useStory);
// A pass over many walls (a redraw, all outlines): while one lives, CollectWallNeighbours finds the
// walls that share a node or a T-link with its wall through an index built at its first call,
// instead of looking at every wall. The walls' nodes and T-links must not change while it lives;
// their other fields may. Passes nest; the index goes with the outermost.
class WallNeighbourPass {
 public:
  WallNeighbourPass();
  ~WallNeighbourPass();
  WallNeighbourPass(const WallNeighbourPass&) = delete;
  WallNeighbourPass& operator=(const WallNeighbourPass&) = delete;
};
void AddOwnJunctionEntries(int32_t wallInd);
bool AddJunctionEntry(int32_t otherInd, const Wall* other, Coord otherBeg, Coord otherEnd,
                      std::vector<JunctionEntry>* list, bool leavesByBegin);
bool WallsOverlapVert(const Wall* other);
// Drops a T-link of wall that a shared node supersedes (in the copy only).
void ClearWallLink(int32_t linkInd, Wall* wall, bool bothStraight, bool atBegin);
// Empties the per-wall lists; with noLists the junction lists stay off.
void AllocWallJunctions(bool noLists);
void FreeWallJunctions();
void RegWallSnapLine(int32_t wallInd, Coord begPt, Coord endPt);
void DrwWallAnnotations(int32_t wallInd);

// The band of a junction entry from the node: near corners at the node. c[0] face A near, c[1] face
// A far, c[2] face B near, c[3] face B far.
void EntryCorners(const JunctionEntry& e, Coord node, Coord c[4]);
// Adds a line to the wall's line-segment list with the wall's layer.
void AddLineSeg(const Coord* p1, const Coord* p2, int16_t pen);
