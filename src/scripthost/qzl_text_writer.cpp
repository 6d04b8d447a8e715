/*
 * Writes 3D items as QZL script text, each call adding its commands to one growing string. A
 * session runs from BeginQZLText to EndQZLText, and TakeQZLText hands out the text gathered so
 * far. gState mirrors the settings in force at that point of the script (pen, material, model
 * kind, resolution, transformations), so the Put functions write a setting just when it changes.
 * The item functions first bring the settings they need up to date, then write their keyword and
 * numbers. A failed allocation in the writer sets an error flag that makes later calls fail until
 * the state is reset or begun anew.
 */
#include "scripthost/qzl_text_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "platform/emulation/te_text.h"
#include "script/host_env.h"
#include "script/keywords.h"

namespace {

constexpr double kTiny = 1e-6;
constexpr double kDeg = 57.29577951308232;
constexpr int16_t kRetiredBodyType = 30900;
constexpr size_t kMaterialNameSize = 64;

// An entry's place in the table is its number: entry 0 is known outside as -1, entry 1 as -2.
// Entries must not be removed or reordered while such numbers are in use.
struct MaterialEntry {
  char name[kMaterialNameSize];
  std::string definition;  // the numbers written, for a definition without a name
};

// The starting values are the settings taken as in force before any text: solid model, 36
// segments, identity matrix. An item that asks for just these gets no command. The pen starts at
// -1 so that the first real pen is written. blockCount and singleCount are the commands now
// stacked for the matrix and on top of it, which DEL has to take back.
struct WriterState {
  bool error = false;
  int16_t model = 2;
  int16_t pen = -1;
  int32_t resol = 36;
  int32_t material = 0;
  double last[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  int16_t blockCount = 0;
  int16_t singleCount = 0;
  std::vector<MaterialEntry> materials;
};

WriterState* gState = nullptr;
std::string* gText = nullptr;
int32_t (*gFindModelMaterial)(const char* name) = nullptr;

bool Failed() { return gState == nullptr || gState->error; }
int16_t Result() { return Failed() ? kFail : 0; }

// Appends a piece, its line ends passed through the platform's conversion to the file form.
void Put(const std::string& piece) {
  if (Failed() || piece.empty()) return;
  int32_t n = 0;
  tb::Handle dos = emu::CreateDOSText(piece.data(), static_cast<int32_t>(piece.size()), &n);
  if (dos == nullptr) {
    gState->error = true;
    return;
  }
  try {
    if (gText == nullptr) gText = new std::string;
    gText->append(*dos, static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    gState->error = true;
  }
  DisposeHdl(dos);
}

void PutKeyword(int16_t kw) {
  char text[256] = "";
  HostGetStrfText(text, kKeywordListId, kw);
  Put(std::string(text) + "\t");
}

std::string Num(double v) {
  char buf[64];
  // Whole numbers lose their decimals: 3.0 becomes 3, while 2.5 becomes 2.500000. The bound 9.0e15
  // lies below 2^53, so the cast to long long is exact and can't overflow; infinities and NaN skip
  // the cast.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  } else {
    std::snprintf(buf, sizeof buf, "%.6lf", v);
  }
  return buf;
}

// Values separated by ", ", with an optional trailing "," and the newline.
std::string Nums(std::initializer_list<double> values) {
  std::string s;
  bool first = true;
  for (double v : values) {
    if (!first) s += ", ";
    s += Num(v);
    first = false;
  }
  return s;
}

std::string Int(int64_t v) { return std::to_string(v); }

}  // namespace

int16_t BeginQZLText() {
  EndQZLText();
  gState = new (std::nothrow) WriterState;
  if (gState == nullptr) return -108;
  return 0;
}

// The text gathered so far stays, but the error, the material table and the transformation counts
// are forgotten, and no DEL is written for them. What follows is written as if it began a new
// script.
void ResetQZLText() {
  if (gState == nullptr) return;
  *gState = WriterState{};
}

void EndQZLText() {
  delete gState;
  gState = nullptr;
  delete gText;
  gText = nullptr;
}

// Hands the text to the caller and starts an empty one. gState stays, so later pieces still count
// on the settings written in this one. If the block can't be made, the text is kept and the error
// is set; having no text gives nullptr without an error.
tb::Handle TakeQZLText() {
  if (gText == nullptr) return nullptr;
  tb::Handle h = NewHdlClear(static_cast<int32_t>(gText->size()) + 1);
  if (h == nullptr) {
    if (gState != nullptr) gState->error = true;
    return nullptr;
  }
  std::memcpy(*h, gText->data(), gText->size());
  delete gText;
  gText = nullptr;
  return h;
}

// Unlike Failed, this gives false when no session is open.
bool QZLTextFailed() { return gState != nullptr && gState->error; }

void SetQZLModelMaterialFinder(int32_t (*find)(const char* name)) { gFindModelMaterial = find; }

// The zeroed ranges make Item open the next body with BASE and number its items from 1 again.
void ResetQZLBody(BodyBuildState* st) {
  if (st == nullptr) return;
  st->status = 0;
  st->vertFirst = st->vertLast = 0;
  st->vectFirst = st->vectLast = 0;
  st->edgeFirst = st->edgeLast = 0;
  st->pgonFirst = st->pgonLast = 0;
  st->bodyType = kRetiredBodyType;
}

int16_t PutQZLBody(BodyBuildState* st) {
  if (Failed()) return kFail;
  if (st == nullptr) return 0;
  // A body without written vertices gets no BODY line, but its state is cleared all the same.
  if (st->vertFirst != 0) {
    PutKeyword(kwBODY);
    // A set autoStatus gives -1; otherwise just the bits of 0x67 are written, so a status of
    // 0x8002 becomes 2.
    Put(Int(st->autoStatus != 0 ? -1 : (st->status & 0x67)) + "\n");
  }
  ResetQZLBody(st);
  return Result();
}

int16_t PutQZLPen(int16_t pen) {
  if (Failed()) return kFail;
  if (pen != gState->pen) {
    PutKeyword(kwPEN);
    Put(Int(pen) + "\n");
    gState->pen = pen;
  }
  return Result();
}

int16_t PutQZLMaterial(int32_t m) {
  if (Failed()) return kFail;
  if (m != 0 && m != gState->material) {
    PutKeyword(kwSET);
    PutKeyword(kwMATERIAL);
    // A negative number picks a table entry, which is written by its name: -1 takes materials[0].
    // The detour through int64_t keeps the negation of the smallest int32_t from overflowing.
    const size_t entry = m < 0 ? static_cast<size_t>(-static_cast<int64_t>(m)) : 0;
    if (m < 0 && entry <= gState->materials.size()) {
      Put("\"" + std::string(gState->materials[entry - 1].name) + "\"\n");
    } else {
      Put(Int(m) + "\n");
    }
    gState->material = m;
  }
  return Result();
}

int16_t PutQZLResol(int32_t n) {
  if (Failed()) return kFail;
  if (n < 3) n = 3;
  if (n != gState->resol) {
    PutKeyword(kwRESOL);
    Put(Int(n) + "\n");
    gState->resol = n;
  }
  return Result();
}

int16_t PutQZLModel(int16_t kind) {
  if (Failed()) return kFail;
  if (kind != gState->model && kind >= 0 && kind <= 2) {
    PutKeyword(kwMODEL);
    PutKeyword(kind == 0 ? kwWIRE : kind == 1 ? kwSURFACE : kwSOLID);
    Put("\n");
    gState->model = kind;
  }
  return Result();
}

// For kwXFORM, v holds 12 values that replace the whole matrix. ADD reads three and the axis
// commands one; these stack on the matrix until the next kwXFORM call takes them off.
int16_t PutQZLXform(int16_t command, const double* v) {
  if (Failed()) return kFail;
  if (v == nullptr) return Result();
  WriterState& s = *gState;
  if (command == kwXFORM) {
    // With the same matrix as before, just the moves, turns and scales that an item put on top are
    // taken back. After one ADDX this writes DEL 1.
    if (std::memcmp(v, s.last, sizeof s.last) == 0) {
      // Only the pending single commands go.
      if (s.singleCount != 0) {
        PutKeyword(kwDEL);
        Put(Int(s.singleCount) + "\n");
      }
      s.singleCount = 0;
      return Result();
    }
    // A new matrix first clears everything stacked: an ADD and a MUL for the old one plus one ADDX
    // give DEL 3.
    if (s.blockCount + s.singleCount != 0) {
      PutKeyword(kwDEL);
      Put(Int(s.blockCount + s.singleCount) + "\n");
    }
    s.blockCount = s.singleCount = 0;
    const bool offDiagonal = v[1] != 0 || v[2] != 0 || v[4] != 0 || v[6] != 0 || v[8] != 0 || v[9] != 0;
    const bool tinyDiagonal = std::fabs(v[0]) < kTiny || std::fabs(v[5]) < kTiny || std::fabs(v[10]) < kTiny;
    // A matrix that just scales and moves is written as ADD and MUL. The move goes first so that
    // the scale doesn't act on it: scale 2 with tx 5 gives ADD 5, 0, 0 and MUL 2, 2, 2, and
    // blockCount becomes 2.
    if (offDiagonal || tinyDiagonal) {
      PutKeyword(kwXFORM);
      Put(Nums({v[0], v[1], v[2], v[3]}) + ",\n\t\t\t\t\t\t");
      Put(Nums({v[4], v[5], v[6], v[7]}) + ",\n\t\t\t\t\t\t");
      Put(Nums({v[8], v[9], v[10], v[11]}) + "\n");
      ++s.blockCount;
    } else {
      if (std::fabs(v[3]) >= kTiny || std::fabs(v[7]) >= kTiny || std::fabs(v[11]) >= kTiny) {
        PutKeyword(kwADD);
        Put(Nums({v[3], v[7], v[11]}) + "\n");
        ++s.blockCount;
      }
      PutKeyword(kwMUL);
      Put(Nums({v[0], v[5], v[10]}) + "\n");
      ++s.blockCount;
    }
    std::memcpy(s.last, v, sizeof s.last);
    return Result();
  }
  switch (command) {
    case kwADD:
      // A move too small to matter is neither written nor counted; a count without its command
      // would make a later DEL remove too much.
      if (std::fabs(v[0]) >= kTiny || std::fabs(v[1]) >= kTiny || std::fabs(v[2]) >= kTiny) {
        PutKeyword(kwADD);
        Put(Nums({v[0], v[1], v[2]}) + "\n");
        ++s.singleCount;
      }
      break;
    case kwADDX: case kwADDY: case kwADDZ: case kwROTX: case kwROTY: case kwROTZ:
      if (std::fabs(v[0]) >= kTiny) {
        PutKeyword(command);
        Put(Num(v[0]) + "\n");
        ++s.singleCount;
      }
      break;
    case kwMULX: case kwMULY: case kwMULZ:
      if (std::fabs(v[0] - 1) >= kTiny) {
        PutKeyword(command);
        Put(Num(v[0]) + "\n");
        ++s.singleCount;
      }
      break;
    default: break;
  }
  return Result();
}

int16_t PutQZLTransf(const Transf* tr) {
  Transf unit{};
  if (tr == nullptr) {
    InitTransf(&unit);
    tr = &unit;
  }
  const double v[12] = {tr->m11, tr->m12, tr->m13, tr->tx, tr->m21, tr->m22,
                        tr->m23, tr->ty,  tr->m31, tr->m32, tr->m33, tr->tz};
  return PutQZLXform(kwXFORM, v);
}

namespace {

int16_t Single(int16_t kw, double value) {
  const double v[1] = {value};
  return PutQZLXform(kw, v);
}

// The common head of a solid primitive: PEN, material, MODEL, RESOL (when given), the Transf.
void Head(int16_t pen, int32_t material, int32_t resolution, const Transf* tr, BodyBuildState* st) {
  PutQZLPen(pen);
  PutQZLMaterial(material);
  PutQZLModel(st != nullptr ? st->modelKind : 2);
  if (resolution > 0) PutQZLResol(resolution);
  PutQZLTransf(tr);
}

// Coordinates are written as given, under the item's transformation; a run of points with the same
// tr writes it once. Vertices and vectors share this code but have separate counters in st, each
// starting at 1.
int16_t Item(int16_t kw, const Transf* tr, double x, double y, double z, BodyBuildState* st, bool vert) {
  if (Failed()) return kFail;
  if (st == nullptr) return kFail;
  PutQZLModel(st->modelKind);
  PutQZLTransf(tr);
  int32_t& first = vert ? st->vertFirst : st->vectFirst;
  int32_t& last = vert ? st->vertLast : st->vectLast;
  const int32_t otherFirst = vert ? st->vectFirst : st->vertFirst;
  if (first == 0) {
    // The body's first item of the kind: BASE when neither kind was written yet.
    if (otherFirst == 0) PutKeyword(kwBASE);
    Put("\n");
    first = 1;
  }
  ++last;
  PutKeyword(kw);
  Put(Nums({x, y, z}) + "\t\t! #" + Int(last) + "\n");
  return Result();
}

}  // namespace

int16_t QZLTextVert(const Transf* tr, double x, double y, double z, BodyBuildState* st) {
  return Item(kwVERT, tr, x, y, z, st, true);
}

int16_t QZLTextVect(const Transf* tr, double x, double y, double z, BodyBuildState* st) {
  return Item(kwVECT, tr, x, y, z, st, false);
}

int16_t QZLTextEdge(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2, int16_t status,
                    BodyBuildState* st) {
  if (Failed() || st == nullptr) return kFail;
  PutQZLPen(pen);
  PutQZLModel(st->modelKind);
  if (st->edgeFirst == 0) st->edgeFirst = 1;
  ++st->edgeLast;
  char buf[160];
  // Vertex and polygon indices come in from 0 and are written from 1: from 0, to 1, polygons 0 and
  // -1 become 1, 2, 1, 0. The cast prints a status with the top bit set as a positive number.
  std::snprintf(buf, sizeof buf, "%3d, %3d, %3d, %3d, %3d\t\t! #%d\n", from + 1, to + 1, pgon1 + 1, pgon2 + 1,
                static_cast<uint16_t>(status), st->edgeLast);
  PutKeyword(kwEDGE);
  Put(buf);
  return Result();
}

int16_t QZLTextPgon(int16_t pen, int32_t material, int32_t n, const int32_t* edges, int32_t vect, int16_t status,
                    BodyBuildState* st) {
  if (Failed() || st == nullptr) return kFail;
  if (n < 0 || (n > 0 && edges == nullptr)) return kFail;
  PutQZLPen(pen);
  PutQZLMaterial(material);
  PutQZLModel(st->modelKind);
  if (st->pgonFirst == 0) st->pgonFirst = 1;
  ++st->pgonLast;
  PutKeyword(kwPGON);
  // The edge references and vect go out as they come, signs included; no 1 is added, unlike in
  // QZLTextEdge.
  std::string s = Int(n) + ", " + Int(vect) + ", " + Int(status) + ",\t";
  char buf[32];
  for (int32_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i + 1 < n ? "%3d, " : "%3d", edges[i]);
    s += buf;
    // A line break after the 16th, 31st, 46th ... reference.
    if (i + 1 < n && (i + 1 == 16 || (i + 1 > 16 && (i + 1 - 16) % 15 == 0))) s += "\n\t";
  }
  s += "\t\t! #" + Int(st->pgonLast) + "\n";
  Put(s);
  return Result();
}

