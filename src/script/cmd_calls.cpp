#include "script/cmd_calls.h"

#include <cmath>
#include <cstdlib>

#include "geom/transformations.h"
#include "script/attr_defs.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

constexpr double kMinLen = 0.00001;
constexpr double kDegToRad = 0.017453292519943295;

RunBlock* Block() { return GetRunBlock(); }

int16_t SlotResult(int16_t r) { return r < 0 ? -1 : 0; }

bool VertInRange(int32_t i) { return i >= 1 && i <= Block()->vertCount; }

int16_t CurrentMaterial() { return ResolveMatRef(&Block()->curMaterial); }

int16_t Segs(double r) { return static_cast<int16_t>(ArcSegments(r)); }

// The run transformation moved to (x, y) of its own plane: the centre of ARC2 and CIRCLE2.
Transf MovedTransf(double x, double y) {
  Transf t = Block()->transf;
  t.tx += t.m11 * x + t.m12 * y;
  t.ty += t.m21 * x + t.m22 * y;
  CalcTransfStatus(&t);
  return t;
}

// A script's polygon number of an edge: 0 none, negative to be found, else 1-based; as the host takes
// it (0-based, -1 none, -2 to be found).
int32_t EdgePgonRef(int32_t p) { return p < 0 ? -2 : p - 1; }

}  // namespace

int16_t CmdVert(double x, double y, double z) {
  RunBlock* b = Block();
  int16_t r = 0;
  if (b->env.callbacks.PutVert != nullptr) r = SlotResult(b->env.callbacks.PutVert(&b->transf, x, y, z, &b->build));
  b->vertCount++;
  return r;
}

int16_t CmdVect(double x, double y, double z) {
  RunBlock* b = Block();
  if (b->build.modelKind == 0) return 0;
  if (b->env.callbacks.PutVect != nullptr &&
      b->env.callbacks.PutVect(&b->transf, &b->build, x, y, z) < 0)
    return -1;
  b->vectCount++;
  return 0;
}

int16_t CmdEdge(int32_t i, int32_t j, int32_t p, int32_t q, int32_t s) {
  RunBlock* b = Block();
  if (i == j || !VertInRange(i) || !VertInRange(j)) return ReportQZLWarning(1018);
  if (b->env.callbacks.PutEdge != nullptr &&
      b->env.callbacks.PutEdge(b->pen, i - 1, j - 1, EdgePgonRef(p), EdgePgonRef(q), static_cast<int16_t>(s),
                               &b->build) < 0)
    return -1;
  b->edgeCount++;
  b->build.status |= kBodyCheckTopology;
  return 0;
}

int16_t CmdPgon(int32_t n, int32_t vect, int32_t s, int32_t picture, const int32_t* edges) {
  RunBlock* b = Block();
  if (b->build.modelKind == 0) return 0;
  if (vect < -b->vectCount || vect > b->vectCount) return ReportQZLWarning(1019);
  for (int32_t k = 0; k < n; k++) {
    if (edges[k] < -b->edgeCount || edges[k] > b->edgeCount) return ReportQZLWarning(1017);
  }
  b->build.status |= kBodyCheckTopology;
  if (b->env.callbacks.PutPgon == nullptr) return 0;
  // Only the mirror bit of the transformation asks the host to reverse the polygon.
  const int16_t flip = static_cast<int16_t>(b->transf.status & 0x40);
  if (b->env.callbacks.PutPgon(b->pen, CurrentMaterial(), static_cast<int16_t>(picture), n, edges, vect,
                               static_cast<int16_t>(s), flip, &b->build) < 0)
    return -1001;
  return 0;
}

int16_t CmdCoor(int32_t wrap, int32_t a, int32_t b, int32_t c, int32_t d) {
  RunBlock* blk = Block();
  int32_t refs[4] = {a, b, c, d};
  for (int32_t& r : refs) {
    if (r < -blk->vertCount || r > blk->vertCount) r = 0;
  }
  if (blk->env.callbacks.PutCoor == nullptr) return 0;
  if (blk->env.callbacks.PutCoor(static_cast<int16_t>(wrap), refs[0], refs[1], refs[2], refs[3], &blk->build) < 0)
    return ReportQZLWarning(1018);
  return 0;
}

