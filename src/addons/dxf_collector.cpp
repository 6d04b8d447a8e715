/*
 * Turns drawing calls in plan coordinates into DXF entities and hands them to an exchange add-on
 * through the functions of the current run. BeginDXFCollector stores the run and resets the shared
 * state; the Put functions then build entities, scale them to drawing units and send them through
 * AddCollected, which filters by block depth and waiting attributes. The first failure is kept and
 * makes the later calls do nothing until the next run. In the block pass, primitives must stand
 * between a block's begin and its EndExpElem. An insert with attributes stays open until
 * PutDXFSeqEnd.
 */
#include "addons/dxf_collector.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "geom/polygon_decomp.h"
#include "murvidax_addon.h"

namespace {

constexpr double kCollectorTwoPi = 6.283185307179586;
// Compared with plan coordinates, before they are divided by the unit size.
constexpr double kClosedEps = 0.0001;
constexpr double kItalicOblique = 0.2617993877991494;  // 15 degrees

DXFCollectorRun gCollectorRun;
bool gCollectorActive = false;
// The first non-zero result of the run. EndDXFCollector leaves it alone, so DXFRunResult can still
// be asked afterwards.
int16_t gCollectorResult = 0;
int16_t gElemLayer = 0;
// -1 takes the colour from the pen, another value replaces it; in layer mode 2 only the value 0
// matters, which sends the primitive to layer 0.
int16_t gColourOverride = -1;
bool gDefining = false;
// The record each element block starts from: SetDXFElemBlock fills in name and base, and the begin
// functions change a copy, so flags added for one block do not reach the next.
DXFEntity gBlockRec{};
DXFEntity gBlockEnd{};
int32_t gBlockNumber = 0;
int32_t gAnonCounter = 1;
std::vector<int32_t> gAnonWaiting;  // the numbers ExchBeginBlock gave the anonymous blocks
// Set when an attribute definition is drawn and carried to the inserts as the sign of the block
// number.
bool gAttribDefs = false;
// Set by a library-part insert whose attributes follow; cleared by the sequence end.
bool gAttribsPending = false;
// Blocks open in the block pass: the first level is a real block of the add-on; deeper levels (a
// drawer's own brackets or a fill's anonymous block inside an element's block) are counted only, so
// that their primitives go into the block already open.
int32_t gDepth = 0;

bool CollectorRunning() { return gCollectorActive && gCollectorResult == 0 && gCollectorRun.funcs != nullptr; }

// With a unit size of 0.001, a length of 2.5 becomes 2500.
double DrawingUnits(double metres) { return metres / gCollectorRun.unitSize; }

// Keeps the first failure: a later result, 0 included, does not replace it.
void KeepCollected(int16_t r) {
  if (gCollectorResult == 0) gCollectorResult = r;
}

// A blank entity of the kind from the add-on, with the head of a primitive drawn with the pen.
void NewPrimitive(DXFEntity* e, int16_t kind, int16_t pen, int16_t lineType) {
  gCollectorRun.funcs->ExchNewEntity(e, kind);
  // Written after ExchNewEntity, so the entity has this kind whatever the add-on filled in.
  e->kind = kind;
  int16_t layer = gElemLayer;
  int16_t colour = 0;
  // Mode 2 sorts by pen: the pen's own layer, or 0 when it has none, with colour 256, which in DXF
  // means by layer.
  if (gCollectorRun.layerMode == 2) {
    layer = gColourOverride == 0 ? 0 : (pen >= 0 && pen < static_cast<int16_t>(gCollectorRun.penLayers.size()) && gCollectorRun.penLayers[static_cast<size_t>(pen)] >= 0
                                              ? gCollectorRun.penLayers[static_cast<size_t>(pen)]
                                              : 0);
    colour = 256;
  } else {
    colour = gColourOverride == -1 ? DXFColorOf(pen) : gColourOverride;
    // In layer mode 1 a pen with its own layer replaces both values, a colour override included.
    ApplyDXFPenLayer(pen, &layer, &colour);
  }
  e->layer = layer;
  e->colour = colour;
  // These three codes pass unchanged; the others are looked up in the run's line type map.
  e->lineType = (lineType == -1 || lineType == -3 || lineType == -4) ? lineType : DXFLineTypeOf(lineType);
}

void AddCollected(DXFEntity* e) {
  // In the block pass every primitive belongs to a block: one outside any is dropped.
  if (gDefining && gDepth == 0) return;
  // Between an insert and its sequence end only its attributes may stand.
  if (gAttribsPending && e->kind != MX_DXF_ATTRIB && e->kind != MX_DXF_SEQEND) return;
  // The add-on may leave this function out. It gets the entity's data just before the entity is
  // added, so the data must be complete by now.
  if (gCollectorRun.funcs->ExchPrepareEntity != nullptr) gCollectorRun.funcs->ExchPrepareEntity(&e->u);
  KeepCollected(gCollectorRun.funcs->ExchAddEntity(e));
}

// Sets x and y only; the third value stays as ExchNewEntity left it.
void SetDrawingPt(double out[3], Coord p) {
  out[0] = DrawingUnits(p.x);
  out[1] = DrawingUnits(p.y);
}

// Width of a pen's lines in paper millimetres (0 for a thin pen, and for every pen while the plan
// does not show line widths: the export takes them as the plan shows them).
double PenWidth(int16_t pen) {
  if (pen < 0 || pen >= static_cast<int16_t>(gCollectorRun.penWidths.size())) return 0.0;
  const double w = gCollectorRun.penWidths[static_cast<size_t>(pen)];
  return std::isfinite(w) && w > 0.0 ? w : 0.0;
}

// Sends a polyline as a header, its vertices and a sequence end. bulges runs parallel to points,
// each value belonging to the segment that starts at its point; null means straight segments.
void PolylineOf(int16_t pen, int16_t lineType, int32_t count, const Coord* points, const double* bulges, double width) {
  if (count < 2 || points == nullptr) return;
  // A repeated first point at the end becomes the closed flag instead of a vertex: five points
  // around a square give four vertices. Two coinciding points stay an open polyline, since closing
  // would leave a single vertex.
  const bool closed = std::fabs(points[0].x - points[count - 1].x) < kClosedEps &&
                      std::fabs(points[0].y - points[count - 1].y) < kClosedEps && count > 2;
  const int32_t n = closed ? count - 1 : count;
  DXFEntity e;
  NewPrimitive(&e, MX_DXF_POLYLINE, pen, lineType);
  e.u.polyline.vertsFollow = 1;
  e.u.polyline.closed = closed ? 1 : 0;
  e.u.polyline.startWidth = e.u.polyline.endWidth = width;
  AddCollected(&e);
  for (int32_t i = 0; i < n && CollectorRunning(); ++i) {
    DXFEntity v;
    NewPrimitive(&v, MX_DXF_VERTEX, pen, lineType);
    SetDrawingPt(v.u.vertex.pt, points[i]);
    v.u.vertex.startWidth = v.u.vertex.endWidth = width;
    v.u.vertex.bulge = bulges != nullptr ? bulges[i] : 0.0;
    AddCollected(&v);
  }
  if (CollectorRunning()) PutDXFSeqEnd();
}

}  // namespace

