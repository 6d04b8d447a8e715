/*
 * Carries out the shape commands of a script: each checks its values, warns and skips when they
 * are unusable, and hands the rest to a callback slot of the host with the pen, mode,
 * transformation and body record of the run block. The commands that build bodies item by item
 * also keep the vertex, edge and vector counts against which later 1-based references are checked.
 * Commands with an outline send it through RunPolyCheck first, then to the shared prism slot by
 * way of CallPrism or to a slot of their own. A slot the host leaves empty normally makes the
 * command succeed without effect.
 */
#include "script/cmd_calls.h"

#include <cmath>
#include <cstdlib>

#include "geom/transformations.h"
#include "script/attr_defs.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

// Lengths below this count as zero; the commands then refuse the shape or fall back to a simpler
// one.
constexpr double kMinLen = 0.00001;
constexpr double kDegToRad = 0.017453292519943295;

RunBlock* Block() { return GetRunBlock(); }

// Reduces host results to two cases, so a positive host code never reaches the executor as if it
// were a result of the command.
int16_t SlotResult(int16_t r) { return r < 0 ? -1 : 0; }

// A surface generator that refuses its values has said nothing to the user: its failure becomes the
// statement's error, which the executor reports with the statement's lines and which stops the run.
constexpr int16_t kErrBodyRefused = -1002;
int16_t GeneratorResult(int16_t r) { return r < 0 ? kErrBodyRefused : 0; }

bool VertInRange(int32_t i) { return i >= 1 && i <= Block()->vertCount; }

int16_t CurrentMaterial() { return ResolveMatRef(&Block()->curMaterial); }

int16_t Segs(double r) { return static_cast<int16_t>(ArcSegments(r)); }

// The run transformation moved to (x, y) of its own plane: the centre of ARC2 and CIRCLE2.
Transf MovedTransf(double x, double y) {
  Transf t = Block()->transf;
  // The offset passes through the matrix, so the centre moves along the turned and scaled axes.
  // After a quarter turn (m11 0, m12 -1, m21 1, m22 0) the point (2, 0) shifts the origin by (0,
  // 2).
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
  // Counts the vertex even when the host refuses it, unlike CmdNode. The count is the highest
  // vertex number that EDGE, LINE and TRI accept.
  b->vertCount++;
  return r;
}

int16_t CmdVect(double x, double y, double z) {
  RunBlock* b = Block();
  // Wire models take no vectors and the count stays put; CmdPgon leaves at the same test before it
  // looks at its vector reference.
  if (b->build.modelKind == 0) return 0;
  if (b->env.callbacks.PutVect != nullptr &&
      b->env.callbacks.PutVect(&b->transf, &b->build, x, y, z) < 0)
    return -1;
  b->vectCount++;
  return 0;
}

int16_t CmdEdge(int32_t i, int32_t j, int32_t p, int32_t q, int32_t s) {
  RunBlock* b = Block();
  // Script vertices count from 1 and the host's from 0, so the range is tested on the script's
  // numbers and 1 is subtracted only in the call.
  if (i == j || !VertInRange(i) || !VertInRange(j)) return ReportQZLWarning(1018);
  if (b->env.callbacks.PutEdge != nullptr &&
      b->env.callbacks.PutEdge(b->pen, i - 1, j - 1, EdgePgonRef(p), EdgePgonRef(q), static_cast<int16_t>(s),
                               &b->build) < 0)
    return -1;
  // Reached only when the host has not refused the edge, so a refused edge takes no number that
  // PGON could refer to.
  b->edgeCount++;
  b->build.status |= kBodyCheckTopology;
  return 0;
}

int16_t CmdPgon(int32_t n, int32_t vect, int32_t s, int32_t picture, const int32_t* edges) {
  RunBlock* b = Block();
  if (b->build.modelKind == 0) return 0;
  // The sign is allowed and 0 passes: with 4 vectors, -4 to 4 is accepted.
  if (vect < -b->vectCount || vect > b->vectCount) return ReportQZLWarning(1019);
  for (int32_t k = 0; k < n; k++) {
    // The whole list is checked before the host is called, so one bad edge number leaves no
    // half-made polygon. Negative edge numbers and 0 pass.
    if (edges[k] < -b->edgeCount || edges[k] > b->edgeCount) return ReportQZLWarning(1017);
  }
  b->build.status |= kBodyCheckTopology;
  if (b->env.callbacks.PutPgon == nullptr) return 0;
  // Only the mirror bit of the transformation asks the host to reverse the polygon.
  const int16_t flip = static_cast<int16_t>(b->transf.status & 0x40);
  // A refusal here gives -1001 and not the -1 of the other item commands.
  if (b->env.callbacks.PutPgon(b->pen, CurrentMaterial(), static_cast<int16_t>(picture), n, edges, vect,
                               static_cast<int16_t>(s), flip, &b->build) < 0)
    return -1001;
  return 0;
}