int16_t QZLTextLine(int16_t pen, const Coord3D& a, const Coord3D& b, const Transf* tr) {
  if (Failed()) return kFail;
  PutQZLPen(pen);
  PutQZLTransf(tr);
  PutKeyword(kwLIN_);
  Put(Nums({a.x, a.y, a.z}) + ",\t\t" + Nums({b.x, b.y, b.z}) + "\n");
  return Result();
}

namespace {

// Bit i of hidden belongs to point i: with hidden 2 the second point gets 0 and the others 1.
std::string FacePoint(const Coord3D& p, uint16_t hidden, int i) {
  return Nums({p.x, p.y, p.z, ((hidden >> i) & 1u) != 0 ? 0.0 : 1.0});
}

double Dist(const Coord3D& a, const Coord3D& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

int16_t QZLTextFace3(int16_t pen, int32_t material, const Coord3D p[3], uint16_t hidden, const Transf* tr,
                     BodyBuildState* st) {
  if (Failed()) return kFail;
  Head(pen, material, 0, tr, st);
  PutKeyword(kwPLANE_);
  Put("3,\n\t\t" + FacePoint(p[0], hidden, 0) + ",\n\t\t" + FacePoint(p[1], hidden, 1) + ",\n\t\t" +
      FacePoint(p[2], hidden, 2) + "\n");
  return Result();
}

int16_t QZLTextFace4(int16_t pen, int32_t material, const Coord3D p[4], bool keepWhole, uint16_t hidden,
                     const Transf* tr, BodyBuildState* st) {
  if (Failed()) return kFail;
  // A point falling on the first one leaves no face to write; this counts as success with no text.
  if (Dist(p[1], p[0]) < kTiny || Dist(p[2], p[0]) < kTiny || Dist(p[3], p[0]) < kTiny) return 0;
  Head(pen, material, 0, tr, st);
  // The plane of P1, P2, P3; the face is whole when P4 lies in it (or on P3: a triangle).
  const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
  const double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vz = p[2].z - p[0].z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A zero normal, from three points in a line, is left as it is; off is then 0 and four distinct
  // points are written as one face.
  if (len > 0) {
    nx /= len;
    ny /= len;
    nz /= len;
  }
  const bool triangle = Dist(p[3], p[2]) < kTiny;
  const double off = nx * (p[3].x - p[0].x) + ny * (p[3].y - p[0].y) + nz * (p[3].z - p[0].z);
  // Example: (0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0.5) has the normal (0, 0, 1) and off 0.5, so
  // without keepWhole it is written as two triangles that share the line from the first to the
  // third point.
  const bool whole = !triangle && (keepWhole || std::fabs(off) < kTiny);
  PutKeyword(kwPLANE_);
  std::string s = whole ? "4,\n\t\t" : "3,\n\t\t";
  s += FacePoint(p[0], hidden, 0) + ",\n\t\t" + FacePoint(p[1], hidden, 1) + ",\n\t\t" + FacePoint(p[2], hidden, 2);
  if (whole) s += ",\n\t\t" + FacePoint(p[3], hidden, 3);
  Put(s + "\n");
  if (!whole && !triangle) {
    PutKeyword(kwPLANE_);
    Put("3,\n\t\t" + FacePoint(p[0], hidden, 0) + ",\n\t\t" + FacePoint(p[2], hidden, 2) + ",\n\t\t" +
        FacePoint(p[3], hidden, 3) + "\n");
    if (st != nullptr) st->status |= 0x0002;
  }
  return Result();
}

int16_t QZLTextBlock(int16_t pen, int32_t material, double a, double b, double c, const Transf* tr,
                     BodyBuildState* st) {
  if (Failed()) return kFail;
  Head(pen, material, 0, tr, st);
  PutKeyword(kwBLOCK);
  Put(Nums({a, b, c}) + "\n");
  return Result();
}

int16_t QZLTextCircle(int16_t pen, int32_t material, double r, int32_t resolution, const Transf* tr,
                      BodyBuildState* st) {
  if (Failed()) return kFail;
  Head(pen, material, resolution, tr, st);
  PutKeyword(kwCIRCLE);
  Put(Num(r) + "\n");
  return Result();
}

namespace {

// The end angle raised by whole turns until it is not below the start (bounded: a sweep of any size);
// false for angles that are no numbers.
bool NormalSweep(double start, double* end) {
  if (!std::isfinite(start) || !std::isfinite(*end)) return false;
  // Example: start 0 and end -pi/2 need one turn and give 3 pi/2. The loop below mends an end that
  // rounding leaves just under the start. An end above the start is not lowered, so the sweep may
  // exceed a turn.
  if (*end < start) *end += std::ceil((start - *end) / (2 * M_PI)) * 2 * M_PI;
  while (*end < start) *end += 2 * M_PI;
  return true;
}

// ARC, or CIRCLE for a whole turn, about the current origin.
int16_t ArcText(double r, double start, double end) {
  if (!NormalSweep(start, &end)) return kFail;
  // A sweep of more than a full turn also becomes CIRCLE. Otherwise the angles, held in radians,
  // are written in degrees: 0 to pi/2 gives 0 and 90.
  if (2 * M_PI - (end - start) < kTiny) {
    PutKeyword(kwCIRCLE);
    Put(Num(r) + "\n");
    return Result();
  }
  PutKeyword(kwARC);
  Put(Nums({r, start * kDeg, end * kDeg}) + "\n");
  return Result();
}

// CYLIND or CONE of height h standing on the current origin (moved down first when h is negative), or
// CIRCLE for no height.
int16_t RoundText(int16_t kw, double h, double r, BodyBuildState* st) {
  if (std::fabs(h) < kTiny) {
    PutKeyword(kwCIRCLE);
    Put(Num(r) + "\n");
    return Result();
  }
  if (h < 0) {
    // The body stands on the shifted base, upwards.
    Single(kwADDZ, h);
    // For h = -3 the text is ADDZ -3 and then height 3. ADDZ counts as a single command, so the
    // next transformation removes it.
    h = -h;
  }
  PutKeyword(kw);
  Put((kw == kwCONE ? Nums({h, r, 0, 90, 90}) : Nums({h, r})) + "\n");
  // This bit lies within the 0x67 that PutQZLBody writes, so it reaches the BODY line when the
  // body also has vertices.
  if (st != nullptr) st->status |= 0x0002;
  return Result();
}

}  // namespace

int16_t QZLTextArc(int16_t pen, int32_t material, double cx, double cy, double r, double start, double end,
                   int32_t resolution, const Transf* tr, BodyBuildState* st) {
  if (Failed()) return kFail;
  Head(pen, material, resolution, tr, st);
  // The centre is reached by single commands on top of tr; the next PutQZLTransf takes them back,
  // even with the same tr.
  Single(kwADDX, cx);
  Single(kwADDY, cy);
  return ArcText(r, start, end);
}

int16_t QZLTextSphere(int16_t pen, int32_t material, double r, int32_t resolution, const Transf* tr,
                      BodyBuildState* st) {
  if (Failed()) return kFail;
  Head(pen, material, resolution, tr, st);
  PutKeyword(kwSPHERE);
  Put(Num(r) + "\n");
  if (st != nullptr) st->status |= 0x0002;
  return Result();
}

namespace {

int16_t Round(int16_t kw, int16_t pen, int32_t material, double h, double r, int32_t resolution, const Transf* tr,
              BodyBuildState* st) {
  if (Failed()) return kFail;
  Head(pen, material, resolution, tr, st);
  return RoundText(kw, h, r, st);
}

}  // namespace

int16_t QZLTextCone(int16_t pen, int32_t material, double h, double r, int32_t resolution, const Transf* tr,
                    BodyBuildState* st) {
  return Round(kwCONE, pen, material, h, r, resolution, tr, st);
}

int16_t QZLTextCylinder(int16_t pen, int32_t material, double h, double r, int32_t resolution, const Transf* tr,
                        BodyBuildState* st) {
  return Round(kwCYLIND, pen, material, h, r, resolution, tr, st);
}

int16_t QZLTextRevolve(int16_t pen, int32_t material, int32_t n, const double* x, const double* r,
                       const int16_t* status, double angle, int16_t mask, int32_t resolution, const Transf* tr,
                       BodyBuildState* st) {
  if (Failed()) return kFail;
  // The input is tested before Head, so a refused profile adds nothing to the text.
  if (n < 2 || n > kMaxTextPrismPoints || x == nullptr || r == nullptr || !std::isfinite(angle) || !(angle > 0)) {
    return kFail;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(r[i])) return kFail;
  }
  Head(pen, material, resolution, tr, st);
  PutKeyword(kwREVOLVE);
  // The angle comes in radians and goes out in degrees, pi as 180. Points without a status array
  // get 0.
  std::string s = Int(n) + ", " + Num(angle * kDeg) + ", " + Int(mask) + ",\n";
  for (int32_t i = 0; i < n; ++i) {
    const double s3 = status != nullptr ? status[i] : 0;
    s += "\t\t" + Nums({x[i], r[i], s3}) + (i + 1 < n ? ",\n" : "\n");
  }
  Put(s);
  if (st != nullptr) st->status |= 0x0002;
  return Result();
}

int16_t QZLTextLight(int16_t pen, const double rgb[3], int16_t flags, const double values[7], const Transf* tr,
                     BodyBuildState* st) {
  if (Failed()) return kFail;
  if (rgb == nullptr || values == nullptr) return kFail;
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(rgb[k])) return kFail;
  }
  for (int k = 0; k < 7; ++k) {
    if (!std::isfinite(values[k])) return kFail;
  }
  PutQZLPen(pen);
  PutQZLModel(st != nullptr ? st->modelKind : 2);
  PutQZLTransf(tr);
  PutKeyword(kwLIGHT);
  // values[1] and values[2] are angles in radians and turn into degrees; the other five go out
  // unchanged.
  Put(Nums({rgb[0], rgb[1], rgb[2]}) + ", " + Int(flags) + ",\n\t\t" +
      Nums({values[0], values[1] * kDeg, values[2] * kDeg, values[3], values[4], values[5], values[6]}) + "\n");
  return Result();
}

