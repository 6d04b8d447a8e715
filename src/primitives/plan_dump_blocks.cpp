/*
 * Writes the element blocks of a plan dump as text lines and supplies the drawing-primitive
 * callbacks that fill in their bodies. An element function opens a block, writes its defining
 * lines and runs a converter; the converter's primitives reach the D functions, which print lines
 * directly or collect geometry in gDA for the element function to print afterwards. Quantities and
 * properties follow, and then the block is closed. Walls, roofs and old roofs are split into a
 * head and a body call, head first. InitDumpArrays must run before any primitive arrives, because
 * gDA's transformation and arrays are shared by all of these functions.
 */
#include "primitives/plan_dump_blocks.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/transformations.h"
#include "library/loaded_lib.h"
#include "listing/elem_props.h"
#include "listing/colu_quantities.h"
#include "listing/old_roof_quantities.h"
#include "listing/poly_quantities.h"
#include "listing/wall_quantities.h"
#include "primitives/conv_columns.h"
#include "primitives/conv_old_roofs.h"
#include "primitives/conv_roofs.h"
#include "primitives/opening_conversion.h"
#include "primitives/plan_dump.h"
#include "primitives/wall_conversion.h"
#include "scripthost/run_drivers.h"

namespace {

// v1 and v2 are vertex numbers counted from 1. Edges are numbered from 1 as well, which leaves the
// sign of an edge number free to tell the direction in which a polygon runs along it.
struct DumpEdge {
  int32_t v1, v2, p1, p2;
  int16_t status;
};
struct DumpPgon {
  int32_t edgeCount;
  int16_t status;
  int32_t first, last;  // into the polygon-edge array
};
// WallBodyLines copies 32-byte cut records straight over this struct, so it has to remain exactly
// four doubles in the order a, b, c, d.
struct DumpPlane {
  double a, b, c, d;
};

// The driver's arrays (the transformation stack, the cutting planes, the free-form body of a roof
// with stacked levels) and the dump transformation, the product of the stack.
struct DumpArrays {
  // Order matters: DDel removes entries from the end, and transf has to equal the product of these
  // entries from first to last.
  std::vector<Transf> xforms;
  std::vector<DumpPlane> planes;
  std::vector<Coord3D> verts;
  std::vector<DumpEdge> edges;
  std::vector<DumpPgon> pgons;
  std::vector<int32_t> pgonEdges;
  Transf transf{};
  // The wall whose block is open, and its outline corners 1..4.
  int32_t wallInd = 0;
  // Corners use indices 1 to 4 and slot 0 stays empty. DumpWallHead fills them, and DumpWallBody
  // hands the same corners to the quantity calculation.
  Coord outline[5] = {};
};
DumpArrays gDA;

constexpr size_t kDumpGrowStep = 50;
constexpr int32_t kMaxDumpParams = 64;
constexpr int32_t kParNameAt = 16;   // a parameter record: length, type, value, then its name
constexpr int32_t kParValueAt = 8;
constexpr double kNearZero = 0.0001;

bool Geometry() { return gDumpGeometry() != 0; }
// A block is opened and closed when either geometry or properties are wanted; the geometry lines
// inside it additionally depend on Geometry().
bool BlocksOn() { return gDumpGeometry() != 0 || gDumpProperties() != 0; }

// An append that cannot grow sets the out-of-memory flag: the pass ends and the dump fails.
template <typename T>
bool Append(std::vector<T>& v, const T& item) {
  try {
    // Capacity grows by a fixed 50 items: a full vector of 50 goes to 100, then to 150. If the
    // reservation throws, the vector keeps its old contents.
    if (v.size() == v.capacity()) v.reserve(v.size() + kDumpGrowStep);
    v.push_back(item);
    return true;
  } catch (const std::bad_alloc&) {
    SetMemFullFlag();
    return false;
  }
}

// LenLine, RealLine and LongLine each write one complete indented line from a string of their own,
// so they can be called while a caller is still building another line.
void LenLine(std::initializer_list<double> lengths) {
  std::string line;
  PutDumpIndent(line);
  for (double v : lengths) PutDumpLength(line, v);
  PutDumpLine(line);
}

void RealLine(std::initializer_list<double> values) {
  std::string line;
  PutDumpIndent(line);
  for (double v : values) PutDumpReal(line, v);
  PutDumpLine(line);
}

void LongLine(int32_t value) {
  std::string line;
  PutDumpIndent(line);
  PutDumpLong(line, value);
  PutDumpLine(line);
}

void ElemHeadLine(const ElemHead& h, const char* idText) { PutDumpElemHead(idText, h.state, h.layer, h.story, h.group); }

// The dump transformation rebuilt from the identity over the stacked entries, first to last.
void RebuildTransf() {
  InitTransf(&gDA.transf);
  for (const Transf& t : gDA.xforms) {
    // The product goes into a separate variable so that MulTransf never writes into the matrix it
    // is still reading.
    Transf product{};
    MulTransf(&product, &gDA.transf, &t);
    gDA.transf = product;
  }
}

// Multiplying the new entry on the right gives the same result as RebuildTransf would over the
// longer stack. When the append fails, transf is left alone so that it still matches the stored
// entries.
void PushTransf(const Transf& t) {
  if (!Append(gDA.xforms, t)) return;
  Transf product{};
  MulTransf(&product, &gDA.transf, &t);
  gDA.transf = product;
}

void Transformed(double* x, double* y, double* z) { TransfCoord3D(&gDA.transf, x, y, z); }

// The plane a x + b y + c z = d carried by the dump transformation: its normal by the inverse
// transpose of the linear part, its constant moved with the translation. A transformation that
// cannot be inverted leaves the plane as it is.
DumpPlane TransformedPlane(DumpPlane p) {
  const Transf& t = gDA.transf;
  const double m[3][3] = {{t.m11, t.m12, t.m13}, {t.m21, t.m22, t.m23}, {t.m31, t.m32, t.m33}};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (std::fabs(det) < 1e-12) return p;
  // Inverse transpose = cofactor matrix / det.
  const double cof[3][3] = {
      {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2], m[1][0] * m[2][1] - m[1][1] * m[2][0]},
      {m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1]},
      {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2], m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
  const double n[3] = {p.a, p.b, p.c};
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = (cof[i][0] * n[0] + cof[i][1] * n[1] + cof[i][2] * n[2]) / det;
  // The untransformed constant can be kept because the inverse transpose preserves the dot product
  // of normal and point; only the translation adds to it, measured along the new normal.
  return {out[0], out[1], out[2], p.d + out[0] * t.tx + out[1] * t.ty + out[2] * t.tz};
}