void BeginDXFCollector(const DXFCollectorRun& run) {
  gCollectorRun = run;
  // DrawingUnits divides by this, so zero, negative, infinite and NaN sizes become 1; the negated
  // comparison is what catches NaN.
  if (!(gCollectorRun.unitSize > 0.0) || !std::isfinite(gCollectorRun.unitSize)) gCollectorRun.unitSize = 1.0;
  gCollectorActive = true;
  gCollectorResult = 0;
  gElemLayer = 0;
  gColourOverride = -1;
  gDefining = false;
  gBlockNumber = 0;
  gAnonCounter = 1;
  gAnonWaiting.clear();
  gAttribDefs = false;
  gAttribsPending = false;
  gDepth = 0;
  std::memset(&gBlockRec, 0, sizeof gBlockRec);
  std::memset(&gBlockEnd, 0, sizeof gBlockEnd);
  // Comes after the clearing, so the add-on's defaults stay in both records. Without functions
  // CollectorRunning is false and nothing is sent.
  if (gCollectorRun.funcs != nullptr) {
    gCollectorRun.funcs->ExchNewEntity(&gBlockRec, MX_DXF_BLOCK);
    gCollectorRun.funcs->ExchNewEntity(&gBlockEnd, MX_DXF_BLOCK_END);
  }
}

