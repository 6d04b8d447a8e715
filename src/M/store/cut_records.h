// The cutting records of the model and the interface between the cutting dispatcher and its cutters.
//
// A `CutRec` describes one cutting solid: a half-space (everything where A x + B y + C z - D > e is
// removed), a bounded half-space (the half-space within a slab, or beyond a second plane, along a
// second normal N2) or an infinite convex prism (an outline extruded without end along a direction).
// e = 0.00001 model units: a point within that band of a face stays.
//
// A record is zeroed whole before an operation fills it, so a field the operation does not name is
// zero. A prism record owns its two arrays (side normals and outline); the record is move-only so that
// exactly one owner frees them, and `Clone` makes a copy with arrays of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "geom/geom_types.h"

namespace m3d {

// Kind flags.
constexpr uint16_t kCutBodyAttrs = 0x0010;  // cut faces take the colour and material of the body
constexpr uint16_t kCutBounded = 0x0020;
constexpr uint16_t kCutOpenBound = 0x0040;  // with 0x0020: the bound has no far side
constexpr uint16_t kCutPrism = 0x0080;
constexpr uint16_t kCutOff = 0x8000;  // every cutter answers "unchanged"

// Section flags.
constexpr uint16_t kCutSectionMark = 0x0001;  // made by a section line with marking asked for
constexpr uint16_t kCutNoCapStatus = 0x0010;  // caps do not get polygon status 0x0001

// The tolerance of every cutting test (model units), and of squared lengths of normals.
constexpr double kCutTol = 0.00001;
// Depth of a bounded record without a far side.
constexpr double kOpenBoundDepth = 1000000.0;
// The most outline points a prism may have: the script engine's array ceiling.
constexpr int32_t kMaxPrismPoints = 32767;
// The most steps of a section line: the done marks of MakeSectionCutRecs cover 12 segments.
constexpr int16_t kMaxSectionSteps = 12;

struct CutRec {
  uint16_t kind = 0;
  uint16_t sectionFlags = 0;
  int16_t colour = 0;       // pen of new cut edges
  int16_t material = 0;     // material as the script named it
  int16_t effMaterial = 0;  // material index of new cap polygons
  double a = 0, b = 0, c = 0;  // unit normal of the main plane
  double d = 0;                // removed side: a x + b y + c z > d
  Coord3D point{};             // a point of both planes (bounded kinds)
  Coord3D normal2{};           // unit normal N2 of the second plane (bounded kinds)
  double d2 = 0;               // N2 . point
  double depth = 0;            // slab width along N2; kOpenBoundDepth without a far side
  Coord3D edgeDir{};           // main normal x N2, not normalised (bounded kinds)
  int32_t outlineCount = 0;    // prism
  std::unique_ptr<Coord3D[]> sideNormals;  // unit, pointing into the prism; zero for a side too short
  std::unique_ptr<Coord3D[]> outline;
  Coord3D direction{};  // prism extrusion direction, as given

  CutRec() = default;
  CutRec(CutRec&&) = default;
  CutRec& operator=(CutRec&&) = default;
  CutRec(const CutRec&) = delete;
  CutRec& operator=(const CutRec&) = delete;

