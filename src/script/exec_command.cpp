#include "script/exec_command.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/number_texts.h"
#include "script/cmd_calls.h"
#include "script/cmd_frame.h"
#include "script/interp_state.h"
#include "script/keywords.h"
#include "script/messages.h"
#include "script/poly_args.h"
#include "script/run_block.h"

namespace {

using Args = CmdFrame;

constexpr double kDegToRad = 0.017453292519943295;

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
      default: return ReportQZLError(-62);
    }
  }
  if (result >= 0 && !KeepsBodyBase(code) && BeginBodyItems() != 0) result = -1;
  if (result < 0) return ReportQZLError(result);
  if (PopValues(argc) != 0) return ReportQZLError(-30);
  return 0;
}