int16_t CmdCoor(int32_t wrap, int32_t a, int32_t b, int32_t c, int32_t d) {
  RunBlock* blk = Block();
  int32_t refs[4] = {a, b, c, d};
  for (int32_t& r : refs) {
    // A reference out of range becomes 0 without a warning. Unlike in CmdEdge, the numbers go to
    // the host still signed and counted from 1.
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
    // The closed and surface bits survive only if set both in s and in the body. The bits of
    // 0x076A stay set if either has them, and the rest come from s. For example, status 0x000D
    // with s = 4 gives 0x000C: closed is lost, while surface and the topology check remain.
    st.status = static_cast<uint16_t>((given & 0xFFFA) | (((given & 0x0005) | 0x076A) & st.status));
  }
  // Only an unset type is replaced, so the type a generator has given the body is kept.
  if (st.bodyType == kBodyTypeUnset) st.bodyType = 30900;
  // The switches have to be set before the flush, because the host reads them from the record. A
  // negative s leaves the status word alone and sets autoStatus instead.
  st.forceFlush = 1;
  st.autoStatus = autoStatus ? 1 : 0;
  int16_t r = 0;
  if (b->env.callbacks.FlushBody3D != nullptr && b->env.callbacks.FlushBody3D(&st, 0) < 0) r = -1;
  // The body-limit rule decides the switch again.
  const int32_t limit = b->env.BodyLimit;
  // A negative limit means no limit. With a limit of 10, a bodyCounter of 9 leaves the switch on
  // and 10 turns it off.
  st.forceFlush = (limit < 0 || b->bodyCounter < limit) ? 1 : 0;
  st.autoStatus = 0;
  return r;
}

int16_t CmdBlock(double a, double b, double c) {
  // The tests are written negated so that NaN is refused together with negative values.
  if (!(a >= 0) || !(b >= 0) || !(c >= 0)) return ReportQZLWarning(1006);
  // Only a block that is thin in all three directions is refused; one of 2 by 3 by 0 still goes to
  // the host.
  if (a < kMinLen && b < kMinLen && c < kMinLen) return ReportQZLWarning(1007);
  RunBlock* blk = Block();
  if (blk->env.callbacks.MakeBlock == nullptr) return 0;
  return SlotResult(blk->env.callbacks.MakeBlock(blk->cmdMode, blk->pen, CurrentMaterial(), a, b, c, &blk->transf,
                                                 &blk->build));
}

int16_t CmdLin(double x1, double y1, double z1, double x2, double y2, double z2) {
  RunBlock* b = Block();
  const HostCallbacks& h = b->env.callbacks;
  // Outside a chain one host call makes the whole line. Its two vertices and one edge are counted
  // here, so that later vertex and edge numbers take them into account.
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
  // -2 and -1 stand in for vertex numbers and mean the two vertices just put. The host gets the
  // chain count before it drops, so a chain of three lines passes 3, 2 and 1.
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
  // Outside a chain the count is 0 and must stay there, since a positive value switches CmdLin to
  // its item path.
  if (b->sfLineCount > 0) b->sfLineCount--;
  b->build.status |= kBodyCheckTopology;
  return 0;
}

int16_t CmdTetra() { return 0; }

int16_t CmdCircle(double r) {
  // The negated comparison also refuses a NaN radius.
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
  // The script gives both angles in degrees and the host takes radians; the centre is the origin
  // of the run transformation.
  return SlotResult(b->env.callbacks.MakeArc(b->cmdMode, b->pen, CurrentMaterial(),
                                             ResolveLineTypeRef(&b->curLineType), 0, 0.0, 0.0, r, a * kDegToRad,
                                             c * kDegToRad, static_cast<int16_t>(ArcSegments(r)), &b->transf,
                                             &b->build));
}

