/*
 * Places new cameras in the current camera set and computes the geometry that depends on a
 * camera's place there. InputCamera, registered through InstallCameraTool, turns a click into a
 * record filled from the 3D view settings, hooks it into the set's chain, renews the neighbours
 * and has their path tangents recomputed. A chain runs from the set's firstCam through nextCam,
 * and the first camera's prevCam holds the negated number of cameras, so a positive prevCam alone
 * means a predecessor. The remaining functions search the chain, derive path tangents and convert
 * between orbit position numbers and points; camera_edit.cpp uses several of them.
 */
#include "tools/camera_tool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/cam_set_state.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "plandraw/camera_draw.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "shell/point_input.h"
#include "tools/camera_edit.h"
#include "tools/tool_dispatch.h"
#include "walls/wall_outline.h"
#include "tools/tool_edit_hooks.h"
#include "windows/loop_windows.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "database/table_reads.h"

namespace ef = elemfields;

namespace {

constexpr int16_t kCameraTool = 26;
constexpr int16_t kLinkUndoCmd = 1015;
constexpr int16_t kLinkChange = 408;
constexpr double kPosEps = 0.0001;
// The field codes the chain and the set are changed by.
constexpr int16_t kCamPrevField = 1220;
constexpr int16_t kCamNextField = 1221;
constexpr int16_t kSetCurCamField = 1222;
constexpr int16_t kSetFirstCamField = 1225;
constexpr int16_t kSetFrameIncr = 4227;

// Checks the index range itself but not the record's state, unlike its namesake in
// camera_edit.cpp; FindCamAtPos therefore tests the state on its own.
Camera* Cam(int32_t ind) {
  if (ind < 1 || ind > CountOf(kCameraType)) return nullptr;
  return reinterpret_cast<Camera*>(GetCameraRec(ind));
}
CamSet* Set(int32_t ind) {
  if (ind < 1 || ind > CountOf(kCamSetType)) return nullptr;
  return reinterpret_cast<CamSet*>(GetCamSetRec(ind));
}

Coord Plan(const Coord3D& p) { return Coord{p.x, p.y}; }

double Tension() { return CamPathTension() == 0 ? 100.0 : static_cast<double>(CamPathTension()); }

void WriteTangent(Camera* rec, double angle, double lenPrev, double lenNext) {
  ef::Write<double>(rec, ef::kCameraLineAngle, angle);
  ef::Write<double>(rec, ef::kCameraLineLength1, lenPrev);
  ef::Write<double>(rec, ef::kCameraLineLength2, lenNext);
}

// Brings an angle into [0, 2 pi).
double Normalize(double a) {
  // fmod keeps the sign, so -pi/2 becomes 3 pi/2 by the first correction. A tiny negative angle
  // plus 2 pi can round to exactly 2 pi, which the second correction brings to 0.
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  if (a >= kTwoPi) a = 0;
  return a;
}

// The mirror image of x across the perpendicular bisector of p and q.
Coord MirrorAcrossBisector(Coord x, Coord p, Coord q) {
  // With p (0, 0), q (4, 0) and x (5, 2) the middle is (2, 0) and d is 3, so x moves back by 6 to
  // (-1, 2). Coinciding p and q have no bisector, and x is returned as it is.
  const double len = DistCoord(&p, &q);
  if (len < kPosEps) return x;
  const Coord u{(q.x - p.x) / len, (q.y - p.y) / len};
  const Coord m{(p.x + q.x) / 2, (p.y + q.y) / 2};
  const double d = (x.x - m.x) * u.x + (x.y - m.y) * u.y;
  return Coord{x.x - 2 * d * u.x, x.y - 2 * d * u.y};
}

// The set's number of cameras from its first camera's previous field (0 when empty or unsound).
int32_t ChainLength(const CamSet* set) {
  const Camera* first = set != nullptr ? Cam(set->firstCam) : nullptr;
  if (first == nullptr || first->prevCam >= 0) return 0;
  return -first->prevCam;
}

int32_t CurSetIndex() {
  const int32_t s = GetCurCamSet();
  return s >= 1 && s <= CountOf(kCamSetType) ? s : 0;
}

int32_t PathPos(const CamSet* set) { return ef::Read<int32_t>(set, kCamSetPathPos); }

// The link block of a set as entries (empty when it has none or it is unsound: a count beyond what the
// block holds is cut to what it holds).
std::vector<CamLinkEntry> ReadLinkBlock(const CamSet& set) { return ReadCamLinks(set); }

bool SamePixel(Coord a, Coord b) {
  const tb::Point p = CoordToPt(a), q = CoordToPt(b);
  return p.h == q.h && p.v == q.v;
}

// Asks for a further point from start with a prompt; false when cancelled or on start's pixel.
bool AskPoint(Coord start, int16_t list, int16_t item, Coord* out) {
  PushPrompt(list, item, 0);
  SnapInfo startSnap{}, snap{};
  PickedElem pick{};
  const uint8_t done = InputPointFrom(start, out, startSnap, &snap, &pick);
  PopPrompt();
  return done != 0 && !SamePixel(start, *out);
}

// Network set, a click on camera c: a link to a second camera (or to a new one at the second point).
// Returns 1 when the tool ends here, 0 to make a new camera at *newAt (with *linkEntry the entry that
// waits for its unique id), -1 to treat the click as one beside the cameras.
int16_t LinkFromCamera(int32_t setInd, int32_t cA, int32_t unA, Coord* newAt, int32_t* linkEntry,
                       int32_t* newUnId) {
  CamSet set = *Set(setInd);
  std::vector<CamLinkEntry> links = ReadLinkBlock(set);
  int32_t mine = 0, freeAt = -1;
  for (size_t i = 0; i < links.size(); ++i) {
    const CamLinkEntry& l = links[i];
    if (l.camA == 0 || l.camB == 0) {
      if (freeAt < 0) freeAt = static_cast<int32_t>(i);
      continue;
    }
    if (l.camA == unA || l.camB == unA) ++mine;
  }
  if (mine >= kMaxCamLinks) return -1;
  const Camera* a = Cam(cA);
  const Coord from = Plan(a->pos);
  Coord second{};
  if (!AskPoint(from, 545, 29, &second)) return 1;
  int32_t cE = 0;
  const int32_t unE = FindCamAtPos(set.firstCam, second, &cE);
  if (unE == unA) return 1;
  for (const CamLinkEntry& l : links) {
    if (l.camA == 0 || l.camB == 0) continue;
    if (unE != 0 && ((l.camA == unA && l.camB == unE) || (l.camA == unE && l.camB == unA))) return 1;
  }
  if (unE != 0) second = Plan(Cam(cE)->pos);
  CamLinkEntry e{};
  e.kind = 1;
  e.pen = CurView3D().pen;
  e.camA = unA;
  // For a camera that does not exist yet the id is drawn now and stored in the link; InputCamera
  // then gives the new record this id instead of its own, which is what joins the two.
  e.camB = unE != 0 ? unE : GetNewUnId();
  e.mid = Coord{(from.x + second.x) / 2, (from.y + second.y) / 2};
  if (freeAt < 0) {
    freeAt = static_cast<int32_t>(links.size());
    links.push_back(e);
  } else {
    links[static_cast<size_t>(freeAt)] = e;
  }
  // The link has an undo step of its own, closed before InputCamera opens the one for a new camera
  // at the far end.
  BegUndoStep(kLinkUndoCmd);
  if (set.link > 0) LogElemChange(kLinkChange, -set.link);
  const int32_t block = StoreCamLinks(links);
  if (block > 0) LogElemChange(kLinkChange, block);
  set.link = block;
  PutCamSetRec(setInd, &set);
  EndUndoStep(kLinkUndoCmd);
  if (unE != 0) {
    DrwCamSet(setInd);
    return 1;
  }
  *newAt = second;
  *linkEntry = freeAt;
  *newUnId = e.camB;
  return 0;
}

// Fills a new camera from the view values.
void FillNewCamera(Camera* rec, const View3DSettings& v, int16_t kind, int32_t setInd, Coord pos, Coord target) {
  std::memset(rec, 0, sizeof *rec);
  // A state above 0 marks a live record, so the pen is brought into 1 to 127: pen 0 gives 1, pen
  // 200 gives 127.
  rec->head.state = static_cast<int8_t>(v.pen == 0 ? 1 : std::min<int>(v.pen, 127));
  rec->head.layer = 1;
  rec->head.unId = GetNewUnId();
  std::memcpy(rec->name, v.camName, sizeof rec->name);
  rec->name[sizeof rec->name - 1] = 0;
  rec->pos = Coord3D{pos.x, pos.y, v.camHeight};
  rec->target = Coord3D{target.x, target.y, kind == kCamSetNetwork ? v.camHeight : v.targetHeight};
  ef::Write<double>(rec, ef::kCameraSymbolAngle, v.viewD32);
  ef::Write<double>(rec, ef::kCameraViewAngle, v.viewD40);
  ef::Write<double>(rec, ef::kCameraSunAltitude, v.viewD16);
  ef::Write<double>(rec, ef::kCameraRollAngle, kind == kCamSetPath ? v.viewD24 : 0.0);
  WriteTangent(rec, 0.0, 1.0, 1.0);
  ef::Write<int16_t>(rec, ef::kCameraHoldFrames, v.holdFrames);
  rec->kind = kind;
  rec->camSet = static_cast<int16_t>(setInd);
  if (kind == kCamSetOrbit) {
    ef::Write<int16_t>(rec, ef::kCameraFlags, v.orbitFlags);
    ef::Write<int16_t>(rec, ef::kCameraElevSteps, v.rowsPerHalfTurn);
    ef::Write<int16_t>(rec, ef::kCameraTurnSteps, v.posPerTurn);
    ef::Write<double>(rec, ef::kCameraLowElev, v.lowElev);
    ef::Write<double>(rec, ef::kCameraHighElev, v.highElev);
    ef::Write<double>(rec, ef::kCameraOrbitRadius, v.orbitRadius);
  }
}

// The camera name's last number counted up (a name without one gets " 2"), within its 32 bytes.
void IncCameraName(char* name) {
  // "Cam 9" becomes "Cam 10" and "Lobby" becomes "Lobby 2". Leading zeros are lost: "Cam 007"
  // becomes "Cam 8".
  size_t len = strnlen(name, 31);
  size_t digits = len;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  long n = 1;
  if (digits < len) n = std::strtol(name + digits, nullptr, 10);
  // A number at the top of the range stays (n + 1 would overflow).
  char num[24];
  std::snprintf(num, sizeof num, "%ld", n < LONG_MAX ? n + 1 : n);
  // The space is added when the number still fits behind it. A 30-byte name without a number gets
  // its 2 directly attached, and a 31-byte one stays unchanged, as one byte is kept for the
  // terminator.
  if (digits == len && len + 1 + std::strlen(num) <= 31) name[digits++] = ' ';
  if (digits + std::strlen(num) > 31) return;
  std::memcpy(name + digits, num, std::strlen(num) + 1);
}

}  // namespace