// ---- Driver slots ----

void WallFace(int32_t count, const double (*pts)[3]) {
  LongLine(count);
  for (int i = 0; i < 4; ++i) {
    double x = pts[i][0], y = pts[i][1], z = pts[i][2];
    Transformed(&x, &y, &z);
    LenLine({x, y, z});
  }
}

// Writes the radius, the cut planes, the number of faces and then the faces themselves. The face
// count is holeCount + 1 because the wall's outline comes first: two holes give 3.
void WallBodyLines(double height, double x1, double x2, double thickness, double radius, int32_t holeCount,
                   tb::Handle holes, int32_t cutCount, tb::Handle cuts) {
  if (!Geometry()) return;
  // Counts beyond what the handles hold are not trusted.
  if (holeCount < 0 || (holeCount > 0 && (holes == nullptr || GetHdlSize(holes) / static_cast<int32_t>(4 * sizeof(double)) < holeCount)))
    holeCount = 0;
  // A list shorter than its count is dropped whole rather than shortened: a 100-byte handle has
  // room for three 32-byte records, so a count of 4 becomes 0. The hole list is treated the same
  // way.
  if (cutCount < 0 || (cutCount > 0 && (cuts == nullptr || GetHdlSize(cuts) / static_cast<int32_t>(4 * sizeof(double)) < cutCount)))
    cutCount = 0;
  LenLine({radius});
  LongLine(cutCount);
  for (int32_t i = 0; i < cutCount; ++i) {
    DumpPlane p{};
    // The handle is dereferenced anew for every record, so no pointer is kept across the output
    // calls. memcpy also avoids relying on the alignment of the block.
    std::memcpy(&p, *cuts + i * 4 * sizeof(double), sizeof p);
    p = TransformedPlane(p);
    LenLine({p.a, p.b, p.c, p.d});
  }
  LongLine(holeCount + 1);
  // The face is laid out in the wall's local coordinates, from 0 to x2 - x1 along the wall and at
  // y = thickness; WallFace then applies the dump transformation.
  const double len = x2 - x1, t = thickness, h = height;
  const double face[4][3] = {{0, t, 0}, {len, t, 0}, {len, t, h}, {0, t, h}};
  WallFace(4, face);
  for (int32_t i = 0; i < holeCount; ++i) {
    double hole[4];
    std::memcpy(hole, *holes + i * 4 * sizeof(double), sizeof hole);
    // A hole record holds start, lower edge, end and upper edge, in that order: two opposite
    // corners, from which the four points are built.
    const double xb = hole[0], yl = hole[1], xe = hole[2], yh = hole[3];
    const double pts[4][3] = {{xb, t, yl}, {xe, t, yl}, {xe, t, yh}, {xb, t, yh}};
    WallFace(-4, pts);
  }
}

void DWall(int16_t, int16_t, int16_t, int16_t, double height, double x1, double x2, double, double, double thickness,
           int32_t holeCount, tb::Handle holes, tb::Handle, int32_t cutCount, tb::Handle cuts) {
  WallBodyLines(height, x1, x2, thickness, 0.0, holeCount, holes, cutCount, cuts);
}