void EndDXFCollector() {
  gCollectorActive = false;
  gAttribsPending = false;
  // Also drops the function pointers, so a late call cannot reach the add-on.
  gCollectorRun = DXFCollectorRun{};
  gAnonWaiting.clear();
}

int16_t DXFRunResult() { return gCollectorResult; }
void SetDXFRunResult(int16_t result) { KeepCollected(result); }
void SetDXFElemLayer(int16_t entry) { gElemLayer = entry; }
void SetDXFColourOverride(int16_t colour) { gColourOverride = colour; }
// Setting the depth to 0 does not end an open block with the add-on, so the mode must change only
// between blocks.
void SetDXFBlockMode(bool defining) {
  gDefining = defining;
  gDepth = 0;
}
bool DXFBlockMode() { return gDefining; }

// Prepares the next element block and sends nothing itself; it must come before BegExpElem. Names
// too long for their fields are cut, and the fields are cleared first so that nothing of a longer
// earlier name remains.
void SetDXFElemBlock(const char* name, Coord base, const char* secondName) {
  DXFBlockData& b = gBlockRec.u.block;
  std::memset(b.name, 0, sizeof b.name);
  std::snprintf(b.name, sizeof b.name, "%s", name != nullptr ? name : "");
  std::memset(b.name2, 0, sizeof b.name2);
  std::snprintf(b.name2, sizeof b.name2, "%s", secondName != nullptr ? secondName : "");
  b.base[0] = DrawingUnits(base.x);
  b.base[1] = DrawingUnits(base.y);
  b.flags = 0;
}

int32_t LastDXFBlockNumber() { return gBlockNumber; }

// Makes an empty block that names an outside file, and gives its number, or 0 on failure. It works
// only in the block pass with no block open, and leaves LastDXFBlockNumber as it was.
int32_t PutDXFExtRefBlock(const char* name, const char* path) {
  if (!CollectorRunning() || !gDefining || gDepth != 0) return 0;
  DXFEntity rec = gBlockRec;
  DXFBlockData& b = rec.u.block;
  std::memset(b.name, 0, sizeof b.name);
  std::snprintf(b.name, sizeof b.name, "%s", name != nullptr ? name : "");
  std::memset(b.name2, 0, sizeof b.name2);
  std::memset(b.path, 0, sizeof b.path);
  std::snprintf(b.path, sizeof b.path, "%s", path != nullptr ? path : "");
  b.base[0] = b.base[1] = b.base[2] = 0.0;
  // In DXF block flags, 4 marks an external reference.
  b.flags = 4;
  int32_t number = 0;
  KeepCollected(gCollectorRun.funcs->ExchBeginBlock(&rec, &number));
  if (!CollectorRunning()) return 0;
  KeepCollected(gCollectorRun.funcs->ExchEndBlock(&gBlockEnd));
  return CollectorRunning() ? number : 0;
}

// Opens the element's block, or only counts a level when one is open already. Each call needs its
// EndExpElem, nested ones too.
void BegExpElem(bool attributes, bool insertPending) {
  if (!CollectorRunning() || !gDefining) return;
  if (gDepth > 0) {
    ++gDepth;
    return;
  }
  DXFEntity rec = gBlockRec;
  // In DXF block flags, 2 says that the block holds attribute definitions.
  if (attributes) rec.u.block.flags |= 2;
  int32_t number = 0;
  KeepCollected(gCollectorRun.funcs->ExchBeginBlock(&rec, &number));
  if (!CollectorRunning()) return;
  gBlockNumber = number;
  // Set before the inserts below, because AddCollected drops what comes at depth 0 in the block
  // pass.
  gDepth = 1;
  // The anonymous blocks made since the last element block go into this one, by the numbers the
  // add-on gave them.
  if (insertPending) {
    for (int32_t anon : gAnonWaiting) {
      if (!CollectorRunning()) break;
      DXFEntity ins;
      gCollectorRun.funcs->ExchNewEntity(&ins, MX_DXF_INSERT);
      ins.kind = MX_DXF_INSERT;
      ins.layer = gElemLayer;
      ins.lineType = -1;
      // Colour 0 is DXF's by block, so the contents follow the colour of the insert around them.
      ins.colour = 0;
      ins.u.insert.block = anon;
      AddCollected(&ins);
    }
  }
  // Emptied even without insertPending: blocks still waiting then get no insert here and are not
  // carried over to a later element.
  gAnonWaiting.clear();
}