uint8_t& CamPathTension() { return CamAnim().camLinePercent; }

void CalcOrbitFirstPos(View3DSettings* v, Coord* pos) {
  if (v->projKind != 11) return;
  double e = 0.0;
  // The first position lies at elevation 0 unless the range excludes it; then the low limit is
  // taken. Radius 10 with a range of 30 to 60 degrees gives the point (8.66, 0) relative to the
  // target and a camera height of 5.
  if (v->lowElev > 0 || v->highElev < 0) e = v->lowElev;
  const double er = e * kDegToRad;
  const double r = v->orbitRadius;
  *pos = Coord{r * std::cos(er), 0.0};
  v->camHeight = e == 0.0 ? 0.0 : r * std::sin(er);
}

// Sets the tangent at b at right angles to the bisector of the angle a, b, c. The bisector meets
// the line from a to c at q, which divides it as d1 to d2. For a (0, 0), b (2, 2), c (4, 0), q is
// (2, 0) and the tangent is (1, 0). When b lies on that line q falls on b, and the direction from
// a to c is used.
void CalcCamPathDir(Camera* rec, Coord a, Coord b, Coord c) {
  const double d1 = DistCoord(&a, &b), d2 = DistCoord(&b, &c);
  const double d = d1 + d2, d0 = DistCoord(&a, &c);
  double angle = 0.0;
  if (d >= kPosEps) {
    Coord q = c;
    if (d0 >= kPosEps) LerpCoord(&a, &c, d1 / d, &q);
    Coord t{};
    const double qb = DistCoord(&q, &b);
    if (qb >= kPosEps) {
      t = Coord{-(q.y - b.y) / qb, (q.x - b.x) / qb};
    } else {
      t = d0 >= kPosEps ? Coord{(c.x - a.x) / d0, (c.y - a.y) / d0} : Coord{1, 0};
    }
    if ((c.x - a.x) * t.x + (c.y - a.y) * t.y <= 0) t = Coord{-t.x, -t.y};
    angle = Normalize(std::atan2(t.y, t.x));
  }
  // The lengths are the tension's percentage of the distances to the two neighbours: at tension 50
  // a neighbour 4 away gives 2.
  WriteTangent(rec, angle, Tension() * d1 * 0.01, Tension() * d2 * 0.01);
  UpdElemCheckSum(rec, false);
}

