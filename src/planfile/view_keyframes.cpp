/*
 * Keeps an ordered list of stored parallel views in one handle and works out which view a movie
 * shows at a given frame. The records and gViewKeyList are shared state; lookups and edits take
 * their count from LiveCount. GetKeyFrameView has LocateKeyFrame place a frame, then copies a
 * keyframe or has InterpolateViews blend two. An edit that may be cancelled starts with
 * SaveViewKeyList and ends with RestoreViewKeyList or DropViewKeyListCopy, while a loaded list
 * enters through TakeViewKeyList.
 */
#include "planfile/view_keyframes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "geom/angles_arcs.h"
#include "geom/planes_matrices.h"
#include "geom/view_projections.h"

tb::Handle gViewKeyframes = nullptr;
ViewKeyList gViewKeyList{};

namespace {

constexpr int32_t kRecSize = static_cast<int32_t>(sizeof(ViewKeyframe));
constexpr int32_t kGrowBy = 10;
constexpr int32_t kMaxKeyframes = 1 << 16;
constexpr double kEps = 0.0001;
constexpr double kKeyRadToDeg = 57.29577951308232;
constexpr double kKeyDegToRad = 1.0 / kKeyRadToDeg;

bool (*gNamePrompt)(char* name) = nullptr;

// The records the handle has room for.
int32_t RoomOf(tb::Handle h) { return h == nullptr ? 0 : tb::GetHandleSize(h) / kRecSize; }

// The count the list can be read with: never more than the handle holds.
int32_t LiveCount() {
  const int32_t n = gViewKeyList.count;
  if (n <= 0) return 0;
  return std::min(n, RoomOf(gViewKeyframes));
}

ViewKeyframe Record(int32_t i) {
  ViewKeyframe r{};
  std::memcpy(&r, *gViewKeyframes + static_cast<size_t>(i) * kRecSize, sizeof r);
  return r;
}

// The axis matrix of a view: rows r0 = (L cos a), r1 = (-L sin a), r2 = -(r0 x r1) divided by the
// determinant when that is not tiny. Returns the determinant.
double AxisMatrix(const double* axes, double* m) {
  for (int k = 0; k < 3; ++k) {
    const double len = axes[2 * k], ang = axes[2 * k + 1] * kKeyDegToRad;
    m[k] = len * std::cos(ang);
    m[3 + k] = -len * std::sin(ang);
  }
  m[6] = -(m[1] * m[5] - m[2] * m[4]);
  m[7] = -(m[2] * m[3] - m[0] * m[5]);
  m[8] = -(m[0] * m[4] - m[1] * m[3]);
  const double d = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                   m[2] * (m[3] * m[7] - m[4] * m[6]);
  // As r2 is -(r0 x r1), the determinant is minus the squared length of that cross product. Unit
  // axes at 0 and 90 degrees with a z axis of length 0 give r0 = (1, 0, 0), r1 = (0, -1, 0), r2 =
  // (0, 0, 1) and -1, so r2 becomes (0, 0, -1). A value near zero means that the axis images lie
  // along one line.
  if (std::fabs(d) > kEps) {
    for (int k = 6; k < 9; ++k) m[k] /= d;
  }
  return d;
}

// Undoes the first two rows of AxisMatrix, where column k holds L cos a and -L sin a; the third
// row is not needed. Lengths come out non-negative.
void AxesFromMatrix(const double* m, double* axes) {
  for (int k = 0; k < 3; ++k) {
    axes[2 * k] = std::hypot(m[k], m[3 + k]);
    axes[2 * k + 1] = SafeArcTan2(-m[3 + k], m[k]) * kKeyRadToDeg;
  }
}

}  // namespace

void ResetViewKeyframes() {
  if (gViewKeyframes != nullptr) tb::DisposeHandle(gViewKeyframes);
  gViewKeyList = ViewKeyList{};
  gViewKeyframes = tb::NewHandleClear(kGrowBy * kRecSize);
  if (gViewKeyframes != nullptr) gViewKeyList.capacity = kGrowBy - 1;
}

void SetKeyframeNamePrompt(bool (*prompt)(char* name)) { gNamePrompt = prompt; }