void DWallArc(int16_t, int16_t, int16_t, int16_t, double height, double x1, double x2, double, double, double thickness,
              double radius, int32_t holeCount, tb::Handle holes, tb::Handle, int32_t cutCount, tb::Handle cuts) {
  WallBodyLines(height, x1, x2, thickness, radius, holeCount, holes, cutCount, cuts);
}

// Contour lines: the first contour's point count, then the points with a count line before every
// later contour (a negative status separates them).
void ContourLines(int32_t n, const double* x, const double* y, const double* edgeAngle, const int16_t* status) {
  if (!Geometry() || n < 0 || x == nullptr || y == nullptr || status == nullptr) return;
  int32_t first = 0;
  while (first < n && status[first] >= 0) ++first;
  LongLine(first);
  for (int32_t i = 0; i < n; ++i) {
    if (status[i] < 0) {
      int32_t run = 0;
      while (i + 1 + run < n && status[i + 1 + run] >= 0) ++run;
      // A separator at the end of the list, or directly before another one, has no points after it
      // and so gets no count line.
      if (run > 0) LongLine(-run);
      continue;
    }
    std::string line;
    PutDumpIndent(line);
    PutDumpLength(line, x[i]);
    PutDumpLength(line, y[i]);
    if (edgeAngle != nullptr) PutDumpReal(line, edgeAngle[i]);
    PutDumpLine(line);
  }
}

void DSlab(int16_t, int16_t, int16_t, double, int32_t n, const double* x, const double* y, const double*,
           const int16_t* status, const char*) {
  ContourLines(n, x, y, nullptr, status);
}

void DRoof(int16_t, int16_t, int16_t, double, int32_t n, const double* x, const double* y, const double* edgeAngle,
           double, double, double, double, double, double, double, double, double, const int16_t* status, const char*) {
  ContourLines(n, x, y, edgeAngle, status);
}

// Writes the cutting planes collected so far, the point count and then the points with their edge
// materials. The planes are not consumed here: they stay until DCutEnd or the next column clears
// them.
void DPrism(int16_t, int16_t, int16_t sideMat, double, double, int32_t n, const double* x, const double* y,
            const int16_t*, const int16_t* edgeMats, int32_t, const char*) {
  if (!Geometry() || n < 0 || x == nullptr || y == nullptr) return;
  LongLine(static_cast<int32_t>(gDA.planes.size()));
  for (const DumpPlane& p : gDA.planes) RealLine({p.a, p.b, p.c, p.d});
  RealLine({static_cast<double>(n)});
  for (int32_t i = 0; i < n; ++i) {
    std::string line;
    PutDumpIndent(line);
    PutDumpLength(line, x[i]);
    PutDumpLength(line, y[i]);
    // Without an edge-material list every edge has the side material.
    PutDumpAttrName(line, kAttrMaterial, edgeMats != nullptr ? edgeMats[i] : sideMat);
    PutDumpLine(line);
  }
}

void DPgon(int32_t edgeCount, int32_t, int32_t status, const int32_t* edges) {
  if (edgeCount < 0 || (edgeCount > 0 && edges == nullptr)) return;
  // The polygon's edges go at the end of the shared list: with 8 entries already there, a
  // four-edge polygon gets first 8 and last 11. A polygon without edges gets last = first - 1, so
  // a loop from first to last does not run.
  const int32_t first = static_cast<int32_t>(gDA.pgonEdges.size());
  for (int32_t i = 0; i < edgeCount; ++i)
    if (!Append(gDA.pgonEdges, edges[i])) return;
  Append(gDA.pgons, DumpPgon{edgeCount, static_cast<int16_t>(status), first, first + edgeCount - 1});
}

void DEdge(int32_t v1, int32_t v2, int32_t p1, int32_t p2, int32_t status) {
  Append(gDA.edges, DumpEdge{v1, v2, p1, p2, static_cast<int16_t>(status)});
}

void DVert(double x, double y, double z) { Append(gDA.verts, Coord3D{x, y, z}); }

void DCutPlane(int16_t, int16_t, double a, double b, double c, double d) { Append(gDA.planes, DumpPlane{a, b, c, d}); }

void DCutEnd() { gDA.planes.clear(); }

void DAdd(double dx, double dy, double dz) {
  // A move close to zero in all three directions adds neither a stack entry nor to gXformCount.
  // Changing one without the other would make later DDel counts remove the wrong entries.
  if (std::fabs(dx) < kNearZero && std::fabs(dy) < kNearZero && std::fabs(dz) < kNearZero) return;
  Transf t{};
  MakeTranslTransf(&t, dx, dy, dz);
  PushTransf(t);
  ++gXformCount;
}