// Walks the current set, not one passed in, so UpdCamPathDir finds the right closing neighbour for
// cameras of the current set.
int32_t GetLastCamOfSet() {
  const CamSet* set = Set(CurSetIndex());
  if (set == nullptr) return 0;
  const int32_t count = CountOf(kCameraType);
  int32_t cam = set->firstCam, last = 0;
  for (int32_t steps = 0; steps < count; ++steps) {
    const Camera* c = Cam(cam);
    if (c == nullptr) break;
    last = cam;
    cam = c->nextCam;
  }
  return last;
}

// Needs the chain and the count in the first camera's previous word to be up to date, because that
// count selects the case: one camera gets a neutral tangent, two share the line between them, more
// use their neighbours through CalcCamPathDir.
void UpdCamPathDir(int32_t camInd) {
  Camera* cam = Cam(camInd);
  if (cam == nullptr) return;
  const CamSet* set = Set(cam->camSet);
  const Camera* first = set != nullptr ? Cam(set->firstCam) : nullptr;
  if (first == nullptr) return;
  const int32_t n = first->prevCam < 0 ? -first->prevCam : 0;
  const bool closed = CamAnim().pathClosed != 0;
  if (n <= 1) {
    Camera rec = *Cam(set->firstCam);
    WriteTangent(&rec, 0.0, 1.0, 1.0);
    PutCameraRec(set->firstCam, &rec);
    return;
  }
  if (n == 2) {
    const int32_t firstInd = set->firstCam;
    const Camera* second = Cam(first->nextCam);
    if (second == nullptr) return;
    const Coord p1 = Plan(first->pos), p2 = Plan(second->pos);
    const double len = DistCoord(&p1, &p2) * 0.667;
    // Both cameras get the direction from first to second. In a closed path the first is turned by
    // 90 degrees and the second by -90, so that the way out and the way back part into a loop.
    // Cameras 3 apart get handles of 3 * 0.667 = 2.001, whatever the tension.
    double angle = CalcAng(&p1, &p2);
    if (closed) angle += camInd == firstInd ? kPi / 2 : -kPi / 2;
    Camera rec = *cam;
    WriteTangent(&rec, Normalize(angle), len, len);
    PutCameraRec(camInd, &rec);
    return;
  }
  const Coord p = Plan(cam->pos);
  const Camera* prev = cam->prevCam > 0 ? Cam(cam->prevCam) : nullptr;
  const Camera* next = Cam(cam->nextCam);
  Coord a = p, c = p;
  if (next != nullptr) c = Plan(next->pos);
  if (prev != nullptr) a = Plan(prev->pos);
  if (prev == nullptr) {
    const Camera* last = Cam(GetLastCamOfSet());
    if (closed && last != nullptr) {
      a = Plan(last->pos);
    } else if (next != nullptr && DistCoord(&p, &c) >= kPosEps) {
      const Camera* afterNext = Cam(next->nextCam);
      a = afterNext != nullptr ? MirrorAcrossBisector(Plan(afterNext->pos), p, c) : p;
    }
  }
  if (next == nullptr) {
    if (closed) {
      c = Plan(first->pos);
    } else if (prev != nullptr && DistCoord(&a, &p) >= kPosEps) {
      const Camera* beforePrev = prev->prevCam > 0 ? Cam(prev->prevCam) : nullptr;
      c = beforePrev != nullptr ? MirrorAcrossBisector(Plan(beforePrev->pos), a, p) : p;
    }
  }
  Camera rec = *cam;
  CalcCamPathDir(&rec, a, p, c);
  PutCameraRec(camInd, &rec);
}