int16_t QZLTextThickArc(int16_t pen, int32_t material, double cx, double cy, double h, double r, double start,
                        double end, int32_t resolution, const Transf* tr, BodyBuildState* st) {
  if (Failed()) return kFail;
  Head(pen, material, resolution, tr, st);
  Single(kwADDX, cx);
  Single(kwADDY, cy);
  if (std::fabs(h) < kTiny) return ArcText(r, start, end);
  if (!NormalSweep(start, &end)) return kFail;
  const double sweep = end - start;
  if (std::fabs(2 * M_PI - sweep) < kTiny) return RoundText(kwCYLIND, h, r, st);
  // The band as the revolved profile from (0, r) to (h, r) about the height axis.
  Single(kwROTY, -90);
  // ROTY -90 turns the x axis upright, so x of the profile runs along the height and its second
  // value stays the distance from the axis.
  Single(kwROTX, start * kDeg + 270);
  PutKeyword(kwREVOLVE);
  Put(Nums({2, sweep * kDeg, 48, 0, r, 1, h, r, 1}) + "\n");
  if (st != nullptr) st->status |= 0x0002;
  return Result();
}

int16_t QZLTextWideArc(int16_t pen, int32_t material, double cx, double cy, double h, double r, double start,
                       double end, double w1, double w2, int32_t resolution, const Transf* tr, BodyBuildState* st) {
  if (Failed()) return kFail;
  // The inner radius, r less half the width, may not drop below zero at either end. Such input,
  // like a number that isn't finite, is passed over as success without text.
  if (!std::isfinite(cx + cy + h + r + w1 + w2) || w1 / 2 > r || r < w2 / 2) return 0;
  if (std::fabs(w1 / 2 - r) < kTiny && std::fabs(w2 / 2 - r) < kTiny) {
    return QZLTextThickArc(pen, material, cx, cy, h, r, start, end, resolution, tr, st);
  }
  if (!NormalSweep(start, &end)) return kFail;
  const double sweep = end - start;
  // Segments follow the share of a full turn: resolution 36 over a quarter turn gives 9. The
  // negated test below also refuses a NaN, and its limit bounds the cast and the point list; at
  // least one segment is then used.
  const double count = std::floor(resolution * sweep / (2 * M_PI) + 0.5);
  if (!(count <= kMaxTextArcSegments)) return kFail;
  const int64_t n = std::max<int64_t>(1, static_cast<int64_t>(count));
  Head(pen, material, 0, tr, st);
  Single(kwADDX, cx);
  Single(kwADDY, cy);
  // The half width changes evenly from w1 / 2 to w2 / 2. The outer points run from start to end
  // and the inner ones back, forming one outline of 2 (n + 1) points, 20 for n = 9.
  const double step = (w2 - w1) / (2.0 * static_cast<double>(n));
  std::vector<std::string> points;
  for (int64_t i = 0; i <= n; ++i) {
    const double a = start + sweep * static_cast<double>(i) / static_cast<double>(n);
    const double rho = r + w1 / 2 + step * static_cast<double>(i);
    points.push_back(Nums({rho * std::cos(a), rho * std::sin(a), 1}));
  }
  for (int64_t i = n; i >= 0; --i) {
    const double a = start + sweep * static_cast<double>(i) / static_cast<double>(n);
    const double rho = r - w2 / 2 + step * static_cast<double>(n - i);
    points.push_back(Nums({rho * std::cos(a), rho * std::sin(a), 1}));
  }
  const bool raised = h >= kTiny;
  PutKeyword(raised ? kwSWEEP : kwPOLY_);
  std::string s = raised ? " " + Int(static_cast<int64_t>(points.size())) + ", 2, 0, 1, 55,\n"
                         : " " + Int(static_cast<int64_t>(points.size())) + ",\n";
  for (size_t i = 0; i < points.size(); ++i) s += "\t\t" + points[i] + (i + 1 < points.size() ? ",\n" : "");
  s += raised ? ",\n\t\t0, 0, 0,  0, 0, " + Num(h) + "\n" : "\n";
  Put(s);
  if (st != nullptr) st->status |= 0x0002;
  return Result();
}