int16_t CmdCylind(double h, double r) {
  if (!(h >= 0) || !(r >= 0)) return ReportQZLWarning(1006);
  if (h < kMinLen && r < kMinLen) return ReportQZLWarning(1007);
  // A flat cylinder becomes its base circle, and one without radius a line of length h along z.
  // Through CmdLin such a line also counts as one line of an open SFLINE chain.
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
  // A rectangle with insets needs a height, because its inset lines run upwards; without insets a
  // height of zero falls back to a line along x.
  if (insets && b < kMinLen) return ReportQZLWarning(1007);
  if (b < kMinLen) return CmdLin(0, 0, 0, a, 0, 0) < 0 ? -1 : 0;
  if (a < kMinLen) {
    if (!insets) return CmdLin(0, 0, 0, 0, b, 0) < 0 ? -1 : 0;
    if (CmdLin(c, 0, 0, c, b, 0) < 0) return -1;
    // The second inset line is drawn only where it differs from the first: a = 0, b = 3, c = d = 1
    // gives the single line from (1, 0) to (1, 3).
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
  // The host reports how many edges and vectors it added for the triangle, since shared ones may
  // not be new. Starting from 0 keeps the counts unchanged when there is no slot.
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
  // With a height the radius may be 0 and the host decides; the radius is tested against the
  // minimum only for the flat case below.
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
  // Both angles must lie strictly between 0 and 180 degrees; 90 is the upright case.
  if (!(a1 > 0 && a1 < 180) || !(a2 > 0 && a2 < 180)) return ReportQZLWarning(1025);
  if (r1 < kMinLen && r2 < kMinLen) return CmdLin(0, 0, 0, 0, 0, h);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  // Only a pointed, upright cone takes the simple slot: r2 = 0 with both angles 90 goes to
  // MakeCone, while an angle of 80 or an r2 of 0.5 goes to MakeFrustum. The segments there follow
  // the larger radius.
  if (r2 >= 0.001 || std::fabs(a1 - 90) >= 0.001 || std::fabs(a2 - 90) >= 0.001) {
    if (cb.MakeFrustum == nullptr) return 0;
    return SlotResult(cb.MakeFrustum(b->cmdMode, b->pen, CurrentMaterial(), h, r1, r2, a1 * kDegToRad,
                                     a2 * kDegToRad, 0.0, 1300, Segs(std::fmax(r1, r2)), &b->transf, &b->build));
  }
  if (cb.MakeCone == nullptr) return 0;
  return SlotResult(cb.MakeCone(b->cmdMode, b->pen, CurrentMaterial(), h, r1, Segs(r1), &b->transf, &b->build));
}

bool ArmcArgsSound(const double v[6]) {
  for (int k = 0; k < 4; k++) {
    if (!(v[k] >= 0)) return false;
  }
  const double a = v[5] * kDegToRad;
  return v[0] >= v[1] + v[4] && v[2] * std::sin(a) - v[1] * std::cos(a) >= v[0];
}

bool ArmeArgsSound(const double v[5]) {
  for (int k = 0; k < 4; k++) {
    if (!(v[k] >= 0)) return false;
  }
  if (!(v[1] >= v[2] + v[4])) return false;
  // For 4, 3, 1, 2, 0 the quotient is 1/3 and the test is 4 >= 2 * 0.943, which passes. A quotient
  // beyond 1 in size, or a v[1] of zero, turns the root into NaN; the comparison is then false and
  // the values are refused.
  const double q = (v[2] - v[4]) / v[1];
  return v[0] >= v[3] * std::sqrt(1 - q * q);
}

// The tolerance lets r2 equal r1 even when rounding has made it slightly larger.
bool ElbowArgsSound(double r1, double r2) { return r1 >= kMinLen && r2 <= r1 + kMinLen; }

int16_t CmdArmc(const double v[6]) {
  if (!ArmcArgsSound(v)) return ReportQZLWarning(1025);
  const double a = v[5] * kDegToRad;
  RunBlock* b = Block();
  if (b->env.callbacks.MakeFrustum == nullptr) return 0;
  // CONE, ARMC and ARME share this slot and are told apart by 1300, 1400 and 1500. The order of
  // the values differs with that number: the fourth and fifth are angles in radians for CONE but
  // plain values for ARMC and ARME.
  return SlotResult(b->env.callbacks.MakeFrustum(b->cmdMode, b->pen, CurrentMaterial(), v[2], v[1], v[0], v[3], v[4],
                                                 a, 1400, Segs(v[1]), &b->transf, &b->build));
}

int16_t CmdArme(const double v[5]) {
  if (!ArmeArgsSound(v)) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeFrustum == nullptr) return 0;
  return SlotResult(b->env.callbacks.MakeFrustum(b->cmdMode, b->pen, CurrentMaterial(), v[0], v[2], v[3], v[1], v[4],
                                                 0.0, 1500, Segs(v[2]), &b->transf, &b->build));
}