void UpdCamSetPath(int32_t first) {
  if (first == 0) {
    Beep(1);
    WriteDebugMsg("firstCam==0!");
    return;
  }
  const int32_t count = CountOf(kCameraType);
  int32_t cam = first;
  for (int32_t steps = 0; steps < count; ++steps) {
    const Camera* c = Cam(cam);
    if (c == nullptr) break;
    const int32_t next = c->nextCam;
    UpdCamPathDir(cam);
    cam = next;
  }
}

// Returns a table index, or -1 when the id is not in the chain, whereas FindCamAtPos returns the
// unique id and 0 for none. The step limit ends the walk even if the next fields form a ring.
int32_t FindCamByUnId(int32_t first, int32_t unId) {
  const int32_t count = CountOf(kCameraType);
  int32_t cam = first;
  for (int32_t steps = 0; steps < count; ++steps) {
    const Camera* c = Cam(cam);
    if (c == nullptr) break;
    if (c->head.unId == unId) return cam;
    cam = c->nextCam;
  }
  return -1;
}

int32_t FindCamAtPos(int32_t first, Coord pt, int32_t* index) {
  const int32_t count = CountOf(kCameraType);
  int32_t cam = first;
  for (int32_t steps = 0; steps < count; ++steps) {
    const Camera* c = Cam(cam);
    if (c == nullptr) break;
    // The first match in chain order wins, and index is left untouched when nothing matches, so
    // callers set it beforehand.
    if (c->head.state > 0 && std::fabs(c->pos.x - pt.x) < kPosEps && std::fabs(c->pos.y - pt.y) < kPosEps) {
      if (index != nullptr) *index = cam;
      return c->head.unId;
    }
    cam = c->nextCam;
  }
  return 0;
}