// Codes 1 to 3 move along x, y or z, 4 to 6 rotate about these axes, and 7 to 9 scale them. Any
// other code is ignored.
void DXform(int16_t code, double v) {
  if (code < 1 || code > 9) return;
  // The value that changes nothing is 1 for a scale and 0 for a move or rotation. Such steps are
  // skipped and not counted, as in DAdd.
  if (code >= 7 ? std::fabs(v - 1.0) < kNearZero : std::fabs(v) < kNearZero) return;
  Transf t{};
  switch (code) {
    case 1: MakeTranslTransf(&t, v, 0, 0); break;
    case 2: MakeTranslTransf(&t, 0, v, 0); break;
    case 3: MakeTranslTransf(&t, 0, 0, v); break;
    case 4: MakeRotXTransf(&t, v); break;
    case 5: MakeRotYTransf(&t, v); break;
    case 6: MakeRotZTransf(&t, v); break;
    default:
      InitTransf(&t);
      // Scaling multiplies a whole column of the identity: code 7 with v = 2 makes m11 equal to 2
      // and leaves the zeros below it. The matrix was edited by hand, so its status has to be
      // recalculated afterwards.
      if (code == 7) { t.m11 *= v; t.m21 *= v; t.m31 *= v; }
      if (code == 8) { t.m12 *= v; t.m22 *= v; t.m32 *= v; }
      if (code == 9) { t.m13 *= v; t.m23 *= v; t.m33 *= v; }
      CalcTransfStatus3D(&t);
      break;
  }
  PushTransf(t);
  ++gXformCount;
}

void DDel(int16_t n) {
  if (n <= 0) return;
  // The number is limited to the entries present, since a larger one would wrap the unsigned size
  // passed to resize. The product is then rebuilt from the remaining entries, which needs no
  // inverse matrix.
  const size_t drop = std::min(static_cast<size_t>(n), gDA.xforms.size());
  gDA.xforms.resize(gDA.xforms.size() - drop);
  RebuildTransf();
  gXformCount = static_cast<int16_t>(gXformCount - n);
}

void ClearBodyArrays() {
  gDA.verts.clear();
  gDA.edges.clear();
  gDA.pgons.clear();
  gDA.pgonEdges.clear();
}

// The polygon lines of a slab's or roof's polygon sub-record.
void PolygonLines(const PolySubRec& poly) {
  std::string line;
  PutDumpIndent(line);
  PutDumpInt(line, poly.pen);
  PutDumpAttrName(line, kAttrLineType, poly.contourLineType);
  line += " ";
  PutDumpLine(line);
  // The polygon's own fill goes first; fillOrComp stands in when it is 0.
  PutDumpPenFill(poly.pen2, poly.fill != 0 ? poly.fill : poly.fillOrComp);
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  // A polygon that cannot be read or whose contour ends do not lie within its points has no contours.
  bool sound = ReadPolyMemo(poly.poly, &coords, &ends, &arcs) && !ends.empty() && ends[0] == 0;
  // Points count from 1, and contour c covers ends[c - 1] + 1 to ends[c]. Ends of 0, 5, 9
  // therefore mean two contours, with points 1 to 5 and 6 to 9, whose count lines read 5 and -4.
  const int32_t nContours = sound ? static_cast<int32_t>(ends.size()) - 1 : 0;
  const int32_t nPoints = static_cast<int32_t>(coords.size()) - 1;
  for (int32_t c = 1; sound && c <= nContours; ++c)
    if (ends[c] <= ends[c - 1] || ends[c] > nPoints) sound = false;
  LongLine(sound ? nContours : 0);
  if (!sound) return;
  for (int32_t c = 1; c <= nContours; ++c) {
    const int32_t count = ends[c] - ends[c - 1];
    LongLine(c == 1 ? count : -count);
    for (int32_t p = ends[c - 1] + 1; p <= ends[c]; ++p) {
      PutDumpIndent(line);
      PutDumpLength(line, coords[p].x);
      PutDumpLength(line, coords[p].y);
      const int32_t a = arcs.empty() ? -1 : FindKeyInTable16(arcs.data(), static_cast<int32_t>(arcs.size()), p);
      if (a >= 0) {
        // An arc runs from its point to the next one; at a contour's last point the next is that
        // contour's first, not the start of the following contour. When no centre can be
        // calculated, the point is written as a plain corner.
        const Coord next = coords[p < ends[c] ? p + 1 : ends[c - 1] + 1];
        Coord centre{};
        if (CalcArcCenter(&coords[p], &next, arcs[a].arcAng, &centre)) {
          PutDumpLength(line, centre.x);
          PutDumpLength(line, centre.y);
          PutDumpReal(line, arcs[a].arcAng);
        }
      }
      PutDumpLine(line);
    }
  }
}