void EndExpElem() {
  if (!CollectorRunning() || !gDefining || gDepth == 0) return;
  // Only the outermost end reaches the add-on: from depth 2 the first call just counts down to 1,
  // and the second ends the block.
  if (--gDepth > 0) return;
  KeepCollected(gCollectorRun.funcs->ExchEndBlock(&gBlockEnd));
}

// Gives true in any case, also when no block was begun; the pen or kind passed in is not used.
bool BegExpBlock(int16_t) {
  if (CollectorRunning() && gDefining) BegExpElem(false, true);
  return true;
}

void EndExpBlock() {
  if (gDefining) EndExpElem();
}

// Begins a block for primitives that the next element block will insert. EndExpElem closes it;
// inside an open block it only adds a level, and the primitives go into that block.
void BeginAnonBlock() {
  if (!CollectorRunning() || !gDefining) return;
  if (gDepth > 0) {
    ++gDepth;
    return;
  }
  DXFEntity rec;
  gCollectorRun.funcs->ExchNewEntity(&rec, MX_DXF_BLOCK);
  rec.kind = MX_DXF_BLOCK;
  // The counter makes the names differ within a run: *XMX1, *XMX2 and so on.
  std::snprintf(rec.u.block.name, sizeof rec.u.block.name, "*XMX%d", static_cast<int>(gAnonCounter++));
  std::snprintf(rec.u.block.name2, sizeof rec.u.block.name2, "*X");
  rec.u.block.flags = 65;
  int32_t number = 0;
  KeepCollected(gCollectorRun.funcs->ExchBeginBlock(&rec, &number));
  if (!CollectorRunning()) return;
  // The add-on's number is kept rather than the name, because an insert refers to its block by
  // number.
  gAnonWaiting.push_back(number);
  gDepth = 1;
}

// Places a block at full scale, with layer, line type and colour taken as given, without the run's
// maps. Block 0 means none.
void PutDXFInsert(int32_t block, int16_t layer, Coord at, int16_t lineType, int16_t colour) {
  if (!CollectorRunning() || block == 0) return;
  DXFEntity ins;
  gCollectorRun.funcs->ExchNewEntity(&ins, MX_DXF_INSERT);
  ins.kind = MX_DXF_INSERT;
  ins.layer = layer;
  ins.lineType = lineType;
  ins.colour = colour;
  // A negative number only marks a block with attribute definitions, so -7 inserts block 7.
  ins.u.insert.block = block < 0 ? -block : block;
  SetDrawingPt(ins.u.insert.pt, at);
  ins.u.insert.scale[0] = ins.u.insert.scale[1] = ins.u.insert.scale[2] = 1.0;
  AddCollected(&ins);
}

void PutDXFPoint(int16_t pen, Coord pt) {
  if (!CollectorRunning()) return;
  DXFEntity e;
  NewPrimitive(&e, MX_DXF_POINT, pen, 1);
  SetDrawingPt(e.u.point.pt, pt);
  AddCollected(&e);
}

void PutDXFLine(int16_t pen, int16_t lineType, Coord beg, Coord end) {
  if (!CollectorRunning()) return;
  const double w = PenWidth(pen);
  // A DXF line has no width of its own, so a wide pen draws a polyline of two points. A pen width
  // of 0.5 with paper factor 0.1 and unit size 0.001 gives a width of 50.
  if (w > 0.0) {
    const Coord pts[2] = {beg, end};
    PolylineOf(pen, lineType, 2, pts, nullptr, DrawingUnits(w * gCollectorRun.paperFactor));
    return;
  }
  DXFEntity e;
  NewPrimitive(&e, MX_DXF_LINE, pen, lineType);
  SetDrawingPt(e.u.line.p1, beg);
  SetDrawingPt(e.u.line.p2, end);
  AddCollected(&e);
}

