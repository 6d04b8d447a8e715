#include "script/exec_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "base/number_texts.h"
#include "database/par_records.h"
#include "script/cmd_calls.h"
#include "script/cut_planes.h"
#include "script/cmd_frame.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/messages.h"
#include "script/poly_args.h"
#include "script/run_block.h"

namespace {

using Args = CmdFrame;

constexpr double kDegToRad = 0.017453292519943295;
// PUT's buffer cannot grow.
constexpr int16_t kPutFailed = -1111;

// Commands after which the relative numbering of the body-description items goes on.
bool KeepsBodyBase(int16_t code) {
  switch (code) {
    case kwNODE: case kwLINE: case kwTRI: case kwTETRA:
    case kwVERT: case kwVECT: case kwEDGE: case kwPGON: case kwPIPG: case kwCOOR:
    case kwPUT: case kwDESCRIPTOR: case kwOUTPUT: case kwCLOSE:
    case kwSIZE: case kwINFIELD: case kwOUTFIELD: case kwBUTTON:
      return true;
    default:
      return false;
  }
}

// PGON and the polygon part of PIPG: n at argument start - 3, vector and status after it, then
// exactly n edge numbers from argument start on.
int16_t PgonPart(const Args& a, int32_t start, int32_t picture) {
  const int32_t n = a.Integer(start - 3);
  if (n < 0) return -26;
  if (int16_t r = ExactArgCount(a, static_cast<int64_t>(start) + n - 1); r != 0) return r;
  std::vector<int32_t> edges;
  edges.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) edges.push_back(a.Integer(start + i));
  return CmdPgon(n, a.Integer(start - 2), a.Integer(start - 1), picture, edges.data());
}

// PICTURE, PICTURE2 and the first part of PIPG: argument 1 is a picture name or the number of one of
// the running part's pictures; then width, height and mask.
int16_t PicturePart(const Args& a, bool pipg) {
  QZLSource source{};
  if (const QZLState* s = GetQZLState(); s != nullptr) source = s->source;
  char name[256];
  const bool named = a.IsString(1);
  if (named) a.Text(1, name);
  const int16_t r = CmdPicture(named ? name : nullptr, named ? -1 : a.Integer(1), &source, a.Number(2), a.Number(3),
                               a.Integer(4), pipg);
  if (QZLState* s = GetQZLState(); s != nullptr) s->runFlags |= kRunPicture;
  return r;
}

int16_t ExecPipg(const Args& a) {
  int16_t picture = PicturePart(a, true);
  if (picture < 0) return picture;
  // A picture refused with a warning leaves the polygon without one.
  if (picture == 1000) picture = 0;
  return PgonPart(a, 8, picture);
}

int16_t ExecLight(const Args& a) {
  double v[7];
  for (int32_t k = 0; k < 7; k++) v[k] = a.Number(5 + k);
  return CmdLight(a.Integer(4), a.Number(1), a.Number(2), a.Number(3), v);
}

// PLANE, PLANE_: the list from argument 2 with a height per point.
int16_t ExecPlane(const Args& a, bool withStatus) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 1, 2, true, withStatus, &l); r != 0) return r;
  return CmdPlane(l.n, l.x.data(), l.y.data(), l.Z(), l.Status());
}

int16_t ExecPoly(const Args& a, bool withStatus) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 1, 2, false, withStatus, &l); r != 0) return r;
  return CmdPoly(l.n, l.x.data(), l.y.data(), l.Status());
}

// PRISM, PRISM_, CPRISM_, SLAB, SLAB_, CSLAB_: three materials (zeros for the commands without their
// own), the count, the height, the list from argument 6.
int16_t ExecPrismSlab(const Args& a, bool slab, bool withStatus, bool ownMaterials) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 4, 6, slab, withStatus, &l); r != 0) return r;
  if (slab)
    return CmdSlab(ownMaterials, a.Integer(1), a.Integer(2), a.Integer(3), l.n, a.Number(5), l.x.data(), l.y.data(),
                   l.Z(), l.Status());
  return CmdPrism(ownMaterials, a.Integer(1), a.Integer(2), a.Integer(3), l.n, a.Number(5), l.x.data(), l.y.data(),
                  l.Status());
}