int16_t QZLTextPrism(int16_t pen, const int16_t materials[3], int32_t n, const double* x, const double* y,
                     const double* z, const int16_t* status, double h, const Transf* tr, BodyBuildState* st) {
  if (Failed()) return kFail;
  if (n < 3 || n > kMaxTextPrismPoints || x == nullptr || y == nullptr || materials == nullptr) return kFail;
  auto zOf = [&](int32_t i) { return z != nullptr ? z[i] : 0.0; };
  auto statusOf = [&](int32_t i) { return status != nullptr ? status[i] : 15; };
  if (!std::isfinite(h)) return kFail;
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(zOf(i))) return kFail;
  }
  PutQZLPen(pen);
  PutQZLModel(st != nullptr ? st->modelKind : 2);
  PutQZLTransf(tr);
  std::string s;
  if (h > kTiny) {
    // The base's normal (P3 - P2) x (P1 - P2).
    const double ax = x[2] - x[1], ay = y[2] - y[1], az = zOf(2) - zOf(1);
    const double bx = x[0] - x[1], by = y[0] - y[1], bz = zOf(0) - zOf(1);
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    // A normal without x and y parts means a level base, so lifting it by the first point's z is
    // enough.
    if (std::hypot(nx, ny) < kTiny) {
      Single(kwADDZ, zOf(0));
    } else {
      // A tilted base: the prism stands on the first point, turned into the base's plane.
      const double xz = std::hypot(nx, nz), len = std::sqrt(nx * nx + ny * ny + nz * nz);
      // Rounding can push a quotient just past 1, where acos gives NaN, so it is clamped. With xz
      // near 0 the quotient nz / xz has no meaning, and the sign of ny decides instead. len can't
      // be 0 here, since nx and ny passed the test above.
      double alpha = xz < 1e-10 ? (ny < 0 ? M_PI : 0.0) : std::acos(std::clamp(nz / xz, -1.0, 1.0));
      if (xz >= 1e-10 && nx < 0) alpha = -alpha;
      double beta = std::acos(std::clamp(xz / len, -1.0, 1.0));
      if (ny < 0) beta = -beta;
      const double at[3] = {x[0], y[0], zOf(0)};
      PutQZLXform(kwADD, at);
      Single(kwROTX, beta * kDeg);
      Single(kwROTY, -alpha * kDeg);
    }
    PutKeyword(kwCPRISM_);
    s = Nums({static_cast<double>(materials[0]), static_cast<double>(materials[1]),
              static_cast<double>(materials[2]), static_cast<double>(n), h}) + ",\n";
    for (int32_t i = 0; i < n; ++i) {
      s += "\t\t" + Nums({x[i], y[i], static_cast<double>(statusOf(i))}) + (i + 1 < n ? ",\n" : "\n");
    }
    if (st != nullptr) st->status |= 0x0002;
  } else {
    // A height of at most 0.000001 lands here: the polygon keeps each point's own z and takes just
    // the first material.
    PutQZLMaterial(materials[0]);
    PutKeyword(kwPLANE_);
    s = Int(n) + ",\n";
    for (int32_t i = 0; i < n; ++i) {
      s += "\t\t" + Nums({x[i], y[i], zOf(i), static_cast<double>(statusOf(i))}) + (i + 1 < n ? ",\n" : "\n");
    }
  }
  Put(s);
  return Result();
}