void PutDXFArc(int16_t pen, int16_t lineType, Coord centre, double radius, double begAng, double endAng, bool filled) {
  if (!CollectorRunning()) return;
  // Two zero angles also mean a whole circle, as does a difference of one full turn in either
  // direction, within 1e-9.
  const bool full = (begAng == 0.0 && endAng == 0.0) ||
                    (std::fabs(endAng - begAng) >= kCollectorTwoPi - 1e-9 && std::fabs(endAng - begAng) <= kCollectorTwoPi + 1e-9);
  const double w = PenWidth(pen);
  if (w <= 0.0 && !filled) {
    DXFEntity e;
    NewPrimitive(&e, full ? MX_DXF_CIRCLE : MX_DXF_ARC, pen, lineType);
    SetDrawingPt(e.u.arc.centre, centre);
    e.u.arc.radius = DrawingUnits(radius);
    e.u.arc.begAng = begAng;
    e.u.arc.endAng = endAng;
    AddCollected(&e);
    return;
  }
  // A wide or filled arc as a polyline: filled, a ring of half the radius as wide as the radius.
  double r = radius, width = DrawingUnits(w * gCollectorRun.paperFactor);
  // The ring covers the disc exactly: for radius 2 its centre line has radius 1 and its width 2,
  // so it reaches from 0 to 2. The pen's width plays no part here.
  if (filled) {
    r = radius * 0.5;
    width = DrawingUnits(radius);
    lineType = 1;
  }
  DXFEntity e;
  NewPrimitive(&e, MX_DXF_POLYLINE, pen, lineType);
  e.u.polyline.vertsFollow = 1;
  e.u.polyline.closed = full ? 1 : 0;
  e.u.polyline.startWidth = e.u.polyline.endWidth = width;
  AddCollected(&e);
  auto vertex = [&](Coord p, double bulge, double vw) {
    if (!CollectorRunning()) return;
    DXFEntity v;
    NewPrimitive(&v, MX_DXF_VERTEX, pen, lineType);
    SetDrawingPt(v.u.vertex.pt, p);
    v.u.vertex.startWidth = v.u.vertex.endWidth = vw;
    v.u.vertex.bulge = bulge;
    AddCollected(&v);
  };
  if (full) {
    // A bulge is the tangent of a quarter of the segment's angle, so 1 is a half circle; two of
    // them between opposite points make the whole.
    vertex({centre.x - r, centre.y}, 1.0, width);
    vertex({centre.x + r, centre.y}, 1.0, width);
  } else {
    double sweep = std::fmod(endAng - begAng, kCollectorTwoPi);
    // Brings the sweep to a counterclockwise angle: from 270 to 90 degrees the difference is -180,
    // which becomes 180 and gives a bulge of 1.
    if (sweep < 0.0) sweep += kCollectorTwoPi;
    vertex({centre.x + r * std::cos(begAng), centre.y + r * std::sin(begAng)}, std::tan(sweep / 4.0), width);
    // The last vertex of an open polyline starts no segment, hence its bulge of 0.
    vertex({centre.x + r * std::cos(endAng), centre.y + r * std::sin(endAng)}, 0.0, filled ? 0.0 : width);
  }
  if (CollectorRunning()) PutDXFSeqEnd();
}

void PutDXFPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points, const double* bulges) {
  if (!CollectorRunning() || count < 2 || points == nullptr) return;
  PolylineOf(pen, lineType, count, points, bulges, DrawingUnits(PenWidth(pen) * gCollectorRun.paperFactor));
}