// Position numbers start at 3 and run through a row of turn steps before the next row begins. With
// 12 turn steps, 17 gives k = 14, row 1 and column 2, which is an azimuth of 60 degrees.
// SnapOrbitCamPos produces these numbers, so the two must divide the orbit alike.
void CalcOrbitCamPos(const Camera& cam, int32_t n, Coord* pos) {
  const CameraLook look = GetCameraLook(cam);
  const int32_t c = std::max<int32_t>(1, look.turnSteps);
  const int32_t k = std::max<int32_t>(0, n - 3);
  const int32_t row = k / c, col = k % c;
  const double low = look.lowElev * kDegToRad;
  const double f = (look.highElev - look.lowElev) * kDegToRad;
  // elevSteps counts the rows of a half turn, so 18 steps over a range of 35 degrees give 3.5, cut
  // to 3. At least one row keeps the division below valid.
  const int32_t rows = std::max<int32_t>(1, static_cast<int32_t>(std::max<int16_t>(look.elevSteps, 1) * f / kPi));
  const double el = low + f / rows * row;
  const double az = kTwoPi / c * col;
  const double r = look.radius * std::cos(el);
  *pos = Coord{cam.target.x + r * std::cos(az), cam.target.y + r * std::sin(az)};
}

int32_t SnapOrbitCamPos(Camera* cam, double x, double y) {
  if (cam->kind != kCamSetOrbit) return 0;
  const CameraLook look = GetCameraLook(*cam);
  const double r = look.radius;
  const double low = look.lowElev * kDegToRad, high = look.highElev * kDegToRad;
  double az = std::atan2(y - cam->target.y, x - cam->target.x);
  const double g = std::hypot(x - cam->target.x, y - cam->target.y);
  // Reads the plan distance as the foot of a point on the upper half of the sphere: distance 5 at
  // radius 10 gives 60 degrees. A point beyond the radius counts as elevation 0.
  double el = (r > 0 && g <= r) ? std::acos(g / r) : 0.0;
  el = std::max(el, low);
  const int32_t t = std::max<int32_t>(1, static_cast<int32_t>(std::max<int16_t>(look.elevSteps, 1) * (high - low) / kPi));
  const double s = (high - low) / t;
  int32_t k = 0;
  if (std::fabs(s) > 0) k = static_cast<int32_t>((std::min(high, el) - low) / s + 0.5);
  el = low + s * k;
  const int32_t c = std::max<int16_t>(1, look.turnSteps);
  const double step = kTwoPi / c;
  const int32_t m = static_cast<int32_t>(std::round(az / step));  // halves away from zero
  az = step * m;
  cam->pos = Coord3D{r * std::cos(el) * std::cos(az), r * std::cos(el) * std::sin(az), r * std::sin(el)};
  // The azimuth can be negative, so m is wrapped into the row: with 12 turn steps m = -1 is column
  // 11. Row 1, column 2 returns 3 + 12 + 2 = 17.
  const int32_t col = ((m % c) + c) % c;
  return 3 + k * c + col;
}