int16_t ExecExtrude(const Args& a) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 1, 6, false, true, &l); r != 0) return r;
  return CmdExtrude(l.n, a.Integer(5), a.Number(2), a.Number(3), a.Number(4), l.x.data(), l.y.data(), l.Status());
}

// CROOF_: materials, count, the pivot line (5 to 8), height, angle, thickness, then per point x, y,
// side angle and status.
int16_t ExecCRoof(const Args& a) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 4, 12, true, true, &l); r != 0) return r;
  const double dx = a.Number(7) - a.Number(5), dy = a.Number(8) - a.Number(6);
  const double len = std::hypot(dx, dy);
  if (!(len >= 1e-10)) return -1;
  const double th = (a.Number(10) + 90) * kDegToRad;
  const double pa = std::cos(th) * dy / len, pb = -std::cos(th) * dx / len, pc = std::sin(th);
  const double pd = pa * a.Number(5) + pb * a.Number(6) + pc * a.Number(9);
  return CmdCRoof(a.Integer(1), a.Integer(2), a.Integer(3), l.n, a.Number(11), pa, pb, pc, pd, l.x.data(), l.y.data(),
                  l.Z(), l.Status());
}

// BPRISM_: materials, count, height, radius, the list from argument 7.
int16_t ExecBPrism(const Args& a) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 4, 7, false, true, &l); r != 0) return r;
  return CmdBPrism(a.Integer(1), a.Integer(2), a.Integer(3), l.n, a.Number(5), a.Number(6), l.x.data(), l.y.data(),
                   l.Status());
}

int16_t ExecFPrism(const Args& a) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 5, 9, false, true, &l); r != 0) return r;
  const int32_t mats[4] = {a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4)};
  return CmdFPrism(mats, l.n, a.Number(6), a.Number(7), a.Number(8), l.x.data(), l.y.data(), l.Status());
}

// REVOLVE and PYRAMID: count, a number and an integer, the list from argument 4.
int16_t ExecRevolvePyramid(const Args& a, bool pyramid) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 1, 4, false, true, &l); r != 0) return r;
  if (pyramid) return CmdPyramid(l.n, a.Integer(3), a.Number(2), l.x.data(), l.y.data(), l.Status());
  return CmdRevolve(l.n, a.Integer(3), a.Number(2), l.x.data(), l.y.data(), l.Status());
}

