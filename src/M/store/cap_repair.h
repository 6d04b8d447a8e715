// Concave cut repair: the rebuilt edge list of a polygon that a cut crossed more than once can hold
// cap segments that overlap along the cut line; they are re-paired so that the list falls into
// separate closed contours.
//
// The list holds signed 1-based edge numbers of the body under construction (0 between contours).
// With L the number of edges the body had before the polygon was rebuilt, entries above L are new cap
// edges and entries below -L path edges across fold lines (which belong to the cap edge after them).
// The repair knows nothing of the cutter: the cutter passes its relink callback, an optional point
// key that maps points into the coordinates its comparators work in, and the comparators.
#pragma once

#include <cstdint>
#include <vector>

#include "M/store/cut_records.h"
#include "M/store/model_arrays.h"

namespace m3d {

// One cap segment: one cap edge (kind 1), or one or two path edges and the cap edge (kind 2 or 3).
struct CapSeg {
  int16_t orient;      // 1 when its start comes before its end under the key comparator
  int16_t kind;        // list entries it occupies
  int32_t firstEntry;  // its first list entry (signed edge number)
  double p1[3];        // the start or the end, whichever comes first
  double p2[3];        // the other one
};

// What a relink callback answers: per segment (0 the first, 1 the second) its list position, the
// entries it occupies and the entries that replace them, and whether a separator lies between them.
struct CapRelink {
  int32_t pos[2];
  int32_t occupies[2];
  int32_t repl[2][4];
  int32_t nRepl[2];
  bool separatorBetween;
};

// Relinks two overlapping segments (code: 1 when they cross, plus 2 when their orientation flags are
// equal); may change the second for the rest of the sweep. Negative on failure.
using CapRelinkProc = int16_t (*)(CapSeg* first, CapSeg* second, int16_t code, const std::vector<int32_t>& list,
                                  CapRelink* out, void* user);
using CapPointKeyProc = void (*)(const CutRec* rec, double* x, double* y, double* z);
// Three-way order of two points.
using CapPointCmp = int (*)(const double* a, const double* b);
// Strict order of two segments, for std::sort.
using CapSegLess = bool (*)(const CapSeg& a, const CapSeg& b);

// Polygon status bits the repair reads and writes.
constexpr uint16_t kPgonRelinked = 0x0010;
constexpr uint16_t kPgonHoles = 0x0020;

// Whether the list needs the repair; counts its cap entries and separators. Clears status bits as
// the list's size and cap count tell (0x0070 for 3 entries or fewer, 0x0060 below 7 or for a single cap
// without separator in a polygon with 0x0020).
bool NeedsCapRepair(const std::vector<int32_t>& list, uint16_t* status, int32_t L, int32_t* capCount,
                    int32_t* separators);

// Re-pairs the overlapping cap segments of the list. m cap segments, edges and vertices read through
// the target getters at the body's bases. 0; -1111 when memory for the segment records is short (the
// list stays as it is).
struct CapRepairArgs {
  int32_t L;
  int32_t edgeBase;  // absolute index of the body's first edge
  int32_t vertBase;  // absolute index of the body's first vertex
  int32_t capCount;
  int32_t separators;
  CapRelinkProc relink;
  void* user;
  CapPointKeyProc key;  // nil: points as they are
  const CutRec* rec;
  CapPointCmp cmp;
  CapSegLess segLess;
  GetEdgeProc getEdge;
  GetVertProc getVert;
};
int16_t RepairConcaveCut(std::vector<int32_t>* list, uint16_t* status, bool* repaired, const CapRepairArgs& args);

// Three-way order of two coordinates equal within tol.
int CompareWithin(double a, double b, double tol);
// Segments by first point under cmp and, on equal first points, by second point in reverse.
bool CapSegLessBy(CapPointCmp cmp, const CapSeg& a, const CapSeg& b);

// The half-space cutter's comparators along the axis of the cut line: x-major (x within 1e-10, then
// y within 1e-10, then z within 0.00001), y-major (y, z, x) and z-major (z, x, y); the segment orders
// sort by start point and, on equal starts, by end point in reverse.
int ComparePtX(const double* a, const double* b);
int ComparePtY(const double* a, const double* b);
int ComparePtZ(const double* a, const double* b);
bool CompareCapSegX(const CapSeg& a, const CapSeg& b);
bool CompareCapSegY(const CapSeg& a, const CapSeg& b);
bool CompareCapSegZ(const CapSeg& a, const CapSeg& b);

}  // namespace m3d