int16_t CmdElbow(double r1, double a, double r2) {
  if (!ElbowArgsSound(r1, r2)) return ReportQZLWarning(1025);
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
    // A positive result means that the name has already been warned about, so the command is
    // skipped with 1000 and without a second warning.
    const int16_t r = CheckMacroName(name, &named);
    if (r < 0) return -1;
    if (r > 0) return 1000;
    // The source now points to a local record, which is valid only during the host call; index -1
    // goes with a picture given by name.
    source = &named;
    index = -1;
  }
  if (!(width >= kMinLen) || !(height >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (name != nullptr && pipg) {
    if (cb.PutPipg == nullptr) return 0;
    const int16_t r = cb.PutPipg(source, static_cast<int16_t>(mask), width, height, &b->build);
    // A result that is not negative is returned unchanged, unlike the MakePicture path, where
    // SlotResult turns it into 0.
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
  // Refused only when both sides are too short; a rectangle without width or without height still
  // goes to the host.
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
  // The slot takes no centre, so the centre goes in as a shifted copy of the transformation; the
  // run's own transformation stays as it was.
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

// Runs the host's polygon check on the list (n may drop); 0 when it passes or the host has no check,
// else the result of the check's warning (the command is skipped: 1 when the host took it).
int16_t RunPolyCheck(int32_t* n, double* x, double* y, const PolyCheck& c, uint8_t* reversed) {
  RunBlock* b = Block();
  *reversed = 0;
  // Without a host check the outline passes unchanged, with the reversed mark cleared.
  if (b->env.callbacks.CheckPolygon == nullptr) return 0;
  int16_t problem = 0;
  // The coordinates and their companion lists go in together, and n is updated in place, so
  // callers must use the new n from here on.
  if (b->env.callbacks.CheckPolygon(n, x, y, c.z, nullptr, c.segments, c.status1, c.status2, nullptr, c.minPoints,
                                    c.revolve ? 1 : 0, c.closed ? 1 : 0, c.merge ? 1 : 0, 1, reversed,
                                    &problem) == 0)
    return 0;
  // Problems 1 to 13 map to warnings 1065 to 1077, so problem 4 gives 1068; other numbers give
  // 1005.
  const int16_t w = ReportQZLWarning(problem >= 1 && problem <= 13 ? static_cast<int16_t>(1064 + problem) : 1005);
  return w < 0 ? w : 1;
}

namespace {

// The shape kinds of the prism slot.
constexpr int16_t kKindExtrude = 5200, kKindPrism = 5410, kKindSlab = 5420, kKindPoly = 5430, kKindPlane = 5440,
                  kKindRoof = 5456;

// The prism slot after the check: kind, materials, the list and the five values.
struct PrismCall {
  // A base number plus 5 when a status list is given and plus 1 for materials of its own: a prism
  // with both is 5410 + 5 + 1 = 5416.
  int16_t kind;
  int16_t mats[3];
  int32_t n;
  // The lists are borrowed from the caller and not freed here; the polygon check may change their
  // contents.
  double* x;
  double* y;
  // One further value for each point: z for PLANE and SLAB, the edge angles for CROOF_, nil for
  // flat outlines.
  double* third = nullptr;
  int16_t* flags = nullptr;
  int16_t* status = nullptr;
  // All six low bits are set for shapes without a mask value; only EXTRUDE replaces this.
  int16_t mask = 63;
  // The use of the places depends on the kind: a prism fills 0 and 3 with its height, EXTRUDE
  // fills 1 to 3 with its direction, and CROOF_ uses all five.
  double v[5] = {0, 0, 0, 0, 0};
};

int16_t CallPrism(PrismCall& p, const PolyCheck& check) {
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  // With a check but no prism slot the outline is still checked, so the user gets the warnings
  // although nothing is drawn.
  if (cb.MakePrism == nullptr && cb.CheckPolygon == nullptr) return 0;
  uint8_t reversed = 0;
  // A positive result means the warning was given and the shape is skipped, which counts as
  // success so that the run goes on. The check must precede MakePrism because it may lower p.n.
  if (int16_t r = RunPolyCheck(&p.n, p.x, p.y, check, &reversed); r != 0) return r < 0 ? r : 0;
  if (cb.MakePrism == nullptr) return 0;
  return SlotResult(cb.MakePrism(p.kind, b->cmdMode, b->pen, p.mats[0], p.mats[1], p.mats[2], 1, 0, 0, 0, p.n, p.x,
                                 p.y, p.third, p.flags, p.status, nullptr, p.mask, p.v[0], p.v[1], p.v[2], p.v[3],
                                 p.v[4], &b->transf, &b->build));
}

void SetMaterials(PrismCall* p, bool own, int32_t m1, int32_t m2, int32_t m3) {
  if (own) {
    // With its own materials a command goes through ResolveMatNum, where 0 still means the current
    // material; otherwise the current material fills all three places.
    p->mats[0] = ResolveMatNum(static_cast<int16_t>(m1));
    p->mats[1] = ResolveMatNum(static_cast<int16_t>(m2));
    p->mats[2] = ResolveMatNum(static_cast<int16_t>(m3));
  } else {
    p->mats[0] = p->mats[1] = p->mats[2] = CurrentMaterial();
  }
}

}  // namespace

int16_t CmdPlane(int32_t n, double* x, double* y, double* z, int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  PrismCall p{static_cast<int16_t>(status != nullptr ? kKindPlane + 5 : kKindPlane), {}, n, x, y};
  SetMaterials(&p, false, 0, 0, 0);
  // The z list goes both to the check and to the shape, so both work on the same points.
  p.third = z;
  p.status = status;
  PolyCheck c;
  c.z = z;
  c.status2 = status;
  return CallPrism(p, c);
}

int16_t CmdPoly(int32_t n, double* x, double* y, int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  PrismCall p{static_cast<int16_t>(status != nullptr ? kKindPoly + 5 : kKindPoly), {}, n, x, y};
  SetMaterials(&p, false, 0, 0, 0);
  p.status = status;
  PolyCheck c;
  c.status2 = status;
  return CallPrism(p, c);
}

int16_t CmdPrism(bool ownMaterials, int32_t m1, int32_t m2, int32_t m3, int32_t n, double h, double* x, double* y,
                 int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  const int16_t kind = static_cast<int16_t>(kKindPrism + (status != nullptr ? 5 : 0) + (ownMaterials ? 1 : 0));
  PrismCall p{kind, {}, n, x, y};
  SetMaterials(&p, ownMaterials, m1, m2, m3);
  p.status = status;
  // The height is given twice, as the first value and in the place where EXTRUDE puts its z
  // component.
  p.v[0] = h, p.v[3] = h;
  PolyCheck c;
  c.status2 = status;
  return CallPrism(p, c);
}

int16_t CmdSlab(bool ownMaterials, int32_t m1, int32_t m2, int32_t m3, int32_t n, double h, double* x, double* y,
                double* z, int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  const int16_t kind = static_cast<int16_t>(kKindSlab + (status != nullptr ? 5 : 0) + (ownMaterials ? 1 : 0));
  PrismCall p{kind, {}, n, x, y};
  SetMaterials(&p, ownMaterials, m1, m2, m3);
  p.third = z;
  p.status = status;
  p.v[0] = h, p.v[3] = h;
  PolyCheck c;
  c.z = z;
  c.status2 = status;
  return CallPrism(p, c);
}

int16_t CmdExtrude(int32_t n, int32_t mask, double dx, double dy, double dz, double* x, double* y, int16_t* flags) {
  if (n < 3) return ReportQZLWarning(1025);
  PrismCall p{kKindExtrude, {}, n, x, y};
  SetMaterials(&p, false, 0, 0, 0);
  p.flags = flags;
  p.mask = static_cast<int16_t>(mask);
  p.v[1] = dx, p.v[2] = dy, p.v[3] = dz;
  PolyCheck c;
  c.status1 = flags;
  // Any of the three low mask bits makes the outline count as closed: mask 4 is checked as closed,
  // mask 8 as open.
  c.closed = (mask & 7) != 0;
  return CallPrism(p, c);
}

int16_t CmdCRoof(int32_t m1, int32_t m2, int32_t m3, int32_t n, double thickness, double a, double b, double c,
                 double d, double* x, double* y, double* angles, int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  // c may be negative but not near zero, so its size is tested and not its value.
  if (!(std::fabs(c) >= kMinLen)) return ReportQZLWarning(1122);
  // All angles are tested before the first is converted, so a refused command leaves the caller's
  // list in degrees. The limits keep each angle just short of a right angle.
  for (int32_t i = 0; i < n; i++) {
    if (!(angles[i] >= -89.99999 && angles[i] <= 89.99999)) return ReportQZLWarning(1025);
  }
  // Converted in place: afterwards the caller's list holds radians and must not be passed here
  // again.
  for (int32_t i = 0; i < n; i++) angles[i] *= kDegToRad;
  PrismCall p{kKindRoof, {}, n, x, y};
  SetMaterials(&p, true, m1, m2, m3);
  p.third = angles;
  p.status = status;
  p.v[0] = thickness, p.v[1] = a, p.v[2] = b, p.v[3] = c, p.v[4] = d;
  PolyCheck check;
  check.segments = angles;
  check.status2 = status;
  return CallPrism(p, check);
}

namespace {

// The shape slots other than the prism slot return 0 when the host has neither them nor the check.
bool NoSlot(const void* slot) { return slot == nullptr && Block()->env.callbacks.CheckPolygon == nullptr; }

// Drops a last profile point that repeats the first.
void DropRepeatedEnd(int32_t* n, const double* x, const double* y) {
  // The points (0,0), (1,0), (1,1), (0,0) count as 3. Only the count changes, the lists stay as
  // they are, and at most one point is dropped.
  if (*n >= 2 && std::fabs(x[0] - x[*n - 1]) + std::fabs(y[0] - y[*n - 1]) < kMinLen) (*n)--;
}

}  // namespace

int16_t CmdBPrism(int32_t m1, int32_t m2, int32_t m3, int32_t n, double h, double r, double* x, double* y,
                  int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  // Without a bending radius the shape is a straight prism, so the outline and materials go to
  // CmdPrism unchanged.
  if (std::fabs(r) < kMinLen) return CmdPrism(true, m1, m2, m3, n, h, x, y, status);
  // A positive thickness lies away from the bending axis, a negative one towards it: only the latter
  // can reach the axis.
  if (!(h < 0) && !(r >= kMinLen)) return ReportQZLWarning(1007);
  // A radius of 0.5 with h = -0.5 would reach the axis and is refused; 0.6 leaves 0.1 and passes.
  if (h < 0 && !(r >= std::fabs(h) + kMinLen)) return ReportQZLWarning(1121);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (NoSlot(reinterpret_cast<const void*>(cb.MakeBPrism))) return 0;
  PolyCheck c;
  c.status2 = status;
  uint8_t reversed = 0;
  if (int16_t w = RunPolyCheck(&n, x, y, c, &reversed); w != 0) return w < 0 ? w : 0;
  if (cb.MakeBPrism == nullptr) return 0;
  // The materials are resolved only after the check has passed, so a skipped command hands no
  // inline definition to the host.
  return SlotResult(cb.MakeBPrism(5418, b->cmdMode, b->pen, ResolveMatNum(static_cast<int16_t>(m1)),
                                  ResolveMatNum(static_cast<int16_t>(m2)), ResolveMatNum(static_cast<int16_t>(m3)), n,
                                  x, y, status, h, r, Segs(r), &b->transf, &b->build));
}

int16_t CmdFPrism(const int32_t mats[4], int32_t n, double v6, double v7, double v8, double* x, double* y,
                  int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  // Zero is accepted here; only negative values and NaN are refused.
  if (!(v6 >= 0)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (NoSlot(reinterpret_cast<const void*>(cb.MakeFPrism))) return 0;
  PolyCheck c;
  c.status2 = status;
  uint8_t reversed = 0;
  if (int16_t w = RunPolyCheck(&n, x, y, c, &reversed); w != 0) return w < 0 ? w : 0;
  if (cb.MakeFPrism == nullptr) return 0;
  int16_t m[4];
  for (int k = 0; k < 4; k++) m[k] = ResolveMatNum(static_cast<int16_t>(mats[k]));
  return GeneratorResult(cb.MakeFPrism(b->cmdMode, b->pen, m[0], m[1], m[2], m[3], n, x, y, status, v6, v7, v8, Segs(v8),
                                  &b->transf, &b->build));
}

int16_t CmdRevolve(int32_t n, int32_t flags, double angle, double* x, double* y, int16_t* status) {
  if (n < 2 || !(angle >= 0)) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (NoSlot(reinterpret_cast<const void*>(cb.MakeRevolve))) return 0;
  PolyCheck c;
  c.status1 = status;
  // A profile may be an open line of two points, so the check must neither ask for three nor close
  // it.
  c.minPoints = 2;
  c.closed = false;
  c.revolve = true;
  uint8_t reversed = 0;
  if (int16_t w = RunPolyCheck(&n, x, y, c, &reversed); w != 0) return w < 0 ? w : 0;
  if (cb.MakeRevolve == nullptr) return 0;
  // The segment count follows the largest distance |y| of the profile, but at least 1: values 0.2
  // and -3 give 3, and 0.2 and 0.5 give 1.
  double r = 1;
  for (int32_t i = 0; i < n; i++) r = std::fmax(r, std::fabs(y[i]));
  return GeneratorResult(cb.MakeRevolve(b->cmdMode, b->pen, CurrentMaterial(), n, x, y, status, angle * kDegToRad,
                                   static_cast<int16_t>(flags), Segs(r), &b->transf, &b->build));
}

int16_t CmdPyramid(int32_t n, int32_t mask, double h, double* x, double* y, int16_t* status) {
  if (n < 3) return ReportQZLWarning(1025);
  if (!(h >= kMinLen)) return ReportQZLWarning(1007);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (NoSlot(reinterpret_cast<const void*>(cb.MakePyramid))) return 0;
  PolyCheck c;
  c.status1 = status;
  // Only the two low mask bits decide here, where EXTRUDE looks at three: mask 4 leaves this
  // outline open.
  c.closed = (mask & 3) != 0;
  uint8_t reversed = 0;
  if (int16_t w = RunPolyCheck(&n, x, y, c, &reversed); w != 0) return w < 0 ? w : 0;
  if (cb.MakePyramid == nullptr) return 0;
  return GeneratorResult(cb.MakePyramid(b->cmdMode, b->pen, CurrentMaterial(), n, x, y, status, 0.0, 0.0, h,
                                   static_cast<int16_t>(mask), &b->transf, &b->build));
}

int16_t CmdSweep(int32_t n, int32_t m, double angle, double scale, int32_t mask, double* x, double* y,
                 int16_t* status, double* px, double* py, double* pz) {
  // Done before the count is tested, so a repeated closing point does not help to reach the
  // minimum.
  DropRepeatedEnd(&n, x, y);
  if (n < 2 || m < 2) return ReportQZLWarning(1025);
  if (!(scale >= kMinLen)) return ReportQZLWarning(1123);
  // The path has to rise in z at its first step. The test reads pz[1] and so depends on the check
  // of m above.
  if (!(pz[1] > pz[0])) return ReportQZLWarning(1124);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (NoSlot(reinterpret_cast<const void*>(cb.MakeSweep))) return 0;
  PolyCheck c;
  c.status1 = status;
  c.minPoints = 2;
  uint8_t reversed = 0;
  if (int16_t w = RunPolyCheck(&n, x, y, c, &reversed); w != 0) return w < 0 ? w : 0;
  if (cb.MakeSweep == nullptr) return 0;
  return GeneratorResult(cb.MakeSweep(b->cmdMode, b->pen, CurrentMaterial(), n, x, y, status, m, px, py, pz,
                                 angle * kDegToRad, scale, static_cast<int16_t>(mask), &b->transf, &b->build));
}

namespace {

// Removes the path points of TUBE after which the path stops or turns back on itself; the new count.
int32_t CleanTubePath(int32_t m, double* px, double* py, double* pz, double* pa) {
  auto unit = [&](int32_t i, int32_t j, double d[3]) {
    d[0] = px[j] - px[i], d[1] = py[j] - py[i], d[2] = pz[j] - pz[i];
    // Returns the length from before the scaling; a step of length zero stays a zero vector and is
    // not divided.
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0) d[0] /= len, d[1] /= len, d[2] /= len;
    return len;
  };
  for (int32_t i = 1; i + 1 < m;) {
    double d[3], e[3];
    unit(i - 1, i, d);
    const double after = unit(i, i + 1, e);
    // The sum of two unit directions is about 1.41 at a right angle and 0 when the path runs
    // straight back, so a tiny sum marks a reversal.
    const double back = std::sqrt((d[0] + e[0]) * (d[0] + e[0]) + (d[1] + e[1]) * (d[1] + e[1]) +
                                  (d[2] + e[2]) * (d[2] + e[2]));
    if (after < kMinLen || back < kMinLen) {
      // Removes point i together with its angle, so that each angle stays with its point. Points
      // at 0, 5, 5 and 8 on one axis become 0, 5 and 8.
      for (int32_t k = i; k + 1 < m; k++) px[k] = px[k + 1], py[k] = py[k + 1], pz[k] = pz[k + 1], pa[k] = pa[k + 1];
      m--;
      // The removal gives the earlier points new neighbours, which may now form a reversal, so the
      // search starts over. It ends because every restart has one point fewer.
      i = 1;
      continue;
    }
    i++;
  }
  return m;
}

}  // namespace

int16_t CmdTube(int32_t n, int32_t m, int32_t mask, double* x, double* y, int16_t* status, double* px, double* py,
                double* pz, double* pa) {
  DropRepeatedEnd(&n, x, y);
  if (n < 3 || m < 4) return ReportQZLWarning(1025);
  m = CleanTubePath(m, px, py, pz, pa);
  // Tested again because the cleaning may have taken the path below four points.
  if (m < 4) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (NoSlot(reinterpret_cast<const void*>(cb.MakeTube))) return 0;
  PolyCheck c;
  c.status1 = status;
  uint8_t reversed = 0;
  if (int16_t w = RunPolyCheck(&n, x, y, c, &reversed); w != 0) return w < 0 ? w : 0;
  if (cb.MakeTube == nullptr) return 0;
  // Converted in place and only once the call is certain, so a refused tube leaves the caller's
  // angles in degrees.
  for (int32_t i = 0; i < m; i++) pa[i] *= kDegToRad;
  return GeneratorResult(cb.MakeTube(b->cmdMode, b->pen, CurrentMaterial(), n, x, y, status, m, px, py, pz, pa,
                                static_cast<int16_t>(mask), &b->transf, &b->build));
}

int16_t CmdRuled(int32_t n, int32_t mask, double* x1, double* y1, int16_t* status, double* x2, double* y2,
                 double* z2) {
  if (n < 2) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  if (NoSlot(reinterpret_cast<const void*>(cb.MakeRuled))) return 0;
  PolyCheck c;
  c.status1 = status;
  c.minPoints = 2;
  c.closed = (mask & 3) != 0;
  // The check sees only the first curve. Merging its points would break the pairing by index with
  // x2, y2 and z2, so it is turned off; the reversed mark goes to the host along with both curves.
  c.merge = false;
  uint8_t reversed = 0;
  if (int16_t w = RunPolyCheck(&n, x1, y1, c, &reversed); w != 0) return w < 0 ? w : 0;
  if (cb.MakeRuled == nullptr) return 0;
  return GeneratorResult(cb.MakeRuled(b->cmdMode, b->pen, CurrentMaterial(), n, x1, y1, status, x2, y2, z2, reversed,
                                 static_cast<int16_t>(mask), &b->transf, &b->build));
}

int16_t CmdMesh(int32_t nx, int32_t ny, double a, double b2, int32_t mask, double* z) {
  // A mesh needs two points in each direction to have a single cell; the heights go to the host
  // without a polygon check.
  if (nx < 2 || ny < 2) return ReportQZLWarning(1025);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeMesh == nullptr) return 0;
  return GeneratorResult(b->env.callbacks.MakeMesh(b->cmdMode, b->pen, CurrentMaterial(), a, b2, nx, ny, z,
                                              static_cast<int16_t>(mask), &b->transf, &b->build));
}

int16_t CmdCoons(int32_t n, int32_t m, int32_t mask, double* values) {
  if (n < 2 || m < 2) return ReportQZLWarning(1025);
  // Curves 1 and 2 of n points, 3 and 4 of m points, three coordinates a point.
  const double* c1 = values;
  // With n = 3 and m = 2 the curves start at values 0, 9, 18 and 24.
  const double* c2 = c1 + 3 * n;
  const double* c3 = c2 + 3 * n;
  const double* c4 = c3 + 3 * m;
  auto same = [](const double* p, const double* q) {
    return std::fabs(p[0] - q[0]) < kMinLen && std::fabs(p[1] - q[1]) < kMinLen && std::fabs(p[2] - q[2]) < kMinLen;
  };
  const int32_t ln = 3 * (n - 1), lm = 3 * (m - 1);
  // The four curves must meet at the corners: 3 joins the starts of 1 and 2, and 4 joins their
  // ends. Each coordinate may differ by less than kMinLen.
  if (!same(c1, c3) || !same(c1 + ln, c4) || !same(c2, c3 + lm) || !same(c2 + ln, c4 + lm))
    return ReportQZLWarning(1050);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeCoons == nullptr) return 0;
  return GeneratorResult(b->env.callbacks.MakeCoons(b->cmdMode, b->pen, CurrentMaterial(), n, m, values,
                                               static_cast<int16_t>(mask), &b->transf, &b->build));
}

int16_t CmdWall(const WallArgs& w) {
  // The first pair of numbers must not fall and the second must not rise; equal values pass.
  if (!(w.numbers[2] >= w.numbers[1]) || !(w.numbers[4] <= w.numbers[3])) return ReportQZLWarning(1042);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeWall == nullptr) return 0;
  const int16_t m = CurrentMaterial();
  // WALL_ has no materials of its own, so the current one fills all four places.
  const int16_t mats[4] = {m, m, m, m};
  const int16_t r = b->env.callbacks.MakeWall(b->cmdMode, b->pen, mats, w.numbers, w.flag8, w.flags, w.numbers2, w.n,
                                              w.openings, w.openingFlags, &b->transf, &b->build);
  if (r < 0) return -1;
  // Set only after the host has built the wall, so a refusal leaves the record's coorKind alone.
  if ((b->env.HostFlags & 0x2) != 0) b->build.coorKind |= 0x0200;
  return 0;
}