// Path points of SWEEP and TUBE: m points of k values from argument first on.
int16_t ReadPath(const Args& a, int32_t first, int32_t m, int32_t k, std::vector<double> out[4]) {
  try {
    for (int32_t j = 0; j < k; j++) out[j].assign(static_cast<size_t>(m), 0.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t i = 0; i < m; i++) {
    for (int32_t j = 0; j < k; j++) out[j][static_cast<size_t>(i)] = a.Number(first + k * i + j);
  }
  return 0;
}

int16_t ExecSweep(const Args& a) {
  const int32_t n = a.Integer(1), m = a.Integer(2);
  if (n < 0 || m < 0) return -26;
  if (int16_t r = ExactArgCount(a, 3 * static_cast<int64_t>(n) + 3 * static_cast<int64_t>(m) + 5); r != 0) return r;
  PointList l;
  if (int16_t r = ReadPolyArgs(Args{3 * n + 5, a.base}, 1, 6, false, true, &l); r != 0) return r;
  std::vector<double> path[4];
  if (int16_t r = ReadPath(a, 3 * n + 6, m, 3, path); r != 0) return r;
  return CmdSweep(l.n, m, a.Number(3), a.Number(4), a.Integer(5), l.x.data(), l.y.data(), l.Status(), path[0].data(),
                  path[1].data(), path[2].data());
}

int16_t ExecTube(const Args& a) {
  const int32_t n = a.Integer(1), m = a.Integer(2);
  if (n < 0 || m < 0) return -26;
  if (int16_t r = ExactArgCount(a, 3 * static_cast<int64_t>(n) + 4 * static_cast<int64_t>(m) + 3); r != 0) return r;
  PointList l;
  if (int16_t r = ReadPolyArgs(Args{3 * n + 3, a.base}, 1, 4, false, true, &l); r != 0) return r;
  std::vector<double> path[4];
  if (int16_t r = ReadPath(a, 3 * n + 4, m, 4, path); r != 0) return r;
  return CmdTube(l.n, m, a.Integer(3), l.x.data(), l.y.data(), l.Status(), path[0].data(), path[1].data(),
                 path[2].data(), path[3].data());
}

// RULED: the first curve's x, y and status (kept as read), then the second curve's x, y, z.
int16_t ExecRuled(const Args& a) {
  const int32_t n = a.Integer(1);
  if (n < 0) return -26;
  if (int16_t r = ExactArgCount(a, 6 * static_cast<int64_t>(n) + 2); r != 0) return r;
  std::vector<double> first[4], second[4];
  std::vector<int16_t> status;
  if (ReadPath(a, 3, n, 3, first) != 0 || ReadPath(a, 3 * n + 3, n, 3, second) != 0) return -1;
  try {
    status.assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t i = 0; i < n; i++) status[static_cast<size_t>(i)] = a.Short(5 + 3 * i);
  return CmdRuled(n, a.Integer(2), first[0].data(), first[1].data(), status.data(), second[0].data(),
                  second[1].data(), second[2].data());
}

int16_t ExecMesh(const Args& a) {
  int32_t nx = 0, ny = 0;
  std::vector<double> z;
  if (int16_t r = ReadMeshArgs(a, 3, 6, &nx, &ny, &z); r != 0) return r;
  return CmdMesh(nx, ny, a.Number(1), a.Number(2), a.Integer(5), z.data());
}

int16_t ExecCoons(const Args& a) {
  const int32_t n = a.Integer(1), m = a.Integer(2);
  if (n < 0 || m < 0) return -26;
  const int64_t values = 6 * (static_cast<int64_t>(n) + m);
  if (int16_t r = ExactArgCount(a, values + 3); r != 0) return r;
  std::vector<double> v;
  try {
    v.resize(static_cast<size_t>(values));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int64_t i = 0; i < values; i++) v[static_cast<size_t>(i)] = a.Number(static_cast<int32_t>(4 + i));
  return CmdCoons(n, m, a.Integer(3), v.data());
}

// WALL_: 18 fixed values, the count n, 4 n opening values and 4 n opening flags.
int16_t ExecWall(const Args& a) {
  const int32_t n = a.Integer(19);
  if (n < 0) return -26;
  if (int16_t r = ExactArgCount(a, 19 + 8 * static_cast<int64_t>(n)); r != 0) return r;
  std::vector<double> openings;
  std::vector<int16_t> flags;
  try {
    openings.resize(4 * static_cast<size_t>(n));
    flags.resize(4 * static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t j = 0; j < 4 * n; j++) {
    openings[static_cast<size_t>(j)] = a.Number(20 + j);
    flags[static_cast<size_t>(j)] = a.Flag(20 + 4 * n + j);
  }
  WallArgs w{a.Flag(7), a.Flag(8), {}, {}, {}, n, openings.data(), flags.data()};
  for (int k = 0; k < 6; k++) w.numbers[k] = a.Number(1 + k), w.flags[k] = a.Flag(9 + k);
  for (int k = 0; k < 4; k++) w.numbers2[k] = a.Number(15 + k);
  return CmdWall(w);
}

// CWALL_ (count of holes at 14) and BWALL_ (at 15): holes of five values, then the count of lines and
// four values a line.
int16_t ExecCWall(const Args& a, bool bent) {
  const int32_t at = bent ? 15 : 14;
  const int32_t n = a.Integer(at);
  if (n < 0) return -26;
  const int64_t linesAt = at + 5 * static_cast<int64_t>(n) + 1;
  if (a.argc < linesAt) return -26;
  const int32_t m = a.Integer(static_cast<int32_t>(linesAt));
  if (m < 0) return -26;
  if (int16_t r = ExactArgCount(a, linesAt + 4 * static_cast<int64_t>(m)); r != 0) return r;
  std::vector<double> holes, lines;
  std::vector<int16_t> codes;
  try {
    holes.resize(4 * static_cast<size_t>(n));
    codes.resize(static_cast<size_t>(n));
    lines.resize(4 * static_cast<size_t>(m));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t i = 0; i < n; i++) {
    const int32_t k = at + 1 + 5 * i;
    for (int32_t j = 0; j < 4; j++) holes[static_cast<size_t>(4 * i + j)] = a.Number(k + j);
    const int16_t c = a.Short(k + 4);
    codes[static_cast<size_t>(i)] = static_cast<int16_t>(c > 0 ? 255 : -c);
  }
  for (int32_t j = 0; j < 4 * m; j++) lines[static_cast<size_t>(j)] = a.Number(static_cast<int32_t>(linesAt) + 1 + j);
  CWallArgs w{{a.Integer(1), a.Integer(2), a.Integer(3)}, {}, {}, n, holes.data(), codes.data(), m, lines.data()};
  for (int k = 0; k < 6; k++) w.numbers[k] = a.Number(4 + k);
  w.numbers[6] = bent ? a.Number(10) : 0.0;
  for (int k = 0; k < 4; k++) w.integers[k] = a.Short(at - 4 + k);
  return CmdCWall(w);
}

int16_t ExecBinary(const Args& a) {
  QZLSource source{};
  QZLState* s = GetQZLState();
  if (s != nullptr) source = s->source;
  const int16_t r = CmdBinary(&source, a.Integer(1), a.Integer(2), a.Integer(3));
  if (s != nullptr) s->runFlags |= kRunBinary;
  return r;
}

// --- 2D polygons, splines, texts, projection and cutting ------------------------------------------

// Text k of a command that accepts numbers there: a number is written with "%d" when it is whole,
// else with "%g" (OUTPUT's identifiers always with "%g").
void ArgText(const Args& a, int32_t k, char* out, bool wholeAsInteger = true) {
  if (a.IsString(k)) {
    a.Text(k, out);
    return;
  }
  out[0] = 0;
  if (k < 1 || k > a.argc) return;
  const double v = a.Number(k);
  if (wholeAsInteger && std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 2147483648.0)
    std::snprintf(out, 256, "%d", static_cast<int>(v));
  else
    std::snprintf(out, 256, "%g", v);
}

// The unescaped text of a string argument k; empty for a number.
void UnescapedText(const Args& a, int32_t k, char* out) {
  char raw[256];
  a.Text(k, raw);
  out[0] = 0;
  if (raw[0] != 0) UnescapeOrWarn(raw, out, 0, 0);
}

// Whether the run transformation changes lengths along its x or y axis.
bool ScalesIn2D() {
  const Transf& t = GetRunBlock()->transf;
  auto unit = [](double a, double b, double c) { return std::fabs(std::sqrt(a * a + b * b + c * c) - 1.0) < 0.00001; };
  return !unit(t.m11, t.m21, t.m31) || !unit(t.m12, t.m22, t.m32);
}

// POLY2 (no statuses, no arcs), POLY2_ and POLY2_A (its own pen at 3, points from 4): arcs are kept
// as arcs when the resolution is fine enough and the transformation keeps lengths, else made chords.
int16_t ExecPoly2(const Args& a, int16_t code) {
  PointList l;
  if (code == kwPOLY2) {
    if (int16_t r = ReadPolyArgs(a, 1, 3, false, false, &l); r != 0) return r;
    return CmdPoly2(l.n, l.x.data(), l.y.data(), nullptr, nullptr, a.Short(2), GetRunPen());
  }
  const bool own = code == kwPOLY2_A;
  const int32_t first = own ? 4 : 3;
  const int16_t pen = own ? a.Short(3) : GetRunPen();
  const bool arcs = ResolSegments() >= 9 && !ScalesIn2D();
  int16_t r = arcs ? ReadPolyArgsArcs(a, 1, first, &l) : ReadPolyArgs(a, 1, first, false, true, &l);
  if (r != 0) return r;
  return CmdPoly2(l.n, l.x.data(), l.y.data(), arcs ? l.Arcs() : nullptr, l.Status(), a.Short(2), pen);
}

int16_t ExecSpline2(const Args& a) {
  PointList l;
  if (int16_t r = ReadPolyArgs(a, 1, 3, true, false, &l); r != 0) return r;
  return CmdSpline2(l.n, l.x.data(), l.y.data(), l.Z(), nullptr, nullptr, a.Short(2));
}

int16_t ExecSpline2A(const Args& a) {
  int32_t n = 0;
  std::vector<double> v[5];
  if (int16_t r = ReadSpline2AArgs(a, &n, v); r != 0) return r;
  return CmdSpline2(n, v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), a.Short(2));
}

int16_t ExecText(const Args& a, bool twoD) {
  char text[256];
  ArgText(a, 3, text);
  if (!twoD) return CmdText(text, a.Number(1), a.Number(2));
  // A parameter's text carries the auxiliary code of its parameter.
  int16_t aux = 0;
  if (const QZLValue* v = ValueAt(a.base + 3); v != nullptr && a.argc >= 3 && v->origin == kOriginParam)
    aux = static_cast<int16_t>(v->aux);
  return CmdText2(text, aux, a.Number(1), a.Number(2));
}

int16_t ExecProject2(const Args& a) {
  struct Call {
    QZLSource source;
    int32_t code;
    double angle;
    int32_t method;
  } call{{}, a.Integer(1), a.Number(2), a.Integer(3)};
  QZLState* s = GetQZLState();
  call.source = s->source;
  // The projection runs the part's 3D script: the interpreter's state is moved aside meanwhile.
  const int16_t r = QZLRunNested(
      [](void* p) -> int16_t {
        Call* c = static_cast<Call*>(p);
        return CmdProject2(&c->source, c->code, c->angle, c->method, nullptr, nullptr);
      },
      &call);
  s->runFlags |= kRunProject2;
  return r;
}

// CUTPLANE's plane from its 0 to 4 numbers (the intercepts on the axes, or an angle about the x axis),
// as a x + b y + c z + d = 0.
int16_t ExecCutPlane(const Args& a) {
  double p[4] = {0, 0, 1, 0};
  const int32_t n = a.argc;
  const double a1 = a.Number(1), a2 = a.Number(2), a3 = a.Number(3), a4 = a.Number(4);
  if (n >= 5) {
    if (int16_t w = ReportQZLWarning(-27); w < 0) return w;
  } else if (n == 1) {
    const double t = a1 * kDegToRad;
    p[1] = -std::sin(t), p[2] = std::cos(t);
  } else if (n == 2) {
    // One intercept of 0 would be an infinite coefficient: the degenerate plane instead.
    if ((a1 == 0) != (a2 == 0)) {
      if (int16_t w = ReportQZLWarning(19); w < 0) return w;
    } else if (a1 != 0) {
      p[0] = 1 / a1, p[1] = 1 / a2, p[2] = 0, p[3] = -1;
    }
  } else if (n >= 3) {
    const double g = n == 4 && a4 == 1 ? -1 : 1;
    if (n == 4 && a4 != 0 && a4 != 1) {
      if (int16_t w = ReportQZLWarning(20); w < 0) return w;
    }
    const int zeros = (a1 == 0) + (a2 == 0) + (a3 == 0);
    p[0] = p[1] = p[2] = p[3] = 0;
    if (zeros >= 2) {
      if (int16_t w = ReportQZLWarning(19); w < 0) return w;
      p[2] = g;
    } else if (zeros == 0) {
      p[0] = g / a1, p[1] = g / a2, p[2] = g / a3, p[3] = -g;
    } else {
      p[a1 == 0 ? 0 : a2 == 0 ? 1 : 2] = g;
    }
  }
  const int16_t r = CmdCutPlane(0, nullptr, p[0], p[1], p[2], p[3], nullptr, 0);
  GetQZLState()->cutDepth++;
  return r;
}

// CUTPOLY n, n points, an optional direction. A polygon of fewer than 3 points, or of more than a
// cutting prism may have, is refused before anything is allocated; its CUTEND still pairs.
int16_t ExecCutPoly(const Args& a) {
  const int64_t n = a.Integer(1);
  if (a.argc < 2 * n + 1) return -26;
  if (a.argc > 2 * n + 4) return -27;
  QZLState* s = GetQZLState();
  if (n < 3 || n > m3d::kMaxPrismPoints) {
    int16_t w = ReportQZLWarning(1025);
    if (w >= 0 && PushInertCut() != 0) w = -1;
    s->cutDepth++;
    return w;
  }
  std::vector<Coord3D> points;
  try {
    points.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    s->cutDepth++;
    return -1;
  }
  for (int32_t i = 0; i < n; i++)
    points[static_cast<size_t>(i)] = Coord3D{a.Number(2 + 2 * i), a.Number(3 + 2 * i), 0};
  Coord3D dir{0, 0, 1};
  const int32_t d = static_cast<int32_t>(2 * n + 2);
  if (a.argc > 2 * n + 1) dir = Coord3D{a.Number(d), a.Number(d + 1), a.Number(d + 2)};
  const int16_t r = CmdCutPlane(static_cast<int32_t>(n), points.data(), 0, 0, 1, 0, &dir, 0);
  s->cutDepth++;
  return r;
}

int16_t ExecCutEnd() {
  QZLState* s = GetQZLState();
  if (s->cutDepth == s->cutBase) return ReportQZLWarning(18);
  s->cutDepth--;
  return CmdCutEnd();
}

// --- Data, properties, channels and the interface -------------------------------------------------

int16_t ExecPut(const Args& a) {
  DynArr* buf = &GetQZLState()->putBuffer;
  const int32_t first = AddDynArrItems(buf, a.argc);
  if (first < 1 && a.argc > 0) return kPutFailed;
  for (int32_t k = 1; k <= a.argc; k++) {
    const double v = a.Number(k);
    std::memcpy(DynArrItemPtr(buf, first + k - 1), &v, sizeof v);
  }
  return 0;
}

int16_t ExecComponent(const Args& a) {
  char name[256], unit[256];
  UnescapedText(a, 1, name);
  UnescapedText(a, 3, unit);
  return CmdComponent(name, unit, a.Number(2), a.argc >= 4 ? a.Integer(4) : 1);
}

// The values of OUTPUT and VALUES from argument first on: numbers in their array, texts one after
// the other in the text block, and a kind per value.
struct ValueList {
  std::vector<int32_t> kinds;
  std::vector<double> numbers;
  std::string texts;
};

int16_t ExecOutput(const Args& a) {
  ValueList v;
  char recordId[256], fieldId[256];
  ArgText(a, 2, recordId, false);
  ArgText(a, 3, fieldId, false);
  try {
    for (int32_t k = 4; k <= a.argc; k++) {
      if (!a.IsString(k)) {
        v.numbers.push_back(a.Number(k));
        v.kinds.push_back(static_cast<int32_t>(v.numbers.size()));
        continue;
      }
      char text[256];
      UnescapedText(a, k, text);
      v.kinds.push_back(-static_cast<int32_t>(v.texts.size()) - 1);
      v.texts.append(text);
      v.texts.push_back('\0');
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return CmdOutput(a.Integer(1), recordId, fieldId, static_cast<int32_t>(v.kinds.size()), v.kinds.data(),
                   v.numbers.empty() ? nullptr : v.numbers.data(), v.texts.empty() ? nullptr : v.texts.data(),
                   static_cast<int32_t>(v.texts.size()));
}

// VALUES name, a list of numbers or of texts (a mixed list fails: -64 a number among texts, -65 a
// text among numbers).
int16_t ExecValues(const Args& a) {
  const bool textList = a.IsString(2);
  ValueList v;
  char name[256];
  a.Text(1, name);
  try {
    for (int32_t k = 2; k <= a.argc; k++) {
      if (textList != a.IsString(k)) return textList ? -64 : -65;
      if (!textList) {
        v.kinds.push_back(static_cast<int32_t>(v.numbers.size()));
        v.numbers.push_back(a.Number(k));
        continue;
      }
      char text[256];
      a.Text(k, text);
      v.kinds.push_back(static_cast<int32_t>(v.texts.size()));
      v.texts.append(text);
      v.texts.push_back('\0');
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return CmdValues(name, static_cast<int32_t>(v.kinds.size()), v.kinds.data(),
                   textList ? nullptr : v.numbers.data(), textList ? v.texts.data() : nullptr,
                   static_cast<int32_t>(v.texts.size()));
}

// INFIELD names one of the part's parameters; another name is reported and the command does nothing.
int16_t ExecInfield(const Args& a) {
  char text[256], name[256];
  a.Text(1, text);
  a.Text(2, name);
  tb::Handle params = nullptr;
  int32_t length = 0;
  GetQZLRunParams(&params, &length);
  if (params == nullptr || *params == nullptr || FindParOffset(*params, length, name) < 0) {
    ReportQZLErrorStr(-69, name);
    return 0;
  }
  return CmdInfield(text, name, a.Number(3), a.Number(4), a.Number(5), a.Number(6));
}

// OUTFIELD: text, a value (text or number), two numbers, then the value's own place and a flag code.
int16_t ExecOutfield(const Args& a) {
  const int32_t m = a.argc >= 7 ? a.Integer(7) : a.argc == 6 ? a.Integer(6) : a.argc == 5 ? a.Integer(5) : 0;
  const double x = a.argc >= 6 ? a.Number(5) : 0.0;
  const double y = a.argc >= 7 ? a.Number(6) : 0.0;
  char text[256], textA[256] = "", textB[256] = "";
  a.Text(1, text);
  double number = 0;
  if (a.IsString(2)) {
    if (m >= 1) a.Text(2, textA);
    else UnescapedText(a, 2, textB);
  } else {
    number = a.Number(2);
  }
  return CmdOutfield(text, textA, textB, number, a.Number(3), a.Number(4), x, y, m);
}

int16_t ExecButton(const Args& a) {
  char text[256];
  a.Text(2, text);
  return CmdButton(a.Short(1), text, a.Number(3), a.Number(4), a.Number(5), a.Number(6));
}

int16_t ExecDataCommand(int16_t code, const Args& a) {
  switch (code) {
    case kwPUT: return ExecPut(a);
    case kwDESCRIPTOR: {
      char text[256];
      UnescapedText(a, 1, text);
      return CmdDescriptor(text);
    }
    case kwCOMPONENT: return ExecComponent(a);
    case kwOUTPUT: return ExecOutput(a);
    case kwCLOSE: return CmdClose(a.Integer(1));
    case kwSIZE: return CmdSize(a.Number(1), a.Number(2));
    case kwINFIELD: return ExecInfield(a);
    case kwOUTFIELD: return ExecOutfield(a);
    case kwBUTTON: return ExecButton(a);
    case kwVALUES: return ExecValues(a);
    default: return -62;
  }
}

// The commands of this group; -62 for another.
int16_t Exec2DCommand(int16_t code, const Args& a) {
  switch (code) {
    case kwPOLY2:
    case kwPOLY2_:
    case kwPOLY2_A: return ExecPoly2(a, code);
    case kwSPLINE2: return ExecSpline2(a);
    case kwSPLINE2A: return ExecSpline2A(a);
    case kwTEXT2: return ExecText(a, true);
    case kwTEXT: return ExecText(a, false);
    case kwFRAGMENT2: {
      const int16_t r = CmdFragment2(a.Short(1), a.Integer(2));
      GetQZLState()->runFlags |= kRunFragment2;
      return r;
    }
    case kwPROJECT2: return ExecProject2(a);
    case kwCUTPLANE: return ExecCutPlane(a);
    case kwCUTPOLY: return ExecCutPoly(a);
    case kwCUTSHAPE: {
      const int16_t r = CmdCutPlane(0, nullptr, 0, 0, 1, 0, nullptr, a.Number(1));
      GetQZLState()->cutDepth++;
      return r;
    }
    case kwCUTEND: return ExecCutEnd();
    default: return ExecDataCommand(code, a);
  }
}

}  // namespace

int16_t QZLExecFixedCommand(int16_t code, int32_t argc, int32_t base) {
  const Args a{argc, base};
  switch (code) {
    case kwBRICK:
    case kwBLOCK: return CmdBlock(a.Number(1), a.Number(2), a.Number(3));
    case kwLIN_: return CmdLin(a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5), a.Number(6));
    case kwNODE: return CmdNode(a.Number(1), a.Number(2), a.Number(3));
    case kwLINE: return CmdLine(a.Integer(1), a.Integer(2));
    case kwTRI: return CmdTri(a.Integer(1), a.Integer(2), a.Integer(3));
    case kwTETRA: return CmdTetra();
    case kwCIRCLE: return CmdCircle(a.Number(1));
    case kwARC: return CmdArc(a.Number(1), a.Number(2), a.Number(3));
    case kwCYLIND: return CmdCylind(a.Number(1), a.Number(2));
    case kwRECT: return CmdRect(false, a.Number(1), a.Number(2), 0, 0);
    case kwRECT_: return CmdRect(true, a.Number(1), a.Number(2), a.Number(3), a.Number(4));
    case kwSPHERE: return CmdSphere(a.Number(1));
    case kwCONE: return CmdCone(a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5));
    case kwELLIPS: return CmdEllips(a.Number(1), a.Number(2));
    case kwARMC: {
      const double v[6] = {a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5), a.Number(6)};
      return CmdArmc(v);
    }
    case kwARME: {
      const double v[5] = {a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5)};
      return CmdArme(v);
    }
    case kwELBOW: return CmdElbow(a.Number(1), a.Number(2), a.Number(3));
    case kwHOTSPOT2: return CmdHotspot2(a.Number(1), a.Number(2));
    case kwARC2: return CmdArc2(a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5));
    case kwLINE2: return CmdLine2(a.Number(1), a.Number(2), a.Number(3), a.Number(4));
    case kwCIRCLE2: return CmdCircle2(a.Number(1), a.Number(2), a.Number(3));
    case kwRECT2: return CmdRect2(a.Number(1), a.Number(2), a.Number(3), a.Number(4));
    default: return -62;
  }
}