int16_t CmdBody(int32_t s) {
  RunBlock* b = Block();
  BodyBuildState& st = b->build;
  bool autoStatus = s < 0;
  if (!autoStatus) {
    const uint16_t given = static_cast<uint16_t>(s);
    st.status = static_cast<uint16_t>((given & 0xFFFA) | (((given & 0x0005) | 0x076A) & st.status));
  }
  if (st.bodyType == kBodyTypeUnset) st.bodyType = 30900;
  st.forceFlush = 1;
  st.autoStatus = autoStatus ? 1 : 0;
  int16_t r = 0;
  if (b->env.callbacks.FlushBody3D != nullptr && b->env.callbacks.FlushBody3D(&st, 0) < 0) r = -1;
  // The body-limit rule decides the switch again.
  const int32_t limit = b->env.BodyLimit;
  st.forceFlush = (limit < 0 || b->bodyCounter < limit) ? 1 : 0;
  st.autoStatus = 0;
  return r;
}

int16_t CmdBlock(double a, double b, double c) {
  if (!(a >= 0) || !(b >= 0) || !(c >= 0)) return ReportQZLWarning(1006);
  if (a < kMinLen && b < kMinLen && c < kMinLen) return ReportQZLWarning(1007);
  RunBlock* blk = Block();
  if (blk->env.callbacks.MakeBlock == nullptr) return 0;
  return SlotResult(blk->env.callbacks.MakeBlock(blk->cmdMode, blk->pen, CurrentMaterial(), a, b, c, &blk->transf,
                                                 &blk->build));
}

int16_t CmdLin(double x1, double y1, double z1, double x2, double y2, double z2) {
  RunBlock* b = Block();
  const HostCallbacks& h = b->env.callbacks;
  if (b->sfLineCount < 1) {
    if (h.MakeLin == nullptr) return 0;
    if (h.MakeLin(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType), x1, y1, z1, x2, y2, z2, &b->transf,
                  &b->build) < 0)
      return -1;
    b->vertCount += 2;
    b->edgeCount++;
    return 0;
  }
  // Inside an SFLINE chain the line is given as items.
  if (h.PutVert != nullptr && h.PutVert(&b->transf, x1, y1, z1, &b->build) < 0) return -1;
  b->vertCount++;
  if (h.PutVert != nullptr && h.PutVert(&b->transf, x2, y2, z2, &b->build) < 0) return -1;
  b->vertCount++;
  if (h.PutLine != nullptr && h.PutLine(b->pen, -2, -1, b->sfLineCount, &b->build) < 0) return -1;
  b->edgeCount++;
  b->sfLineCount--;
  return 0;
}

int16_t CmdNode(double x, double y, double z) {
  RunBlock* b = Block();
  if (b->env.callbacks.PutVert != nullptr && b->env.callbacks.PutVert(&b->transf, x, y, z, &b->build) < 0) return -1;
  b->vertCount++;
  return 0;
}

int16_t CmdLine(int32_t i, int32_t j) {
  RunBlock* b = Block();
  if (i == j || !VertInRange(i) || !VertInRange(j)) return ReportQZLWarning(1018);
  if (b->env.callbacks.PutLine != nullptr &&
      b->env.callbacks.PutLine(b->pen, i - 1, j - 1, b->sfLineCount, &b->build) < 0)
    return -1;
  b->edgeCount++;
  if (b->sfLineCount > 0) b->sfLineCount--;
  b->build.status |= kBodyCheckTopology;
  return 0;
}

int16_t CmdTetra() { return 0; }