void PutDXFPolyArcs(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                    int32_t nArcs, const PolyArc* arcs) {
  if (!CollectorRunning() || coords == nullptr || ends == nullptr || nContours < 1) return;
  // Contour c holds the points ends[c - 1] + 1 .. ends[c] (coords from index 1); an arc's bulge goes
  // to the vertex where it starts.
  for (int32_t c = 1; c <= nContours && CollectorRunning(); ++c) {
    const int32_t first = ends[c - 1] + 1, last = ends[c];
    // A contour with fewer than two points draws nothing, but the following ones are still sent.
    if (last - first + 1 < 2) continue;
    std::vector<double> bulges(static_cast<size_t>(last - first + 1), 0.0);
    for (int32_t a = 0; arcs != nullptr && a < nArcs; ++a) {
      const int32_t at = arcs[a].begInd;
      // The last point is left out, as no segment of the contour starts there. A quarter circle
      // has a bulge of tan(22.5 degrees), about 0.414.
      if (at >= first && at < last) bulges[static_cast<size_t>(at - first)] = std::tan(arcs[a].arcAng / 4.0);
    }
    PutDXFPolyline(pen, lineType, last - first + 1, coords + first, bulges.data());
  }
}

void PutDXFContours(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends) {
  PutDXFPolyArcs(pen, lineType, nContours, coords, ends, 0, nullptr);
}

void PutDXFSolid(int16_t pen, const Coord* corners, int32_t count) {
  if (!CollectorRunning() || corners == nullptr || count < 3 || count > 4) return;
  DXFEntity e;
  NewPrimitive(&e, MX_DXF_SOLID, pen, 1);
  // A DXF solid always has four corners, so a triangle repeats its third one.
  for (int32_t i = 0; i < 4; ++i) SetDrawingPt(e.u.solid.corners[i], corners[i < count ? i : count - 1]);
  AddCollected(&e);
}