// A library part's parameter records: their number, then at most 64 of them, one a line. A record
// whose length is below its fixed fields or runs past the handle ends the list with an empty line.
void ParamLines(tb::Handle params) {
  const int32_t size = GetHdlSize(params);
  // This is the full count from CountPars, so it can exceed the number of lines that follow when
  // there are more than 64 records.
  LongLine(CountPars(nullptr, params, 0));
  const char* p = *params;
  int32_t off = 0;
  for (int32_t i = 0; i < kMaxDumpParams && off < size; ++i) {
    int32_t len = 0;
    if (size - off < kParNameAt) break;
    std::memcpy(&len, p + off, 4);
    std::string line;
    if (len < kParNameAt + 1 || len > size - off) {
      PutDumpLine(line);
      return;
    }
    int16_t type = 0;
    double value = 0.0;
    std::memcpy(&type, p + off + 4, 2);
    std::memcpy(&value, p + off + kParValueAt, 8);
    const char* rec = p + off;
    // The name ends at its zero byte or at the end of the record, whichever comes first, so an
    // unterminated name does not run into the next record.
    const std::string name(rec + kParNameAt, strnlen(rec + kParNameAt, static_cast<size_t>(len - kParNameAt)));
    PutDumpIndent(line);
    PutDumpName(line, name.c_str());
    line += " ";
    // Converting a double outside the integer's range is undefined in C++, so infinities and NaN
    // become 0 and the rest is limited first. An attribute index is narrowed further: 70000.9
    // becomes 32767.
    const double clamped = std::isfinite(value) ? std::fmax(-2147483647.0, std::fmin(2147483647.0, value)) : 0.0;
    const auto index = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, std::trunc(clamped))));
    switch (type) {
      case 0: case 5: case 11: PutDumpLong(line, static_cast<int32_t>(std::trunc(clamped))); break;
      case 3: case 4: case 6: case 7: PutDumpReal(line, value); break;
      case 8: PutDumpAttrName(line, kAttrLineType, index); break;
      case 9: PutDumpAttrName(line, kAttrMaterial, index); break;
      case 10: PutDumpAttrName(line, kAttrFill, index); break;
      case 12: {
        // The text follows the name's zero byte: a one-letter name at offset 16 puts the text at
        // 18. If that offset is not inside the record, the text is empty.
        const int32_t textAt = kParNameAt + static_cast<int32_t>(name.size()) + 1;
        const std::string text =
            textAt < len ? std::string(rec + textAt, strnlen(rec + textAt, static_cast<size_t>(len - textAt))) : "";
        PutDumpName(line, text.c_str());
        break;
      }
      default: PutDumpLength(line, value); break;
    }
    PutDumpLine(line);
    off += len;
  }
}

// A null result is what keeps unknown kinds out of the dump. LibElemType cannot do that, because
// it returns the room type for every kind outside 1 to 4.
const char* LibBlockName(int16_t kind) {
  switch (kind) {
    case 1: return "DOOR";
    case 2: return "WINDOW";
    case 3: return "SYMBOL";
    case 4: return "LIGHT";
    case 6: return "ROOM";
    default: return nullptr;
  }
}

// The listing kind code of a placed part's block kind (rooms have none: their part runs as a room's).
int16_t LibListCode(int16_t kind) {
  switch (kind) {
    case 1: return kListDoorCode;
    case 2: return kListWindCode;
    case 3: return kListSymbCode;
    case 4: return kListLightCode;
    default: return 0;
  }
}

ElemTypeCode LibElemType(int16_t kind) {
  switch (kind) {
    case 1: return kDoorType;
    case 2: return kWindType;
    case 3: return kSymbType;
    case 4: return kLightType;
    default: return kRoomType;
  }
}

}  // namespace

// ---- Element blocks ----

void DumpWallHead(int32_t wallInd, const Coord* outline) {
  // Cleared before the checks, so that a wall whose head was not written does not inherit an
  // earlier wall's open state.
  gDA.wallInd = 0;
  const ElemHead* rec = GetPlanElemRec(kWallType, wallInd, false);
  if (rec == nullptr || !BlocksOn()) return;
  Wall w{};
  // The function works on its own copy of the record, so the output calls that follow do not
  // depend on the record staying where it is.
  std::memcpy(&w, rec, sizeof w);
  gDA.wallInd = wallInd;
  for (int i = 1; i <= 4; ++i) gDA.outline[i] = outline != nullptr ? outline[i] : w.polyCorners[i - 1];
  OpenDumpBlock("WALL", w.head.unId);
  if (!Geometry()) return;
  ElemHeadLine(w.head, w.idText);
  LongLine(4);
  for (int i = 1; i <= 4; ++i) LenLine({gDA.outline[i].x, gDA.outline[i].y});
  RealLine({SafeArcTan2(w.dirY, w.dirX)});
  RealLine({w.arcAngle});
  LenLine({w.height, w.bottom, w.thick});
  std::string line;
  PutDumpIndent(line);
  PutDumpInt(line, w.skinOrder);
  PutDumpLine(line);
  PutDumpPenFill(w.fillPen, w.fillInd);
  PutDumpMaterials3(w.material1, w.material2, w.material3);
}