int16_t CmdCircle(double r) {
  if (!(r >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeCircle3D == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeCircle3D(b->cmdMode, b->pen, CurrentMaterial(),
                                                  ResolveLineTypeRef(&b->curLineType), 0, r,
                                                  static_cast<int16_t>(ArcSegments(r)), &b->transf, &b->build));
}

int16_t CmdArc(double r, double a, double c) {
  if (!(r >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeArc == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeArc(b->cmdMode, b->pen, CurrentMaterial(),
                                             ResolveLineTypeRef(&b->curLineType), 0, 0.0, 0.0, r, a * kDegToRad,
                                             c * kDegToRad, static_cast<int16_t>(ArcSegments(r)), &b->transf,
                                             &b->build));
}

int16_t CmdCylind(double h, double r) {
  if (!(h >= 0) || !(r >= 0)) return ReportQZLWarning(1006);
  if (h < kMinLen && r < kMinLen) return ReportQZLWarning(1007);
  if (h < kMinLen) return CmdCircle(r);
  if (r < kMinLen) return CmdLin(0, 0, 0, 0, 0, h);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeCylind == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeCylind(b->cmdMode, b->pen, CurrentMaterial(), h, r,
                                                static_cast<int16_t>(ArcSegments(r)), &b->transf, &b->build));
}

int16_t CmdRect(bool insets, double a, double b, double c, double d) {
  if (!(a >= 0) || !(b >= 0)) return ReportQZLWarning(1006);
  if (a < kMinLen && b < kMinLen) return ReportQZLWarning(1007);
  if (insets && b < kMinLen) return ReportQZLWarning(1007);
  if (b < kMinLen) return CmdLin(0, 0, 0, a, 0, 0) < 0 ? -1 : 0;
  if (a < kMinLen) {
    if (!insets) return CmdLin(0, 0, 0, 0, b, 0) < 0 ? -1 : 0;
    if (CmdLin(c, 0, 0, c, b, 0) < 0) return -1;
    if (std::fabs(d - c) > kMinLen && CmdLin(d, 0, 0, d, b, 0) < 0) return -1;
    return 0;
  }
  RunBlock* blk = Block();
  if (blk->env.callbacks.MakeRect == nullptr) return 0;
  return SlotResult(blk->env.callbacks.MakeRect(blk->cmdMode, blk->pen, CurrentMaterial(),
                                                ResolveLineTypeRef(&blk->curLineType), a, b, insets ? 1 : 0, c, d,
                                                &blk->transf, &blk->build));
}

int16_t CmdVoca(const int32_t values[7]) {
  RunBlock* b = Block();
  if (b->env.callbacks.MakeVoca == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeVoca(values[0], values[1], values[2], static_cast<int16_t>(values[3]),
                                              static_cast<int16_t>(values[4]), static_cast<int16_t>(values[5]),
                                              static_cast<int16_t>(values[6])));
}

int16_t CmdTri(int32_t i, int32_t j, int32_t k) {
  RunBlock* b = Block();
  if (i == j || j == k || i == k || !VertInRange(i) || !VertInRange(j) || !VertInRange(k))
    return ReportQZLWarning(1018);
  int32_t edges = 0, vects = 0;
  if (b->env.callbacks.PutTri != nullptr &&
      b->env.callbacks.PutTri(b->pen, CurrentMaterial(), i - 1, j - 1, k - 1, &edges, &vects, &b->build) < 0)
    return -1;
  b->build.status |= kBodyCheckTopology;
  b->edgeCount += edges;
  b->vectCount += vects;
  return 0;
}

int16_t CmdSphere(double r) {
  if (!(r >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeSphere == nullptr) return 0;
  return SlotResult(
      b->env.callbacks.MakeSphere(b->cmdMode, b->pen, CurrentMaterial(), r, Segs(r), &b->transf, &b->build));
}

int16_t CmdEllips(double h, double r) {
  if (!(h >= 0) || !(r >= 0)) return ReportQZLWarning(1006);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (h >= kMinLen) {
    if (cb.MakeEllips == nullptr) return 0;
    return SlotResult(cb.MakeEllips(b->cmdMode, b->pen, CurrentMaterial(), h, r, Segs(r), &b->transf, &b->build));
  }
  // Flat: the base circle, which needs a radius of its own.
  if (r < kMinLen) return ReportQZLWarning(1007);
  if (cb.MakeCircle3D == nullptr) return 0;
  return SlotResult(cb.MakeCircle3D(b->cmdMode, b->pen, CurrentMaterial(), ResolveLineTypeRef(&b->curLineType), 0,
                                    r, Segs(r), &b->transf, &b->build));
}

int16_t CmdCone(double h, double r1, double r2, double a1, double a2) {
  if (!(h >= 0) || !(r1 >= 0) || !(r2 >= 0)) return ReportQZLWarning(1006);
  if (!(a1 > 0 && a1 < 180) || !(a2 > 0 && a2 < 180)) return ReportQZLWarning(1025);
  if (r1 < kMinLen && r2 < kMinLen) return CmdLin(0, 0, 0, 0, 0, h);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (r2 >= 0.001 || std::fabs(a1 - 90) >= 0.001 || std::fabs(a2 - 90) >= 0.001) {
    if (cb.MakeFrustum == nullptr) return 0;
    return SlotResult(cb.MakeFrustum(b->cmdMode, b->pen, CurrentMaterial(), h, r1, r2, a1 * kDegToRad,
                                     a2 * kDegToRad, 0.0, 1300, Segs(std::fmax(r1, r2)), &b->transf, &b->build));
  }
  if (cb.MakeCone == nullptr) return 0;
  return SlotResult(cb.MakeCone(b->cmdMode, b->pen, CurrentMaterial(), h, r1, Segs(r1), &b->transf, &b->build));
}

int16_t CmdArmc(const double v[6]) {
  for (int k = 0; k < 4; k++) {
    if (!(v[k] >= 0)) return ReportQZLWarning(1025);
  }
  const double a = v[5] * kDegToRad;
  if (!(v[0] >= v[1] + v[4]) || !(v[2] * std::sin(a) - v[1] * std::cos(a) >= v[0])) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeFrustum == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeFrustum(b->cmdMode, b->pen, CurrentMaterial(), v[2], v[1], v[0], v[3], v[4],
                                                 a, 1400, Segs(v[1]), &b->transf, &b->build));
}

int16_t CmdArme(const double v[5]) {
  for (int k = 0; k < 4; k++) {
    if (!(v[k] >= 0)) return ReportQZLWarning(1025);
  }
  if (!(v[1] >= v[2] + v[4])) return ReportQZLWarning(1025);
  const double q = (v[2] - v[4]) / v[1];
  if (!(v[0] >= v[3] * std::sqrt(1 - q * q))) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeFrustum == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeFrustum(b->cmdMode, b->pen, CurrentMaterial(), v[0], v[2], v[3], v[1], v[4],
                                                 0.0, 1500, Segs(v[2]), &b->transf, &b->build));
}