int16_t CmdCWall(const CWallArgs& w) {
  const double* v = w.numbers;  // numbers 4 to 10
  if (!(v[2] >= v[1]) || !(v[4] <= v[3])) return ReportQZLWarning(1042);
  // On a curved wall neither span may exceed the full circle: a radius of 1 allows 6.28, so 0 to 6
  // passes and 0 to 7 is refused. A radius of 0 or less skips this test.
  if (v[6] > 0 && (!(v[2] - v[1] <= 2 * M_PI * v[6]) || !(v[3] - v[4] <= 2 * M_PI * v[6])))
    return ReportQZLWarning(1125);
  RunBlock* b = Block();
  if (b->env.callbacks.MakeCWall == nullptr) return 0;
  const int16_t m1 = ResolveMatNum(static_cast<int16_t>(w.materials[0]));
  const int16_t m2 = ResolveMatNum(static_cast<int16_t>(w.materials[1]));
  const int16_t m3 = ResolveMatNum(static_cast<int16_t>(w.materials[2]));
  // The script gives three materials and the host takes four; a host flag decides whether the
  // third place repeats the second material or the last.
  const int16_t mats[4] = {m1, m2, (b->env.HostFlags & 0x1) != 0 ? m2 : m3, m3};
  const int16_t r = b->env.callbacks.MakeCWall(b->cmdMode, b->pen, mats, w.numbers, Segs(v[6]), w.integers, w.n,
                                               w.holes, w.holeCodes, w.m, w.lines, &b->transf, &b->build);
  if (r < 0) return -1;
  if ((b->env.HostFlags & 0x2) != 0) b->build.coorKind |= 0x0200;
  return 0;
}