int32_t InsertViewKeyframe(const ViewKeyframe* record, int32_t index, bool askName) {
  const int32_t count = LiveCount();
  if (record == nullptr || index < 0 || index > count || count >= kMaxKeyframes) return -1;
  // Capacity and real room are both tested, so a wrong capacity cannot let the move below run past
  // the block. In a fresh list the tenth insertion finds count 9 at capacity 9, grows the handle
  // to 19 records and sets capacity 19.
  if (count >= gViewKeyList.capacity || count >= RoomOf(gViewKeyframes)) {
    // A failed growth keeps the list and its state as they were.
    const int32_t size = (count + kGrowBy) * kRecSize;
    if (gViewKeyframes == nullptr) {
      tb::Handle fresh = tb::NewHandleClear(size);
      if (fresh == nullptr) return -1;
      gViewKeyframes = fresh;
    } else {
      tb::SetHandleSize(gViewKeyframes, size);
      if (tb::MemError() != tb::noErr || tb::GetHandleSize(gViewKeyframes) != size) return -1;
    }
    gViewKeyList.capacity = count + kGrowBy;
  }
  ViewKeyframe rec = *record;
  if (askName) {
    char name[32] = {};
    if (gNamePrompt == nullptr || !gNamePrompt(name)) return -1;
    name[31] = '\0';
    std::memset(rec.name, 0, sizeof rec.name);
    std::memcpy(rec.name, name, std::strlen(name));
  }
  rec.name[31] = '\0';
  // The address is taken only after the growth and the prompt, since the block may have moved
  // meanwhile.
  char* base = *gViewKeyframes;
  std::memmove(base + static_cast<size_t>(index + 1) * kRecSize, base + static_cast<size_t>(index) * kRecSize,
               static_cast<size_t>(count - index) * kRecSize);
  std::memcpy(base + static_cast<size_t>(index) * kRecSize, &rec, sizeof rec);
  gViewKeyList.count = count + 1;
  return index;
}

void RemoveViewKeyframe(int32_t index) {
  const int32_t count = LiveCount();
  if (index < 0 || index >= count) return;
  char* base = *gViewKeyframes;
  std::memmove(base + static_cast<size_t>(index) * kRecSize, base + static_cast<size_t>(index + 1) * kRecSize,
               static_cast<size_t>(count - index - 1) * kRecSize);
  gViewKeyList.count = count - 1;
}

bool GetViewKeyframe(int32_t index, ViewKeyframe* out) {
  if (out == nullptr || index < 0 || index >= LiveCount()) return false;
  *out = Record(index);
  return true;
}

bool PutViewKeyframe(int32_t index, const ViewKeyframe* record) {
  if (record == nullptr || index < 0 || index >= LiveCount()) return false;
  std::memcpy(*gViewKeyframes + static_cast<size_t>(index) * kRecSize, record, sizeof *record);
  return true;
}

int32_t KeyFramesBetween() { return std::max<int32_t>(gViewKeyList.framesBetween, 1); }