// Runs in a fixed order: settle position and target, find the neighbours, store and chain the
// record, then open the undo step, renew the neighbours and recompute tangents. A cancelled second
// point leaves before a camera record is made.
void InputCamera(Coord click) {
  if (CurWinKind() != kWinKindPlan || !CheckToolLayer(1, kCameraTool)) return;
  const int32_t setInd = CurSetIndex();
  if (setInd == 0) return;
  CamSet set = *Set(setInd);
  const int16_t kind = set.kind;
  const int32_t h = ChainLength(&set);
  if (kind == kCamSetOrbit && h > 0) return;
  if (kind == kCamSetPath && CamPathDisplayMode() < 2) {
    CamPathDisplayMode() = 2;
    DrwCamSet(setInd);
  }
  if (kind != kCamSetNetwork || h == 0) {
    if (set.link != 0) {
      set.link = 0;
      PutCamSetRec(setInd, &set);
    }
  }
  View3DSettings& v = CurView3D();
  Coord pos = click, target{};
  int32_t pendingLink = -1, pendingUnId = 0;
  bool placed = false;
  if (kind == kCamSetNetwork && h > 0) {
    int32_t cA = 0;
    const int32_t unA = FindCamAtPos(set.firstCam, click, &cA);
    if (unA != 0) {
      Coord at{};
      const int16_t r = LinkFromCamera(setInd, cA, unA, &at, &pendingLink, &pendingUnId);
      if (r == 1) return;
      if (r == 0) {
        pos = at;
        placed = true;
      }
    }
    target = Coord{pos.x + 1.0, pos.y};
    (void)placed;
  } else if (kind == kCamSetOrbit) {
    // In an orbit set the click is the centre, and the position is stored relative to it.
    target = click;
    Coord rel{};
    CalcOrbitFirstPos(&v, &rel);
    pos = rel;
  } else {
    if (!AskPoint(click, kind == kCamSetPath ? 527 : 545, kind == kCamSetPath ? 8 : 27, &target)) return;
  }
  FillNavPalette();
  // Read again because the stored set may have changed since the first copy; LinkFromCamera, for
  // one, gives it a new link block.
  set = *Set(setInd);
  // Neighbours: after the current camera in a path set, after the last one otherwise.
  int32_t prevInd = kind == kCamSetPath ? set.lastCam : GetLastCamOfSet();
  if (Cam(prevInd) == nullptr) prevInd = 0;
  const int32_t pathPos = PathPos(&set);
  // Without a camera to follow, the set's path position names the camera to insert before, and its
  // predecessor is taken. For the first camera there is none, so the new one goes to the front.
  if (prevInd == 0 && pathPos > 0) {
    const int32_t nth = GetNthCamInSet(pathPos);
    const Camera* c = Cam(nth);
    prevInd = c != nullptr && c->prevCam > 0 ? c->prevCam : 0;
  }
  int32_t nextInd = prevInd > 0 ? Cam(prevInd)->nextCam : set.firstCam;
  if (Cam(nextInd) == nullptr) nextInd = 0;

  const int32_t newInd = NewCameraInd();
  if (newInd == 0) return;
  Camera rec{};
  FillNewCamera(&rec, v, kind, setInd, pos, target);
  if (pendingUnId != 0) rec.head.unId = pendingUnId;
  PutCameraRec(newInd, &rec);
  if (kind != kCamSetNetwork) IncCameraName(v.camName);

  const bool closed = CamAnim().pathClosed != 0;
  // prevInd and nextInd are for the chain, which stays open. hInd and iInd are the neighbours
  // along the path and wrap round when it is closed, so they are found while the chain still lacks
  // the new camera.
  int32_t hInd = prevInd, iInd = nextInd;
  if (hInd == 0 && closed) hInd = GetLastCamOfSet();
  if (iInd == 0 && closed) iInd = set.firstCam;
  EraseMode() = 1;
  DrwCamSet(setInd);
  EraseMode() = 0;

  if (prevInd == 0) {
    SetCamSetField(setInd, kSetFirstCamField, &newInd);
  } else {
    SetCameraField(prevInd, kCamNextField, &newInd);
    SetCameraField(newInd, kCamPrevField, &prevInd);
  }
  if (nextInd > 0) {
    SetCameraField(nextInd, kCamPrevField, &newInd);
    SetCameraField(newInd, kCamNextField, &nextInd);
  }
  const int32_t firstInd = Set(setInd)->firstCam;
  const int32_t negCount = -(h + 1);
  // Must follow the linking: a camera inserted in front has just overwritten the old first
  // camera's count with its own index, and the count now belongs in the new first one. Three
  // cameras before give -4 here.
  SetCameraField(firstInd, kCamPrevField, &negCount);

  BegUndoStep(kCameraTool);
  // The new camera becomes current and a path with a frame range moves its last limit on: Undo and
  // Redo put the set's state back exactly.
  LogCamSetState(setInd, true);
  LogElemChange(kCameraTool, newInd);
  // The neighbours whose path tangents change are renewed, so that undo brings them back whole.
  if (hInd > 0) {
    // Renewing moves the neighbour to another slot, so its index has to follow. prevInd and
    // nextInd may name removed cameras from here on.
    const int32_t renewed = RenewCamera(hInd);
    if (renewed > 0) hInd = renewed;
  }
  if (iInd > 0 && iInd != hInd) {
    const int32_t renewed = RenewCamera(iInd);
    if (renewed > 0) iInd = renewed;
  }
  // Comes after the renewals, because RenewCamera makes the copy current when the old camera was,
  // which would otherwise displace the new one.
  SetCamSetField(setInd, kSetCurCamField, &newInd);
  // From three cameras on, the new one and its path neighbours are recomputed. With one or two the
  // whole chain is gone through, since there both tangents depend on the same pair.
  if (h + 1 > 2) {
    if (hInd > 0) UpdCamPathDir(hInd);
    UpdCamPathDir(newInd);
    if (iInd > 0 && iInd != hInd) UpdCamPathDir(iInd);
  } else {
    UpdCamSetPath(Set(setInd)->firstCam);
  }
  if (Set(setInd)->lastLimit > 0) SetCamSetField(setInd, kSetFrameIncr, nullptr);
  // Closes the pair opened with true above; changes to the set's current camera and frame limit
  // have to lie between the two calls.
  LogCamSetState(setInd, false);
  EndUndoStep(kCameraTool);
  (void)pendingLink;
  DrwCamSet(setInd);
  // The new camera and its renewed neighbours register their points, so that they can be picked.
  const uint8_t savedRecording = gRecording();
  gRecording() = 1;
  for (const int32_t c : {hInd, newInd, iInd}) {
    if (Cam(c) != nullptr) DrwCamera(c);
  }
  gRecording() = savedRecording;
  UpdViewPalette();
}

void InstallCameraTool() { ToolRoutines().camera = InputCamera; }