int16_t CmdElbow(double r1, double a, double r2) {
  if (!(r1 >= kMinLen) || !(r2 <= r1 + kMinLen)) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeElbow == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeElbow(b->cmdMode, b->pen, CurrentMaterial(), r1, a * kDegToRad, r2,
                                               Segs(r1), Segs(r2), &b->transf, &b->build));
}

int16_t CmdLight(int32_t shadow, double red, double green, double blue, const double v[7]) {
  for (double c : {red, green, blue}) {
    if (!(c >= 0 && c <= 1)) return ReportQZLWarning(1025);
  }
  // v[1], v[2]: numbers 6 and 7, the two cone angles.
  if (!(v[1] >= 0 && v[1] <= 80) || !(v[2] <= 80) || !(v[1] <= v[2])) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeLight == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeLight(b->cmdMode, b->pen, CurrentMaterial(), red, green, blue,
                                               static_cast<int16_t>(shadow), v[0], v[1] * kDegToRad,
                                               v[2] * kDegToRad, v[3], v[4], v[5], v[6], &b->transf, &b->build));
}

int16_t CmdPicture(const char* name, int32_t index, const QZLSource* source, double width, double height,
                   int32_t mask, bool pipg) {
  QZLSource named{};
  if (name != nullptr) {
    const int16_t r = CheckMacroName(name, &named);
    if (r < 0) return -1;
    if (r > 0) return 1000;
    source = &named;
    index = -1;
  }
  if (!(width >= kMinLen) || !(height >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (name != nullptr && pipg) {
    if (cb.PutPipg == nullptr) return 0;
    const int16_t r = cb.PutPipg(source, static_cast<int16_t>(mask), width, height, &b->build);
    return r < 0 ? ReportQZLWarning(1055) : r;
  }
  if (cb.MakePicture == nullptr) return 0;
  return SlotResult(cb.MakePicture(b->cmdMode, b->pen, CurrentMaterial(), source, static_cast<int16_t>(index), width,
                                   height, static_cast<int16_t>(mask), &b->transf, &b->build));
}

int16_t CmdHotspot2(double x, double y) {
  RunBlock* b = Block();
  if (b->env.callbacks.DrawHotspot2 == nullptr) return 0;
  return SlotResult(b->env.callbacks.DrawHotspot2(b->cmdMode, b->pen, x, y, &b->transf, &b->build));
}

int16_t CmdLine2(double x1, double y1, double x2, double y2) {
  RunBlock* b = Block();
  if (b->env.callbacks.DrawLine2 == nullptr) return 0;
  return SlotResult(b->env.callbacks.DrawLine2(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType), x1, y1, x2,
                                               y2, &b->transf, &b->build));
}

int16_t CmdRect2(double x1, double y1, double x2, double y2) {
  if (!(std::fabs(x2 - x1) >= kMinLen) && !(std::fabs(y2 - y1) >= kMinLen)) return ReportQZLWarning(1058);
  RunBlock* b = Block();
  if (b->env.callbacks.DrawRect2 == nullptr) return 0;
  return SlotResult(b->env.callbacks.DrawRect2(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType), x1, y1, x2,
                                               y2, &b->transf, &b->build));
}

int16_t CmdArc2(double x, double y, double r, double a, double c) {
  if (!(r >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  if (b->env.callbacks.DrawArc2 == nullptr) return 0;
  const Transf moved = MovedTransf(x, y);
  return SlotResult(b->env.callbacks.DrawArc2(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType),
                                              ResolveFillRef(&b->curFill), r, a * kDegToRad, c * kDegToRad, Segs(r),
                                              &moved, &b->build));
}

int16_t CmdCircle2(double x, double y, double r) {
  if (!(r >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  if (b->env.callbacks.DrawCircle2 == nullptr) return 0;
  const Transf moved = MovedTransf(x, y);
  return SlotResult(b->env.callbacks.DrawCircle2(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType),
                                                 ResolveFillRef(&b->curFill), r, Segs(r), &moved, &b->build));
}