int32_t QZLTextMaterial(const char* name, int16_t kind, const uint16_t surface[3], const double coefficients[5],
                        const uint16_t specular[3]) {
  if (Failed()) return 0;
  if (surface == nullptr || coefficients == nullptr || specular == nullptr) return 0;
  const bool named = name != nullptr && name[0] != 0;
  // A material the finder knows gets its positive number back and is not defined in the text.
  if (named && gFindModelMaterial != nullptr) {
    if (const int32_t found = gFindModelMaterial(name); found > 0) return found;
  }
  // Colours are scaled from 0..65535 to 0..1 and coefficients are divided by 100, so 65535 becomes
  // 1 and 50 becomes 0.500000.
  const std::string definition =
      Nums({surface[0] / 65535.0, surface[1] / 65535.0, surface[2] / 65535.0}) + ",\n" +
      Nums({coefficients[0] / 100, coefficients[1] / 100, coefficients[2] / 100, coefficients[3] / 100,
            coefficients[4] / 100, 1}) +
      ",\n" + Nums({specular[0] / 65535.0, specular[1] / 65535.0, specular[2] / 65535.0}) + ",\n" + "0, 0, 0,\n" +
      "0\n";
  std::vector<MaterialEntry>& table = gState->materials;
  for (size_t i = 0; i < table.size(); ++i) {
    // A named material is matched by its first 63 characters, the length the table keeps, even
    // when its numbers differ. One without a name is matched by its numbers and kind.
    const bool same = named ? std::strncmp(table[i].name, name, kMaterialNameSize - 1) == 0
                            : table[i].definition == definition + Int(kind);
    if (same) return -static_cast<int32_t>(i + 1);
  }
  MaterialEntry e{};
  const size_t number = table.size() + 1;
  if (named) {
    std::snprintf(e.name, sizeof e.name, "%s", name);
  } else {
    std::snprintf(e.name, sizeof e.name, "IMPORT_MATERIAL_%zu", number);
  }
  e.definition = definition + Int(kind);
  try {
    table.push_back(e);
  } catch (const std::bad_alloc&) {
    gState->error = true;
    return 0;
  }
  PutKeyword(kwDEFINE);
  PutKeyword(kwMATERIAL);
  Put("\"" + std::string(e.name) + "\" " + Int(kind) + ",\n");
  Put(definition);
  // PutQZLMaterial turns this negative number back into the name; 0, the failure value, makes it
  // keep the current material.
  return Failed() ? 0 : -static_cast<int32_t>(number);
}