void DumpWallBody(int32_t wallInd) {
  // The body belongs to the wall whose head opened the block; a different index writes nothing.
  // The mark is cleared next, which keeps the same wall's body from being written twice.
  if (gDA.wallInd != wallInd || !BlocksOn()) return;
  gDA.wallInd = 0;
  const ElemHead* rec = GetPlanElemRec(kWallType, wallInd, false);
  Wall w{};
  if (rec != nullptr) std::memcpy(&w, rec, sizeof w);
  if (Geometry()) {
    ConvWall(wallInd);
    double a = 0.0, b = 0.0, v = 0.0;
    // If the record can no longer be found, the quantities stay 0 and the properties are left out,
    // but the block is still closed.
    if (rec != nullptr) CalcWallQty(&w, gDA.outline, 0.0, &a, &b, &v, 0, nullptr, nullptr, nullptr);
    RealLine({a, b, v});
  }
  if (rec != nullptr) PutDumpElemProperties(kListWallCode, &w, wallInd, w.head.state, w.fillInd, w.head.unId);
  CloseDumpElem();
}

void DumpColumn(int32_t index, const Colu& c) {
  if (!BlocksOn()) return;
  OpenDumpBlock("COLUMN", c.head.unId);
  if (Geometry()) {
    ElemHeadLine(c.head, c.idText);
    std::string line;
    PutDumpIndent(line);
    PutDumpLength(line, c.centre.x);
    PutDumpLength(line, c.centre.y);
    PutDumpReal(line, SafeArcTan2(c.rotSin, c.rotCos));
    PutDumpLine(line);
    LenLine({c.coreSizeX, c.coreSizeY, c.veneerThick});
    LenLine({c.height, c.bottom});
    PutDumpMaterial(c.material);
    PutDumpPenFill(c.coreFillPen, c.coreFill);
    PutDumpPenFill(c.veneerFillPen, c.veneerFill);
    // DPrism prints every plane in the array, so planes left from an earlier element would appear
    // in this column. They have to go before ConvColumn sends its own.
    gDA.planes.clear();
    ConvColumn(index, c);
    double coreS = 0.0, coreV = 0.0, venS = 0.0, venV = 0.0;
    CalcColuQty(&c, &coreS, &coreV, &venS, &venV);
    RealLine({venS, venV});
    RealLine({coreS, coreV});
  }
  // The veneer's properties, then the core's.
  PutDumpElemProperties(kListColuCode, &c, index, c.veneerFillPen, c.veneerFill, c.head.unId);
  PutDumpElemProperties(kListColuCode, &c, index, c.coreFillPen, c.coreFill, c.head.unId);
  CloseDumpElem();
}

// Unlike a roof, a slab needs no converter here: PolygonLines reads its contours directly from the
// polygon record.
void DumpSlab(int32_t index, const Ceil& s) {
  if (!BlocksOn()) return;
  OpenDumpBlock("SLAB", s.head.unId);
  if (Geometry()) {
    ElemHeadLine(s.head, s.idText);
    PolygonLines(s.poly);
    LenLine({s.elev});
    LenLine({s.thick});
    PutDumpMaterials3(s.material1, s.material2, s.material3);
    double area = 0.0, volume = 0.0;
    CalcPolyQty(&s.poly, nullptr, s.thick, 0, nullptr, &area, &volume, nullptr, nullptr, nullptr);
    RealLine({area, volume});
  }
  PutDumpElemProperties(kListCeilCode, &s, index, s.poly.pen, s.poly.fillOrComp, s.head.unId);
  CloseDumpElem();
}

void DumpRoofHead(const NewRoof& r) {
  if (!BlocksOn()) return;
  OpenDumpBlock("ROOF", r.head.unId);
  if (!Geometry()) return;
  ElemHeadLine(r.head, r.idText);
  LenLine({r.pivotBeg.x, r.pivotBeg.y, r.pivotEnd.x, r.pivotEnd.y});
  RealLine({r.slopeAngle});
  LenLine({r.pivotHeight, r.thick});
  // The third material comes before the second here, whereas a slab's go in numerical order.
  PutDumpMaterials3(r.material1, r.material3, r.material2);
  // Just the number of contours is written here. Their points come through DRoof when DumpRoofBody
  // runs the converter, so the body call must follow the head directly.
  LongLine(r.poly.contourCount);
}

void DumpRoofBody(const NewRoof& r, int32_t index) {
  if (!BlocksOn()) return;
  if (Geometry()) {
    Conv_NewRoofs(r, index);
    double area = 0.0, volume = 0.0;
    // Passing the roof along with its polygon is what distinguishes this calculation from the
    // slab's, which passes null in that place.
    CalcPolyQty(&r.poly, &r, r.thick, 0, nullptr, &area, &volume, nullptr, nullptr, nullptr);
    RealLine({area, volume});
  }
  PutDumpElemProperties(kListNewRoofCode, &r, index, r.poly.pen, r.poly.fillOrComp, r.head.unId);
  CloseDumpElem();
}