int16_t QZLExecCommand(int16_t code, int32_t argc, int32_t base) {
  if (GetSfLineCount() != 0 && code != kwNODE && code != kwLINE && code != kwTRI && code != kwTETRA &&
      code != kwLIN_)
    return ReportQZLError(-42);
  int16_t result = QZLExecFixedCommand(code, argc, base);
  if (result == -62) {
    const Args a{argc, base};
    switch (code) {
      case kwBODY: result = CmdBody(a.Integer(1)); break;
      case kwVERT: result = CmdVert(a.Number(1), a.Number(2), a.Number(3)); break;
      case kwVECT: result = CmdVect(a.Number(1), a.Number(2), a.Number(3)); break;
      case kwEDGE: result = CmdEdge(a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4), a.Integer(5)); break;
      case kwCOOR: result = CmdCoor(a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4), a.Integer(5)); break;
      case kwPGON: result = PgonPart(a, 4, 0); break;
      case kwPIPG: result = ExecPipg(a); break;
      case kwLIGHT: result = ExecLight(a); break;
      // The picture commands succeed whatever became of the picture.
      case kwPICTURE:
      case kwPICTURE2:
        PicturePart(a, false);
        result = 0;
        break;
      case kwPLANE: result = ExecPlane(a, false); break;
      case kwPLANE_: result = ExecPlane(a, true); break;
      case kwPOLY: result = ExecPoly(a, false); break;
      case kwPOLY_: result = ExecPoly(a, true); break;
      case kwPRISM: result = ExecPrismSlab(a, false, false, false); break;
      case kwPRISM_: result = ExecPrismSlab(a, false, true, false); break;
      case kwCPRISM_: result = ExecPrismSlab(a, false, true, true); break;
      case kwSLAB: result = ExecPrismSlab(a, true, false, false); break;
      case kwSLAB_: result = ExecPrismSlab(a, true, true, false); break;
      case kwCSLAB_: result = ExecPrismSlab(a, true, true, true); break;
      case kwEXTRUDE: result = ExecExtrude(a); break;
      case kwCROOF_: result = ExecCRoof(a); break;
      case kwBPRISM_: result = ExecBPrism(a); break;
      case kwFPRISM_: result = ExecFPrism(a); break;
      case kwREVOLVE: result = ExecRevolvePyramid(a, false); break;
      case kwPYRAMID: result = ExecRevolvePyramid(a, true); break;
      case kwSWEEP: result = ExecSweep(a); break;
      case kwTUBE: result = ExecTube(a); break;
      case kwRULED: result = ExecRuled(a); break;
      case kwMESH: result = ExecMesh(a); break;
      case kwCOONS: result = ExecCoons(a); break;
      case kwWALL_: result = ExecWall(a); break;
      case kwCWALL_: result = ExecCWall(a, false); break;
      case kwBWALL_: result = ExecCWall(a, true); break;
      case kwBINARY: result = ExecBinary(a); break;
      case kwVOCA: {
        int32_t values[7];
        for (int32_t k = 0; k < 7; k++) values[k] = a.Integer(k + 1);
        result = CmdVoca(values);
        break;
      }
      default: result = Exec2DCommand(code, a); break;
    }
    if (result == -62) return ReportQZLError(-62);
  }
  // A PUT that cannot grow its buffer leaves its values on the stack (the loop stops the run).
  if (result == kPutFailed) return -1;
  if (result >= 0 && !KeepsBodyBase(code) && BeginBodyItems() != 0) result = -1;
  if (result < 0) return ReportQZLError(result);
  if (PopValues(argc) != 0) return ReportQZLError(-30);
  return 0;
}
