/*
 * Gathers transformed 3D points on a small static stack and turns edges and hotspots into flat
 * lines and points for the part receivers. A level must be pushed before vertices, edges or
 * hotspots are accepted, and an edge can name only points already collected on the same level.
 * Projection happens when an edge is drawn, not when its points are stored, so the view kind set
 * at that moment decides. The output entries further down leave the stack alone and pass their
 * arguments on, a receiver that is not set counting as success.
 */
#include "scripthost/collector_2d.h"

#include <cmath>
#include <cstring>

#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "scripthost/part_receivers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kPointSize = 32;
constexpr int32_t kMaxLevels = 2;

struct CollectedPoint {
  double x, y, z;
  int32_t value;
  // Fills the record up to 32 bytes explicitly, so the copies into the handle hold no undefined
  // bytes.
  int32_t pad;
};
static_assert(sizeof(CollectedPoint) == kPointSize);

struct Level {
  int16_t kind;
  int32_t count;
  tb::Handle points;
};

Level gLevels[kMaxLevels] = {};
int16_t gCurrent = -1;

Level* Current() { return gCurrent >= 0 ? &gLevels[gCurrent] : nullptr; }

void Project(int16_t kind, double x, double y, double z, double* u, double* v) {
  switch (kind) {
    case kViewFront:
      *u = x;
      *v = z;
      break;
    case kViewSide:
      *u = y;
      *v = z;
      break;
    default:
      *u = x;
      *v = y;
      break;
  }
}

int16_t Mapped(int16_t r) { return r != 0 ? kFail : 0; }

}  // namespace

int16_t PushCollector2D(int16_t viewKind) {
  // With both levels open gCurrent is 1, and 1 + 1 >= 2 refuses a third.
  if (gCurrent + 1 >= kMaxLevels) return kFail;
  // The handle is obtained before gCurrent moves, so a failed allocation leaves the stack as it
  // was.
  tb::Handle h = NewHdl(0);
  if (h == nullptr) return kFail;
  ++gCurrent;
  gLevels[gCurrent] = Level{viewKind, 0, h};
  return 0;
}

int16_t PopCollector2D() {
  Level* l = Current();
  if (l == nullptr) return kFail;
  // The handle can be null here, because a failed resize in ResetBody2D leaves the level open
  // without points.
  if (l->points != nullptr) DisposeHdl(l->points);
  *l = Level{};
  --gCurrent;
  return 0;
}

int16_t SetCollectorKind(int16_t viewKind) {
  Level* l = Current();
  if (l == nullptr) return kFail;
  l->kind = viewKind;
  return 0;
}

int16_t ProjectPoint2D(double x, double y, double z, double* u, double* v) {
  const Level* l = Current();
  if (l == nullptr) return kFail;
  Project(l->kind, x, y, z, u, v);
  return 0;
}

int16_t GetCollectorLevel() { return gCurrent; }

int32_t CountCollected2D() {
  const Level* l = Current();
  return l != nullptr ? l->count : 0;
}

int16_t ResetBody2D(BodyBuildState* st) {
  if (st != nullptr) {
    // First 0 and last -1 make an empty range: -1 - 0 + 1 = 0 items. The record is emptied even
    // when no level is open and the answer is a failure.
    st->pgonFirst = st->pedgFirst = st->edgeFirst = st->vertFirst = st->vectFirst = 0;
    st->pgonLast = st->pedgLast = st->edgeLast = st->vertLast = st->vectLast = -1;
    st->status = 0;
    st->bodyType = kBodyType2D;
  }
  Level* l = Current();
  if (l == nullptr || l->points == nullptr) return kFail;
  l->count = 0;
  l->points = ReSizeHdl(l->points, 0);
  return l->points != nullptr ? 0 : kFail;
}

int16_t FlushBody2D(BodyBuildState* st, int32_t) {
  ResetBody2D(st);
  return 0;
}

int16_t SetBuildMsgProcs2D(BuildTextProc2D, BuildMsgSinkProc2D) { return 0; }
int16_t ClearBuildMsgProcs2D() { return 0; }

int16_t Collect2DVertex(int16_t value, const Transf* tr, double x, double y, double z, int32_t* indexOut) {
  Level* l = Current();
  if (l == nullptr || l->points == nullptr) return kFail;
  TransfCoord3D(tr, &x, &y, &z);
  const int32_t size = (l->count + 1) * kPointSize;
  // The limit keeps the byte size within int32_t: at most 67108862 points are held, and for that
  // count the size computed above is 67108863 * 32 = 2147483616, which still fits.
  if (l->count >= INT32_MAX / kPointSize - 1 || SetHdlSize(l->points, size) != size) return kFail;
  const CollectedPoint p{x, y, z, value, 0};
  // The handle is dereferenced only after the resize, since growing may move the block. The third
  // point (count 2) goes to byte offset 64.
  std::memcpy(*l->points + static_cast<size_t>(l->count) * kPointSize, &p, sizeof p);
  if (indexOut != nullptr) *indexOut = l->count;
  ++l->count;
  return 0;
}