void DumpOldRoofHead(const OldRoof& r) {
  if (!BlocksOn()) return;
  OpenDumpBlock("OLDROOF", r.head.unId);
  if (!Geometry()) return;
  ElemHeadLine(r.head, r.idText);
  // The level count follows the contour ends; the first level height is the eaves'.
  constexpr int kLevelCountSlot = 6, kMaxLevels = 5;
  // The limit keeps the loop below inside the five level heights: a stored 9 is taken as 5 and a
  // negative value as 0, which leaves an empty list line.
  const int32_t levels = std::clamp<int32_t>(r.rsv176[kLevelCountSlot], 0, kMaxLevels);
  LenLine({r.pivotElev});
  LenLine({r.levelHeights[0]});
  LongLine(levels);
  std::string line;
  PutDumpIndent(line);
  for (int32_t j = 0; j < levels; ++j) PutDumpLength(line, r.levelHeights[j]);
  PutDumpLine(line);
  PutDumpMaterial(r.material);
  PutDumpMaterial(r.material2);
}

void DumpOldRoofBody(const OldRoof& r, int32_t index) {
  if (!BlocksOn()) return;
  if (Geometry()) {
    // The arrays are emptied before the conversion because vertex and edge numbers count from the
    // start of the body, and again afterwards so that nothing carries over to the next element.
    ClearBodyArrays();
    ConvOldRoof(index, r);
    LongLine(static_cast<int32_t>(gDA.pgons.size()));
    const auto vertCount = static_cast<int32_t>(gDA.verts.size());
    const auto edgeCount = static_cast<int32_t>(gDA.edges.size());
    for (const DumpPgon& pg : gDA.pgons) {
      LongLine(pg.edgeCount);
      for (int32_t k = pg.first; k <= pg.last; ++k) {
        // The vertex where the edge starts in the polygon's direction, as sent; an index naming no
        // edge or vertex writes nothing.
        const int32_t e = gDA.pgonEdges[static_cast<size_t>(k)];
        const int32_t ei = std::abs(e);
        if (ei < 1 || ei > edgeCount) continue;
        const DumpEdge& edge = gDA.edges[static_cast<size_t>(ei - 1)];
        // Example: entry -3 selects edges[2] and, being negative, its v2; if that is 7, the point
        // written is verts[6]. A positive 3 would take v1 of the same edge.
        const int32_t v = e > 0 ? edge.v1 : edge.v2;
        if (v < 1 || v > vertCount) continue;
        const Coord3D& p = gDA.verts[static_cast<size_t>(v - 1)];
        RealLine({p.x, p.y, p.z});
      }
    }
    double perimeter = 0.0, area = 0.0;
    CalcOldRoofNet(&r, &perimeter, &area);
    // The second number is a fixed 0, which keeps the line at two values like the area and volume
    // line of slabs and roofs.
    RealLine({area, 0.0});
    ClearBodyArrays();
  }
  PutDumpElemProperties(kListOldRoofCode, &r, index, r.head.state, 0, r.head.unId);
  CloseDumpElem();
}

// Writes the part's head, name, position, sizes, parameters and surface and volume, then its
// properties. The caller keeps ownership of params, which is read but not released here.
void DumpLibPartElem(int16_t kind, int32_t libInd, int32_t elemInd, tb::Handle params, Coord pos, double dirX,
                     double dirY) {
  const char* name = LibBlockName(kind);
  if (params == nullptr || name == nullptr || !BlocksOn()) return;
  const ElemHead* rec = GetPlanElemRec(LibElemType(kind), elemInd, false);
  if (rec == nullptr) return;
  Room placed{};  // the Symb layout at its start
  Wind op{};
  // Kinds below 1 were already turned away by the null block name, so this means door or window.
  // Both are read through the Wind layout.
  const bool opening = kind <= 2;
  if (opening) std::memcpy(&op, rec, sizeof op);
  else std::memcpy(&placed, rec, kind == 6 ? sizeof(Room) : sizeof(Symb));
  const ElemHead& head = opening ? op.head : placed.head;
  OpenDumpBlock(name, head.unId);
  if (Geometry()) {
    ElemHeadLine(head, opening ? op.idText : placed.idText);
    LoadedLibPartInfo info{};
    std::string line;
    PutDumpIndent(line);
    PutDumpName(line, GetLoadedLibPart(libInd, &info) ? info.title : "");
    PutDumpLine(line);
    double x = pos.x, y = pos.y, z = 0.0;
    // The position passes through the dump transformation, but the resulting z is not written: the
    // height comes from the record, as sill height or elevation. The direction is written as
    // given.
    Transformed(&x, &y, &z);
    PutDumpIndent(line);
    PutDumpLength(line, x);
    PutDumpLength(line, y);
    PutDumpLength(line, opening ? op.sillHeight : placed.elev);
    PutDumpReal(line, SafeArcTan2(dirY, dirX));
    PutDumpLine(line);
    // For an opening this indent stays in line while LenLine writes the width and height through
    // its own string; the two integers are then appended to it. The other branch clears it and
    // indents again after its size line.
    PutDumpIndent(line);
    if (opening) {
      LenLine({op.width, op.height});
      PutDumpInt(line, op.byte96);
      PutDumpInt(line, op.depthFlag);
      PutDumpLine(line);
      LenLine({op.revealDepth});
      LenLine({op.rsv144[0], op.rsv144[1], op.jambStep});
    } else {
      line.clear();
      RealLine({placed.sizeX, placed.sizeY});
      PutDumpIndent(line);
      PutDumpInt(line, placed.mirror);
      PutDumpInt(line, placed.bytes129[0]);
      PutDumpLine(line);
    }
    ParamLines(params);
    double surface = 0.0, volume = 0.0;
    // A part without a volume reference or file name cannot be located for the calculation, so its
    // surface and volume are written as 0.
    if (info.vRefNum != 0 && info.fileName[0] != '\0') {
      QZLSource spec{};
      spec.vRefNum = info.vRefNum;
      spec.parID = info.dirID;
      // The name is stored with its length in the first byte and the characters from index 1:
      // "Chair" gives 5 followed by five letters. A longer name is cut to what fits after that
      // byte.
      const size_t n = std::min<size_t>(std::strlen(info.fileName), sizeof spec.name - 1);
      spec.name[0] = static_cast<unsigned char>(n);
      std::memcpy(spec.name + 1, info.fileName, n);
      CalcSurfVol3D(&spec, params, GetHdlSize(params), &surface, &volume);
    }
    RealLine({surface, volume});
  }
  if (opening) {
    PutDumpPartProperties(kind == 1 ? kListDoorCode : kListWindCode, libInd, &op, elemInd, 0, head.unId);
  } else {
    // The category field lies in the Room layout, and placed holds a whole Room just for kind 6;
    // other kinds pass 0.
    const int16_t category = kind == 6 ? elemfields::Read<int16_t>(&placed, elemfields::kRoomCategory) : 0;
    PutDumpPartProperties(LibListCode(kind), libInd, &placed, elemInd, category, head.unId);
  }
  CloseDumpElem();
}