void PutDXFSolidPoly(int16_t pen, int32_t nContours, const Coord* coords, const int32_t* ends) {
  // coords counts from 1 and ends[0] must be 0, since the last end is passed on as the number of
  // points.
  if (!CollectorRunning() || coords == nullptr || ends == nullptr || nContours < 1 || ends[0] != 0) return;
  const int32_t nPoints = ends[nContours];
  for (int32_t c = 1; c <= nContours; ++c) {
    if (ends[c] <= ends[c - 1]) return;  // contour ends out of order: nothing trustworthy to fill
  }
  // The polygon cut into triangles with its holes left open; each triangle is one solid.
  Coord* tris = nullptr;
  const int32_t n = TriangulatePoly(nContours, ends, nPoints, coords, &tris);
  // A count of 0 is a valid result that draws nothing; only a negative one leads to the fan below.
  if (n >= 0) {
    for (int32_t i = 0; i < n && CollectorRunning(); ++i) PutDXFSolid(pen, tris + 3 * i, 3);
    // The triangle block belongs to this function and is freed even when a failure stopped the
    // loop early.
    if (tris != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
    return;
  }
  // A polygon the sweep refuses (its contours cross) is filled as a fan of its outline, as before
  // the sweep: the file still shows the fill's area.
  const int32_t first = ends[0] + 1, last = ends[1];
  int32_t count = last - first + 1;
  // A repeated closing point would add an empty triangle. Four points are the least that can still
  // leave a triangle without it.
  if (count >= 4 && coords[first].x == coords[last].x && coords[first].y == coords[last].y) --count;
  // Four points give two triangles, 1-2-3 and 1-3-4. Only the first contour is used, so holes are
  // filled as well.
  for (int32_t i = 1; i + 1 < count && CollectorRunning(); ++i) {
    const Coord tri[3] = {coords[first], coords[first + i], coords[first + i + 1]};
    PutDXFSolid(pen, tri, 3);
  }
}

// Sends a text, an attribute definition or an attribute, depending on the tag, the value and
// whether an insert is waiting. size, width and the style's descent are paper measures, turned
// into plan lengths by the paper factor; pos is a plan point.
void PutDXFText(int16_t pen, int16_t font, const char* text, const char* tag, const char* value, int16_t anchor,
                int16_t alignment, Coord pos, double size, double width, double angle, double slant, int16_t styleKind) {
  if (!CollectorRunning() || text == nullptr) return;
  const bool tagged = tag != nullptr && tag[0] != '\0';
  // The texts drawn again after an insert whose attributes follow: the tagged ones are its attributes
  // (with their values), the others stand in the block already.
  if (gAttribsPending && !tagged) return;
  int16_t kind = MX_DXF_TEXT_ENTITY;
  std::string tagText;
  if (tagged) {
    // A leading ~ is not part of the tag that is written.
    tagText = tag[0] == '~' ? tag + 1 : tag;
    const bool hasValue = value != nullptr && value[0] != '\0';
    // A tag with a value makes a definition while no insert waits. The same text drawn again after
    // the insert becomes the attribute and shows the value.
    kind = hasValue && !gAttribsPending ? MX_DXF_ATTDEF : MX_DXF_ATTRIB;
    if (kind == MX_DXF_ATTDEF) gAttribDefs = true;
    if (gAttribsPending && hasValue) text = value;
  }
  DXFEntity e;
  NewPrimitive(&e, kind, pen, 1);
  DXFTextData& t = e.u.text;
  int16_t style = 0;
  double widthFactor = 1.0, oblique = 0.0, descent = 0.0;
  // The add-on may leave this function out; style 0, width factor 1 and no slant or descent then
  // remain.
  if (gCollectorRun.funcs->ExchTextStyle != nullptr) gCollectorRun.funcs->ExchTextStyle(text, font, size, &style, &widthFactor, &oblique, &descent);
  const double f = gCollectorRun.paperFactor;
  t.style = style;
  t.widthFactor = widthFactor;
  t.height = DrawingUnits(size * f);
  t.rotation = angle;
  // For these fonts the slant is measured from the base line, so an upright pi/2 becomes an
  // oblique angle of 0.
  if (font == -1 || font == -512) t.oblique = 1.5707963267948966 - slant;
  else t.oblique = (oblique == 0.0 && styleKind == 2) ? kItalicOblique : oblique;
  double dx = 0.0, dy = 0.0;
  if (alignment == -1) {
    // DXF's horizontal codes are 1 for centred and 2 for right; the vertical ones below are 2 for
    // middle and 3 for top.
    t.hJust = 2;
    dx = width;
  } else if (alignment == 1) {
    t.hJust = 1;
    dx = width / 2.0;
  }
  Coord ins = pos;
  if (anchor >= 1 && anchor <= 3) {
    t.vJust = 3;
    dy = size;
  } else if (anchor >= 4 && anchor <= 6) {
    t.vJust = 2;
    dy = size / 2.0;
  } else {
    // Base line: the insertion point moves by the style's descent along the text's upward direction.
    ins.x -= std::sin(angle) * descent * f;
    ins.y += std::cos(angle) * descent * f;
  }
  SetDrawingPt(t.ins, ins);
  // A justified DXF text is placed by its alignment point, found by turning the offset with the
  // text. With width 20, size 5, centred, top, angle 0 and paper factor 0.1 it lies 1.0 right of
  // pos and 0.5 above it.
  if (dx != 0.0 || dy != 0.0) {
    const Coord a{pos.x + (dx * std::cos(angle) - dy * std::sin(angle)) * f,
                  pos.y + (dx * std::sin(angle) + dy * std::cos(angle)) * f};
    SetDrawingPt(t.align, a);
  }
  std::snprintf(t.text, sizeof t.text, "%s", kind == MX_DXF_ATTDEF ? value : text);
  std::snprintf(t.tag, sizeof t.tag, "%s", tagText.c_str());
  AddCollected(&e);
}

void PutDXFSeqEnd() {
  if (!CollectorRunning()) return;
  DXFEntity e;
  gCollectorRun.funcs->ExchNewEntity(&e, MX_DXF_SEQEND);
  e.kind = MX_DXF_SEQEND;
  e.layer = gElemLayer;
  AddCollected(&e);
  // Cleared after the add, so that ordinary primitives pass AddCollected again.
  gAttribsPending = false;
}

// Block 12 is given as -12 when attribute definitions were drawn; PutDXFLibInsert reads the sign
// to decide whether attributes follow.
int32_t DXFLibPartBlockNumber() { return gAttribDefs ? -gBlockNumber : gBlockNumber; }

bool DXFAttribsPending() { return gAttribsPending; }

// Places a library part's block. True means that the caller must now draw the part's texts again
// as attributes and then call PutDXFSeqEnd.
bool PutDXFLibInsert(int32_t block, int16_t layer, int16_t ownPen, const Transf* tr) {
  if (!CollectorRunning() || block == 0) return false;
  // An insert inside a block being defined has no attributes of its own: its block stands as it is.
  const bool follow = block < 0 && !gDefining;
  DXFEntity ins;
  gCollectorRun.funcs->ExchNewEntity(&ins, MX_DXF_INSERT);
  ins.kind = MX_DXF_INSERT;
  ins.lineType = -1;
  const bool own = ownPen >= 1 && ownPen <= 99;
  if (gCollectorRun.layerMode == 2) {
    ins.layer = own && static_cast<size_t>(ownPen) < gCollectorRun.penLayers.size() &&
                        gCollectorRun.penLayers[static_cast<size_t>(ownPen)] >= 0
                    ? gCollectorRun.penLayers[static_cast<size_t>(ownPen)]
                    : 0;
    ins.colour = 256;
  } else {
    ins.layer = layer;
    ins.colour = own ? DXFColorOf(ownPen) : 256;
  }
  DXFInsertData& d = ins.u.insert;
  d.block = block < 0 ? -block : block;
  d.attribsFollow = follow ? 1 : 0;
  d.scale[0] = d.scale[1] = d.scale[2] = 1.0;
  // Without a transformation, or with one that has a value that is not finite, the insert keeps
  // the add-on's starting point and scale 1.
  if (tr != nullptr) {
    double angle = 0.0, sx = 1.0, sy = 1.0, tx = 0.0, ty = 0.0;
    DecompTransf2D(tr, &angle, &sx, &sy, &tx, &ty);
    if (std::isfinite(angle) && std::isfinite(sx) && std::isfinite(sy) && std::isfinite(tx) && std::isfinite(ty)) {
      SetDrawingPt(d.pt, Coord{tx, ty});
      d.scale[0] = sx;
      d.scale[1] = sy;
      d.rotation = angle;
    }
  }
  AddCollected(&ins);
  if (!CollectorRunning()) return false;
  // Set only after the insert was added, because AddCollected would drop an insert while
  // attributes are pending.
  gAttribsPending = follow;
  return follow;
}

// Maps a plan layer to its entry in the drawing. Layers outside the map use the entry of layer 1;
// a map without that entry, or an entry of -1, gives 1.
int16_t DXFLayerOf(int16_t layer) {
  const auto n = static_cast<int16_t>(gCollectorRun.layerMap.size());
  if (layer < 1 || layer >= n) layer = 1;
  if (layer >= n) return 1;
  const int16_t entry = gCollectorRun.layerMap[static_cast<size_t>(layer)];
  return entry == -1 ? 1 : entry;
}

int16_t DXFColorOf(int16_t pen) {
  if (pen >= 1 && pen <= 99 && static_cast<size_t>(pen) < gCollectorRun.penColours.size()) return gCollectorRun.penColours[static_cast<size_t>(pen)];
  return 1;
}

int16_t DXFLineTypeOf(int16_t lineType) {
  const auto n = static_cast<int16_t>(gCollectorRun.lineTypeMap.size());
  // A type outside the map falls back to the entry of type 1, or to 0 if that is missing or
  // negative.
  if (lineType < 1 || lineType >= n) return gCollectorRun.lineTypeMap.size() > 1 && gCollectorRun.lineTypeMap[1] >= 0 ? gCollectorRun.lineTypeMap[1] : 0;
  const int16_t entry = gCollectorRun.lineTypeMap[static_cast<size_t>(lineType)];
  return entry == -1 ? 1 : entry;
}

// Works in layer mode 1 only. A pen without its own layer leaves both values as they are, so the
// caller must set them first.
void ApplyDXFPenLayer(int16_t pen, int16_t* layer, int16_t* colour) {
  if (gCollectorRun.layerMode != 1 || pen < 1 || pen > 99 || static_cast<size_t>(pen) >= gCollectorRun.penLayers.size()) return;
  const int16_t own = gCollectorRun.penLayers[static_cast<size_t>(pen)];
  if (own < 0) return;
  if (layer != nullptr) *layer = own;
  if (colour != nullptr) *colour = 256;
}

bool DXFBlockHadAttribDefs() { return gAttribDefs; }
// Beginning a block does not clear the mark, so it has to be cleared between parts, or the next
// block's number would turn negative as well.
void ClearDXFAttribDefs() { gAttribDefs = false; }
