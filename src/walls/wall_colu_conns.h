// The columns that cut into the loaded wall. After the wall's outline corners are known, every column
// of the wall's story whose outline touches the wall's outline gets a ColuConn record: where the
// column's outline crosses the wall's faces and end lines (face parameters), its extent along the
// wall, its position and size, and a copy of the wall's skins. The records sit in the work state's
// coluConns handle, 1-based (record 0 unused).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "walls/wall_skins.h"

// flags bits.
constexpr int32_t kConnVeneer = 1;        // the column has a veneer
constexpr int32_t kConnCoreCut = 2;       // the column cuts only the wall's core
constexpr int32_t kConnAtBegin = 4;       // the column reaches the wall's begin
constexpr int32_t kConnAtEnd = 8;         // and its end
constexpr int32_t kConnEdgeBit0 = 16;     // bits 4..7: wall edge 0..3 crossed
constexpr int32_t kConnCurved = 1 << 16;  // the wall is curved
constexpr int32_t kConnCoreSideA = 1 << 17;
constexpr int32_t kConnCoreSideB = 1 << 18;

struct ColuConn {
  LineSeg coluEdges[4];  // edge k from corner k to corner k + 1 (veneer corners when there is a veneer)
  LineSeg wallEdges[4];  // 0 begin line (corner 4 to 1), 1 face A, 2 end line (2 to 3), 3 face B (3 to 4)
  double wallThick;
  Circle arcA, arcB;     // curved walls: the face circles
  double negHalf1, negHalf2;
  double half1, half2;   // half depth and half width, veneer included
  Coord centre;
  double sinA, cosA;     // of pi - the direction angle of the first column edge
  double dirX, dirY;     // the column's rotation
  double crossA[8];      // parameters on face A where the outline crosses it: smallest first, largest second
  double crossB[8];
  uint8_t edgeQuad[4];
  double crossEnds[2];   // parameters along the end lines, the smaller first
  double tMin, tMax;     // the column's extent along the wall
  double edgeParams[8];  // per column edge two crossings: the parameter along the edge
  uint8_t edgeParamWall[8];  // the wall edge (1..4) of each edgeParams slot; 0 free
  int32_t otherInd;      // the column's index
  int32_t flags;
  SkinList skins;
  double coreStart;
  double coreFromB;
  int32_t firstCore, lastCore;
  int16_t pieceCount;
  uint8_t plain;
  int16_t wallWords[3];
  uint8_t crossACount, crossBCount, crossEndsCount;
  uint8_t crossAEdge[8], crossBEdge[8];  // the column edge (1-based) of each crossing
};

// Builds the records for the loaded wall (its corners cached in the work copy). Always true.
bool CollectColuConns();
bool AddColuConn(const ColuConn* rec);
// Record i (1-based) of the work state's list, copied out / stored back; false outside the list.
bool GetColuConn(int32_t i, ColuConn* out);
bool PutColuConn(int32_t i, const ColuConn* rec);
bool BoxesTouch(const Box* a, const Box* b);
// 1 when the column belongs to the wall, 0 when not.
int16_t ComputeColuConn(ColuConn* rec, bool keepEdges);
bool ColuOverlapsWallVert(const Colu* colu);

// (pt - base) along dir, measured on dir's larger axis.
double ParamAlongDir(const Coord* pt, const Coord* base, const Coord* dir);
// The walls the column coluInd stands in: one record per wall (otherInd the wall's index, dirX, dirY
// the wall's unit direction), built from each wall's cached outline corners. listOut receives the
// handle of the records (1-based; the caller disposes it) or null when there is none; the result and
// countOut are their number. The work state's own list is left as it was. Out of memory at the start
// alerts and gives 0; a failed growth drops walls.
int16_t ColuWallConns(int32_t coluInd, tb::Handle* listOut, int16_t* countOut);