int32_t CountKeyFrames(bool viewsOnly) {
  const int64_t count = LiveCount();
  const int64_t per = viewsOnly ? 1 : KeyFramesBetween();
  int64_t n = count;
  // Each keyframe opens a segment of per frames, but the last one adds a single frame when the
  // path stops there. Three keyframes with 10 frames between give 2 * 10 + 1 = 21 when it stops
  // and 30 when it returns, before extra frames.
  if (count >= 2) n = gViewKeyList.pathOption == 1 ? (count - 1) * per + 1 : count * per;
  if (!viewsOnly) {
    for (int32_t i = 0; i < count; ++i) n += std::max<int32_t>(Record(i).extraFrames, 0);
  }
  return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

void LocateKeyFrame(int32_t f, int32_t* key, int32_t* segmentStart, int32_t* remaining, bool* atKey, bool* between) {
  *remaining = 1;
  *atKey = *between = false;
  *key = 0;
  *segmentStart = 0;
  const int32_t count = LiveCount();
  const int64_t per = KeyFramesBetween();
  // c is the last frame placed so far. With 10 frames between and 2 extra frames on the first
  // keyframe, frames 0 to 2 belong to it with 3, 2 and 1 remaining, segmentStart is 2, frames 3 to
  // 11 lie between, and the second keyframe falls on 12.
  int64_t c = -1;
  for (int32_t i = 0; i < count; ++i) {
    *key = i;
    const int64_t extra = std::max<int32_t>(Record(i).extraFrames, 0);
    c += 1;
    if (c == f) {
      *atKey = true;
      *remaining = static_cast<int32_t>(std::min<int64_t>(extra + 1, std::numeric_limits<int32_t>::max()));
      return;
    }
    c += extra;
    if (c >= f) {
      *atKey = true;
      *remaining = static_cast<int32_t>(c - f + 1);
      return;
    }
    // The segment after the last keyframe exists only when the path returns.
    if (i == count - 1 && gViewKeyList.pathOption == 1) return;
    *segmentStart = static_cast<int32_t>(c);
    c += per - 1;
    if (c >= f) {
      *between = true;
      return;
    }
  }
}

// A frame past the end of the path shows the last keyframe; a keyframe number outside 1 .. count
// is clamped to the nearest.
bool GetKeyFrameView(int32_t number, bool byKey, ViewKeyframe* view, int32_t* remaining) {
  if (remaining != nullptr) *remaining = 1;
  const int32_t count = LiveCount();
  if (count == 0 || view == nullptr) return false;
  if (byKey) {
    *view = Record(std::clamp(number - 1, 0, count - 1));
    return true;
  }
  int32_t key = 0, start = 0, left = 1;
  bool atKey = false, between = false;
  LocateKeyFrame(number - 1, &key, &start, &left, &atKey, &between);
  if (remaining != nullptr) *remaining = left;
  if (atKey) *view = Record(key);
  else if (between) InterpolateViews(number - 1, key, start, view);
  else *view = Record(count - 1);
  return true;
}

// Two views of one standard kind turn by the view angle, and so do two free axonometries that
// differ only by that angle. Other pairs have axis lengths and angles blended one by one and
// become free axonometry. Name, mark and extra frames stay those of the earlier keyframe, unless
// the blend is unusable and the later keyframe is returned whole.
void InterpolateViews(int32_t f, int32_t key, int32_t s, ViewKeyframe* view) {
  const int32_t count = LiveCount();
  if (count == 0 || view == nullptr) return;
  key = std::clamp(key, 0, count - 1);
  ViewKeyframe a = Record(key);
  ViewKeyframe b = a;
  if (key + 1 < count) b = Record(key + 1);
  else if (gViewKeyList.pathOption == 0) b = Record(0);
  const double t = static_cast<double>(f - s) / KeyFramesBetween();
  a.sunAzimuth += t * Wrap180(b.sunAzimuth - a.sunAzimuth);
  a.sunAltitude += t * Wrap180(b.sunAltitude - a.sunAltitude);
  const bool anglesDiffer = std::fabs(a.viewAngle - b.viewAngle) > kEps;
  if (a.projKind == b.projKind && a.projKind != kFreeAxonoKind) {
    if (anglesDiffer) {
      a.viewAngle += t * Wrap180(b.viewAngle - a.viewAngle);
      double axes[6];
      // The axes are derived from the blended angle, because blending them singly would leave the
      // standard projection on the way.
      if (StdAxonoAxes(a.projKind, axes, a.viewAngle)) std::memcpy(a.axes, axes, sizeof axes);
    }
    *view = a;
    return;
  }
  if (a.projKind == kFreeAxonoKind && b.projKind == kFreeAxonoKind && anglesDiffer) {
    double ma[9], mb[9];
    const double da = AxisMatrix(a.axes, ma), db = AxisMatrix(b.axes, mb);
    if (std::fabs(da) > kEps && std::fabs(db) > kEps) {
      // Each matrix is turned back by its own view angle; if the results agree, the two views
      // differ only in that angle.
      TurnAxisMatrix(ma, -a.viewAngle * kKeyDegToRad);
      TurnAxisMatrix(mb, -b.viewAngle * kKeyDegToRad);
      bool same = true;
      for (int k = 0; k < 9 && same; ++k) same = std::fabs(ma[k] - mb[k]) <= 0.0002;
      if (same) {
        const double v = a.viewAngle + t * Wrap180(b.viewAngle - a.viewAngle);
        a.viewAngle = v;
        TurnAxisMatrix(ma, v * kKeyDegToRad);
        AxesFromMatrix(ma, a.axes);
        *view = a;
        return;
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    a.axes[2 * k + 1] += t * Wrap180(b.axes[2 * k + 1] - a.axes[2 * k + 1]);
    a.axes[2 * k] += t * (b.axes[2 * k] - a.axes[2 * k]);
  }
  a.projKind = kFreeAxonoKind;
  double m[9], inv[9];
  const double d = AxisMatrix(a.axes, m);
  double work[9];
  std::memcpy(work, m, sizeof m);
  // Blended axes can collapse onto one line, or grow so long that the third row, whose length is 1
  // / |r0 x r1|, nearly vanishes; b then replaces the blend. Inverting a copy keeps m intact for
  // the last test.
  const bool usable = std::fabs(d) > kEps && InvertMatrix(3, work, inv) == 0 &&
                      std::fabs(m[6]) + std::fabs(m[7]) + std::fabs(m[8]) >= 0.0003;
  *view = usable ? a : b;
}

// The third component of each row is unchanged. A row (1, 0, r) turned by 90 degrees becomes (0,
// -1, r).
void TurnAxisMatrix(double* m, double angle) {
  if (std::fabs(angle) < kEps) return;
  const double c = std::cos(angle), s = std::sin(angle);
  for (int row = 0; row < 3; ++row) {
    double* r = m + 3 * row;
    const double p = r[0], q = r[1];
    r[0] = p * c + q * s;
    r[1] = q * c - p * s;
  }
}

// Turns a difference of angles into the short way round: from 350 to 10 degrees, -340 becomes 20,
// so halfway the blend stands at 360. Only one full turn is corrected, so the input must lie
// within 540 either way, and blended angles may leave 0 .. 360.
double Wrap180(double x) {
  if (x > 180.0) return x - 360.0;
  if (x < -180.0) return x + 360.0;
  return x;
}

bool StdAxonoAxes(int16_t kind, double* axes, double viewAngle) {
  ViewAxis a[3];
  if (!GetStdViewAngles(kind, viewAngle, a)) return false;
  for (int k = 0; k < 3; ++k) {
    axes[2 * k] = a[k].length;
    axes[2 * k + 1] = a[k].angle;
  }
  return true;
}

int16_t MatchAxonoKind(const double* axes, double viewAngle) {
  ViewAxis a[3];
  for (int k = 0; k < 3; ++k) a[k] = ViewAxis{axes[2 * k], axes[2 * k + 1]};
  return FindStdView(viewAngle, a);
}

// After a false return the copy has no records and must not go to RestoreViewKeyList, which would
// replace the live list with nothing.
bool SaveViewKeyList(ViewKeyListCopy* copy) {
  copy->state = gViewKeyList;
  copy->records = nullptr;
  if (gViewKeyframes == nullptr) return true;
  tb::Handle dup = gViewKeyframes;
  if (tb::HandToHand(&dup) != tb::noErr || dup == nullptr) return false;
  copy->records = dup;
  return true;
}

// Clearing copy->records afterwards makes a later DropViewKeyListCopy on the same copy free
// nothing.
void RestoreViewKeyList(ViewKeyListCopy* copy) {
  if (gViewKeyframes != nullptr && gViewKeyframes != copy->records) tb::DisposeHandle(gViewKeyframes);
  gViewKeyframes = copy->records;
  gViewKeyList = copy->state;
  copy->records = nullptr;
}

void DropViewKeyListCopy(ViewKeyListCopy* copy) {
  if (copy->records != nullptr) tb::DisposeHandle(copy->records);
  copy->records = nullptr;
}

void TakeViewKeyList(const ViewKeyList& state, tb::Handle records) {
  ViewKeyList s = state;
  const int32_t room = RoomOf(records);
  // RoomOf drops a partial record at the end: 2,500 bytes hold 20 records, so a stated count of 50
  // becomes 20. Null records give count and capacity 0.
  s.count = std::clamp(s.count, 0, room);
  s.capacity = std::clamp(s.capacity, s.count, room);
  s.framesBetween = std::max<int32_t>(s.framesBetween, 1);
  s.pathOption = s.pathOption == 1 ? 1 : 0;
  for (int32_t i = 0; i < s.count; ++i) {
    auto* r = reinterpret_cast<ViewKeyframe*>(*records + static_cast<size_t>(i) * kRecSize);
    int32_t extra = 0;
    std::memcpy(&extra, &r->extraFrames, sizeof extra);
    extra = std::clamp(extra, 0, kMaxKeyExtraFrames);
    std::memcpy(&r->extraFrames, &extra, sizeof extra);
    r->name[31] = '\0';
  }
  if (gViewKeyframes != nullptr && gViewKeyframes != records) tb::DisposeHandle(gViewKeyframes);
  gViewKeyframes = records;
  gViewKeyList = s;
}