int16_t CmdBinary(const QZLSource* source, int32_t i1, int32_t i2, int32_t i3) {
  RunBlock* b = Block();
  const HostCallbacks& cb = b->env.callbacks;
  // Packs two settings into one number: kind 2 with mode 1 gives 9.
  const int16_t shading = static_cast<int16_t>(b->shadowKind * 4 + b->shadowMode);
  int16_t r = 0;
  if (cb.MakeBinary != nullptr) {
    r = cb.MakeBinary(b->cmdMode, b->pen, CurrentMaterial(), source, static_cast<int16_t>(i1), static_cast<int16_t>(i2),
                      static_cast<int16_t>(i3), shading, &b->transf, &b->build);
  } else if (cb.ReplayBinary != nullptr) {
    // A host without a slot for whole binary bodies gets its own item callbacks handed back, so
    // the body can be put in piece by piece. When both slots are empty the command succeeds
    // without effect.
    r = cb.ReplayBinary(b->cmdMode, b->pen, CurrentMaterial(), source, static_cast<int16_t>(i1),
                        static_cast<int16_t>(i2), static_cast<int16_t>(i3), shading, cb.FlushBody3D, cb.PutVert,
                        cb.PutVect, cb.PutEdge, cb.PutPgon, cb.DefineMaterial, cb.DefineFill, cb.PutPipg, cb.PutCoor,
                        &b->transf, &b->build);
  }
  // Only -6000 has a warning of its own; other negative results share 1041.
  if (r < 0) return ReportQZLWarning(r == -6000 ? 1120 : 1041);
  return 0;
}