  // A copy whose prism arrays are its own; an empty record (kind 0, no arrays) when memory is short.
  CutRec Clone() const;
  bool IsPrism() const { return (kind & kCutPrism) != 0 && (kind & kCutBounded) == 0; }
  bool IsBounded() const { return (kind & kCutBounded) != 0; }
};

// True when the record describes a solid a cutter can use: finite values, and for a prism at least
// three sides with a normal. A cutter answers "unchanged" for any other record.
bool CutRecUsable(const CutRec& rec);

// ---- Filling records ----

// Half-space: (a, b, c) and d are divided by the normal's length when its square exceeds 0.00001,
// else stored as given. Kind 0.
void InitCutRec(CutRec* rec, double a, double b, double c, double d);
// Bounded half-space (kind 0x0020): main normal (a, b, c) and second normal (nx, ny, nz) normalised by
// the same rule, D = main normal . point, D2 = N2 . point, the depth, edge direction = main x N2.
void InitBoundedCutRec(CutRec* rec, double a, double b, double c, double px, double py, double pz, double nx,
                       double ny, double nz, double depth);
// The same without a far side (kind 0x0060, depth 1000000).
void InitOpenBoundedCutRec(CutRec* rec, double a, double b, double c, double px, double py, double pz, double nx,
                           double ny, double nz);
// Prism (kind 0x0080) over the n outline points along the direction, with the plane (a, b, c, d) as
// InitCutRec. 0; -1111 when n is below 1 or above kMaxPrismPoints or memory is short (both arrays nil,
// the rest of the record filled).
int16_t InitPrismCutRec(CutRec* rec, int32_t n, double a, double b, double c, double d, const Coord3D* outline,
                        Coord3D direction);
// Side normal j = unit(direction x unit(P_(j+1) - P_j)); a side whose edge is shorter than 0.00001
// gets the zero vector, which every cutter treats as an absent side.
void CalcPrismSides(CutRec* rec);
// With useBody: kind bit 0x0010, colour 1, material 1 and the given effective material; otherwise the
// three values as given.
void SetCutRecAttrs(CutRec* rec, bool useBody, int16_t colour, int16_t material, int16_t effective);

// ---- The records of a script's cut commands ----
// Each takes the plane as a x + b y + c z = d, in model coordinates; the removed side is where
// a x + b y + c z > d.

// A half-space (InitCutRec).
void InitCutPlaneRec(CutRec* rec, double a, double b, double c, double d);
// A convex prism over the n outline points along the direction (InitPrismCutRec); -1111 on failure.
int16_t InitCutPolyRec(CutRec* rec, int32_t n, double a, double b, double c, double d, const Coord3D* points,
                       Coord3D direction);
// The plane within the slab 0 <= N2 . (x - origin) <= s along the second normal N2 = direction (s > 0),
// and the same without a far side for a negative value (the value's size does not matter then).
void InitCutShapeRec(CutRec* rec, double a, double b, double c, double d, Coord3D direction, Coord3D origin, double s);
void InitCutShapeNegRec(CutRec* rec, double a, double b, double c, double d, Coord3D direction, Coord3D origin);
// Pen and material of a script's record (SetCutRecAttrs with useBody = flag != 0).
void SetCutPlaneAttrs(CutRec* rec, int16_t flag, int16_t pen, int16_t material, int16_t effective);

// The checks of a script's prism: 0 when it may be used, else -1111 with status 1 (fewer than 3
// points), 2 (no direction), 3 (all points together), 4 (turns the wrong way about the direction),
// 5 (degenerate at the first point), 6 (not convex) or 7 (memory short, or more points than the
// engine's arrays hold).
int16_t CheckPrismCut(int32_t n, const Coord3D* outline, double a, double b, double c, double d, Coord3D direction,
                      int16_t* status);
// True when the record's outline, seen in the frame of the three axes, is a simple convex outline
// (collinear points and repeated points allowed).
bool IsConvexOutline(const CutRec& rec, Coord3D ax, Coord3D ay, Coord3D az);

// The records of a stepped section line of n segments (1..12): at most n + 5 records go to recs,
// which holds at least that many. -1111 and no record for n outside 1..12; else 0 with the count.
int16_t MakeSectionCutRecs(int16_t n, const double* positions, double ox, double oy, double ux, double uy,
                           const double* depths, double farDepth, double zBottom, double zTop, bool mark,
                           bool useBody, int16_t colour, int16_t material, int16_t* count, CutRec* recs);

// The material index that new cut faces of the given colour and script material get: -k gives k; else
// the model material made from the material attribute (from the pen colour when the material is 0),
// made when missing. 1 when it cannot be made.
int16_t CutEffectiveMaterial(int16_t colour, int16_t material);

// ---- The cutter interface ----

// Error list of the cutters' reports.
constexpr int16_t kCutErrorList = 2005;

// What a cutter answers for one body: unchanged (nothing written, everything added for it dropped),
// removed entirely, the cut body stored, or a failure (reported; what was added dropped).
enum CutResult : int16_t { kCutFailed = -1111, kCutUnchanged = 1, kCutRemoved = 2, kCutStored = 3 };
// Reports error (13, k) of the cutters' list: kCutFailed.
CutResult CutError(int32_t k);

using GetBextProc = ModelBext* (*)(ModelBext** out, int32_t ind);

// Reading one body's records (absolute indexes, as the getters of model_arrays.h).
struct CutSource {
  GetBodyProc body;
  GetPgonProc pgon;
  GetPedgProc pedg;
  GetEdgeProc edge;
  GetVertProc vert;
  GetVectProc vect;
  GetBextProc bext;
};

// Writing the body under construction. The writers keep the ctx's ranges and return the new item's
// 0-based offset within the body, or -1111 with ctx status 0x8000. The getters read back what was
// written (absolute indexes).
struct CutTarget {
  // Stores the body record (box from its vertices, the ctx's ranges, type, status, colour and
  // material) and its Bext. 0 or -1111.
  int16_t (*putBody)(BodyCtx* ctx, uint16_t status, const ModelBext* bext);
  int32_t (*addPgon)(BodyCtx* ctx, int16_t iumat, int32_t irtxt, int32_t ivect, int32_t id, uint16_t status,
                     int32_t n, const int32_t* list);
  int32_t (*addEdge)(BodyCtx* ctx, int16_t colour, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2,
                     uint16_t status);
  int32_t (*addVert)(BodyCtx* ctx, double x, double y, double z);
  // Refused (-1111, no failure bit) below a squared length of 0.00001; normalised otherwise.
  int32_t (*addVect)(BodyCtx* ctx, double x, double y, double z);
  void (*dropVerts)(BodyCtx* ctx);
  void (*dropBody)(BodyCtx* ctx);
  GetPgonProc pgon;
  GetPedgProc pedg;
  GetEdgeProc edge;
  GetVertProc vert;
  GetVectProc vect;
};

// What the dispatcher hands a cutter for one body and one record.
struct CutterEnv {
  int32_t body = 0;  // 1-based, in the source arrays
  const CutRec* rec = nullptr;
  int16_t colour = 0;
  int16_t material = 0;
  bool softEdges = false;
  bool capStatus = false;
  bool capMark = false;
  uint8_t* capRequest = nullptr;  // in: 1 caps wanted; a cutter that makes none sets 0
  bool keepAxes = false;
  CutSource src{};
  CutTarget dst{};
};

// The sources and targets the store provides.
const CutSource& PrimaryCutSource();
const CutTarget& CurrentCutTarget();

}  // namespace m3d