void DumpLibPartOfElem(int16_t kind, int32_t elemInd, int32_t libInd, Coord pos, double dirX, double dirY) {
  const ElemHead* rec = GetPlanElemRec(LibElemType(kind), elemInd, false);
  if (rec == nullptr || LibBlockName(kind) == nullptr) return;
  tb::Handle params = nullptr;
  if (kind <= 2) {
    Wind op{};
    std::memcpy(&op, rec, sizeof op);
    GetInstanceParams(op.addPar, &params, op.width, op.height);
  } else {
    Symb s{};
    std::memcpy(&s, rec, sizeof s);
    double refA = 0.0, refB = 0.0;
    PartRefSizes(s.libInd, &refA, &refB);
    // An object's sizes are factors on the part's reference sizes, taken without sign: a reference
    // of 1.5 and a factor of -2 give 3. Openings, by contrast, pass their width and height
    // directly.
    GetInstanceParams(s.addPar, &params, refA * std::fabs(s.sizeX), refB * std::fabs(s.sizeY));
  }
  // No parameter handle is treated as lack of memory, so the flag is set instead of the element
  // being left out silently.
  if (params == nullptr) {
    SetMemFullFlag();
    return;
  }
  DumpLibPartElem(kind, libInd, elemInd, params, pos, dirX, dirY);
  // The parameter handle was obtained here, so it is released here once the block has been
  // written.
  DisposeHdl(params);
}

PrimDriver MakePlanDumpDriver() {
  PrimDriver d{};
  d.PrimBegin = BeginPlanDump;
  d.PrimEnd = EndPlanDump;
  d.PrimWall = DWall;
  d.PrimWallArc = DWallArc;
  d.PrimSlab = DSlab;
  d.PrimRoof = DRoof;
  d.PrimPrism = DPrism;
  d.PrimPgon = DPgon;
  d.PrimEdge = DEdge;
  d.PrimVert = DVert;
  d.PrimDel = DDel;
  d.PrimAdd = DAdd;
  d.PrimXform = DXform;
  d.PrimCutPlane = DCutPlane;
  d.PrimCutEnd = DCutEnd;
  return d;
}

int16_t InitDumpArrays() {
  // Replacing the whole struct drops everything from an earlier dump, including an open wall.
  // InitTransf must follow, since the product has to start from the identity.
  gDA = DumpArrays{};
  InitTransf(&gDA.transf);
  try {
    gDA.xforms.reserve(kDumpGrowStep);
    gDA.planes.reserve(kDumpGrowStep);
    gDA.verts.reserve(kDumpGrowStep);
    gDA.edges.reserve(kDumpGrowStep);
    gDA.pgons.reserve(kDumpGrowStep);
    gDA.pgonEdges.reserve(kDumpGrowStep);
  } catch (const std::bad_alloc&) {
    // Assigning an empty struct gives back whatever was reserved before the failure, so a caller
    // that gets -1111 has no arrays to free.
    gDA = DumpArrays{};
    return -1111;
  }
  return 0;
}

// Unlike clear(), which keeps the capacity, this releases the storage. InitDumpArrays has to run
// again before the next dump, because the transformation is no longer set to the identity.
void FreeDumpArrays() { gDA = DumpArrays{}; }