int16_t Collect2DEdge(int16_t value1, int16_t value2, int32_t from, int32_t to, int32_t, int32_t, int16_t status,
                      int32_t) {
  const Level* l = Current();
  if (l == nullptr) return kFail;
  // Hidden edges leave before the index check, so they succeed even with indexes outside the
  // collection.
  if ((status & 1) != 0) return 0;
  if (from < 0 || to < 0 || from >= l->count || to >= l->count || l->points == nullptr) return kFail;
  CollectedPoint a{}, b{};
  std::memcpy(&a, *l->points + static_cast<size_t>(from) * kPointSize, sizeof a);
  std::memcpy(&b, *l->points + static_cast<size_t>(to) * kPointSize, sizeof b);
  Coord pa{}, pb{};
  Project(l->kind, a.x, a.y, a.z, &pa.x, &pa.y);
  Project(l->kind, b.x, b.y, b.z, &pb.x, &pb.y);
  const PartReceivers& r = GetPartReceivers();
  if (r.AddLine2D == nullptr) return 0;
  // Only the start point's value travels with the line; the value stored with the end point is not
  // used.
  return Mapped(r.AddLine2D(value1, value2, a.value, pa, pb));
}

int16_t Collect2DHotspot(int16_t value1, int16_t value2, double x, double y, double z, const Transf* tr) {
  const Level* l = Current();
  if (l == nullptr) return kFail;
  TransfCoord3D(tr, &x, &y, &z);
  Coord p{};
  Project(l->kind, x, y, z, &p.x, &p.y);
  const PartReceivers& r = GetPartReceivers();
  if (r.AddHotspot2D == nullptr) return 0;
  // The hotspot is not added to the collection; it needs the open level only for its view kind.
  // The two values change places in this call.
  return Mapped(r.AddHotspot2D(value2, value1, p));
}

int16_t OutputBegin() {
  const PartReceivers& r = GetPartReceivers();
  return r.BeginPartOutput != nullptr ? Mapped(r.BeginPartOutput()) : 0;
}

int16_t OutputEnd() {
  const PartReceivers& r = GetPartReceivers();
  return r.EndPartOutput != nullptr ? Mapped(r.EndPartOutput()) : 0;
}

int16_t OutputPartBegin() {
  const PartReceivers& r = GetPartReceivers();
  return r.BeginOutputPart != nullptr ? Mapped(r.BeginOutputPart()) : 0;
}

int16_t OutputPartEnd(const char* name) {
  char copy[256] = {};
  // At most 255 characters are copied into the zeroed buffer, so the last byte stays 0. A null
  // name is passed on as an empty string.
  if (name != nullptr) std::strncpy(copy, name, sizeof copy - 1);
  const PartReceivers& r = GetPartReceivers();
  return r.SaveOutputPart != nullptr ? Mapped(r.SaveOutputPart(copy)) : 0;
}

int16_t OutputDrawingInfo(const double* spacings, int32_t offsetA, int32_t offsetB) {
  const PartReceivers& r = GetPartReceivers();
  return r.SetOutputDrawingInfo != nullptr ? Mapped(r.SetOutputDrawingInfo(spacings, offsetA, offsetB)) : 0;
}

int16_t OutputExtent(double x1, double y1, double x2, double y2) {
  const PartReceivers& r = GetPartReceivers();
  return r.SetOutputExtent != nullptr ? Mapped(r.SetOutputExtent(Coord{x1, y1}, Coord{x2, y2})) : 0;
}

int16_t OutputGroupBegin(const char* name, int32_t value1, int32_t value2) {
  const PartReceivers& r = GetPartReceivers();
  return r.BeginOutputGroup != nullptr ? Mapped(r.BeginOutputGroup(name, value1, value2)) : 0;
}

int16_t OutputGroupEnd() {
  const PartReceivers& r = GetPartReceivers();
  return r.EndOutputGroup != nullptr ? Mapped(r.EndOutputGroup()) : 0;
}

int16_t OutputPlacePart(int16_t pen1, int16_t pen2, const char* name, int32_t parCount, tb::Handle params,
                        const Transf* tr) {
  double sx = 1.0, sy = 1.0, angle = 0.0, further = 0.0;
  if (DecompTransf3D(tr, &sx, &sy, &further, &angle) != 0) return kFail;
  Coord3D origin{0.0, 0.0, 0.0};
  // The image of the zero point is the translation part of the transformation.
  TransfCoord3D(tr, &origin.x, &origin.y, &origin.z);
  if (sx * sy > 0.0) {
    // Two negative scales are a half turn: -2 and -3 with angle 0 become 2 and 3 with angle pi.
    if (sx < 0.0) {
      angle += kPi;
      sx = -sx;
      sy = -sy;
    }
  } else {
    // A mirroring: the angle of the mirror axis enters twice.
    angle = 2.0 * further + angle;
    // The first scale is made non-negative here too, leaving the mirroring in the sign of sy: -2
    // and 3 become 2 and -3 with a further half turn.
    if (sx < 0.0) {
      angle += kPi;
      sx = -sx;
      sy = -sy;
    }
  }
  const PartReceivers& r = GetPartReceivers();
  if (r.PlaceOutputPart == nullptr) return 0;
  return Mapped(r.PlaceOutputPart(pen1, pen2, name, origin, angle, sx, sy, parCount, params));
}
