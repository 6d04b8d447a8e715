/*
 * Carries out the drag of a picked camera handle or link middle point. EditCameraHit passes a hit
 * to MoveCamLinkPoint or to EditCamera, which asks for the new point with a rubber shape, replaces
 * the camera by a copy through RenewCamera and writes the result into that copy. Positions and
 * angles are stored after the input returns, so a cancelled drag leaves them as they were. The
 * input helpers share the rubber modes, guide lines and coordinate buffer and reset them
 * afterwards. The chain joins cameras by table index, while links name them by unique id.
 */
#include "tools/camera_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "plandraw/camera_draw.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/memory.h"
#include "shell/point_input.h"
#include "tools/elem_action_inputs.h"
#include "tools/elem_edit_hooks.h"
#include "tools/input_feedback.h"
#include "tools/poly_elem_edit.h"
#include "tools/rubber_band.h"
#include "tools/snap_dirs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_edit_hooks.h"
#include "windows/prompt_stack.h"

namespace ef = elemfields;

namespace {

constexpr uint8_t kCameraKind = 38, kCamLinkKind = 51;
constexpr int16_t kCamPrevField = 1220, kCamNextField = 1221, kSetCurCamField = 1222;
constexpr double kDegPerRad = 57.29577951308232;

// Gives null for an index out of range or a record whose state is not positive. Callers pass chain
// fields in untested: 0 and the first camera's negative previous word both come back as null.
Camera* Cam(int32_t ind) {
  if (ind < 1 || ind > GetElemCount(kCameraType, nullptr, false)) return nullptr;
  Camera* c = reinterpret_cast<Camera*>(GetElemRec(kCameraType, ind));
  return c != nullptr && c->head.state > 0 ? c : nullptr;
}
CamSet* Set(int32_t ind) {
  if (ind < 1 || ind > GetElemCount(kCamSetType, nullptr, false)) return nullptr;
  CamSet* s = reinterpret_cast<CamSet*>(GetElemRec(kCamSetType, ind));
  return s != nullptr && s->head.state > 0 ? s : nullptr;
}
Coord Plan(const Coord3D& p) { return Coord{p.x, p.y}; }

void DrawCamera(int32_t cam, bool erase) {
  const uint8_t saved = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwElem(kCameraType, cam);
  EraseMode() = saved;
}

void DrawSet(int32_t set, bool erase) {
  const uint8_t saved = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwCamSet(set);
  EraseMode() = saved;
}

// The last camera of the chain from first (the walk stops after the table's count).
int32_t LastOfChain(int32_t first) {
  const int32_t count = GetElemCount(kCameraType, nullptr, false);
  int32_t cam = first, last = 0;
  for (int32_t steps = 0; Cam(cam) != nullptr && steps <= count; ++steps) {
    last = cam;
    cam = Cam(cam)->nextCam;
  }
  return last;
}

double PixelSize() {
  const double k = std::fabs(WinScaleX());
  return std::isfinite(k) && k > 0.0 ? k : 0.01;
}

// Hands buf to the point input through the shared coordinate buffer, which is freed whether or not
// a point was given. A raised memory flag turns even a given point into false.
bool RunInput(Coord from, Coord* out, const std::vector<Coord>& buf) {
  if (!buf.empty()) {
    if (!AllocCoordBuf(static_cast<int16_t>(buf.size()))) return false;
    PutCoordBuf(static_cast<int16_t>(buf.size()), buf.data());
  }
  PointInputKind() = 2;
  SnapInfo snap{};
  const bool done = InputPointFrom(from, out, SnapInfo{}, &snap, nullptr) != 0;
  PointInputKind() = 0;
  if (!buf.empty()) FreeCoordBuf();
  return done && MemFullFlag() == 0;
}

}  // namespace

double CamHandleLength(double distance, uint8_t tension) {
  // A percentage of 0 from a settings file would store an endless handle: it counts as 100.
  const double t = tension == 0 ? 100.0 : static_cast<double>(tension);
  // Undoes the drawing percentage: a handle dropped 3 from its camera at tension 50 is stored as 3
  // / 50 * 100 = 6, and half of that is 3 again.
  return distance / t * 100.0;
}

// Swaps the whole records, then gives each slot its own chain fields back, so the neighbours'
// indexes stay right. The unique ids travel with the contents, so a link found by id follows its
// camera to the new place in the chain.
void SwapCameraContents(Camera* a, Camera* b) {
  const int32_t aPrev = a->prevCam, aNext = a->nextCam, bPrev = b->prevCam, bNext = b->nextCam;
  std::swap(*a, *b);
  a->prevCam = aPrev;
  a->nextCam = aNext;
  b->prevCam = bPrev;
  b->nextCam = bNext;
}

std::vector<CamLinkEntry> ReadCamLinks(const CamSet& set) {
  std::vector<CamLinkEntry> out;
  if (set.link < 1) return out;
  int32_t n = 0;
  tb::Handle h = nullptr;
  if (!GetLinkMemo(set.link, nullptr, &n, &h) || h == nullptr) return out;
  const int32_t have = static_cast<int32_t>(tb::GetHandleSize(h) / static_cast<int32_t>(sizeof(CamLinkEntry)));
  // Keeps the copy below within the handle: a count of 5 over a handle that holds 3 entries
  // becomes 3, and a negative count becomes 0.
  n = std::clamp(n, 0, have);
  out.resize(static_cast<size_t>(n));
  if (n > 0) std::memcpy(out.data(), *h, static_cast<size_t>(n) * sizeof(CamLinkEntry));
  tb::DisposeHandle(h);
  return out;
}

int32_t StoreCamLinks(const std::vector<CamLinkEntry>& links) {
  int32_t block = NewLinkMemoInd();
  const tb::Size bytes = static_cast<tb::Size>(links.size() * sizeof(CamLinkEntry));
  tb::Handle h = tb::NewHandle(bytes);
  bool stored = false;
  if (h != nullptr && block > 0) {
    if (bytes > 0) std::memcpy(*h, links.data(), static_cast<size_t>(bytes));
    stored = PutLinkMemo(block, 0, static_cast<int32_t>(links.size()), &h);
  }
  if (h != nullptr) tb::DisposeHandle(h);
  return stored ? block : 0;
}

// Old camera and copy are both in the chain for a moment: with 3, 5, 7 and a copy of 5 made in
// slot 9, the order is 3, 5, 9, 7 until RmveCamera takes 5 away. Callers must drop the old index
// and go on with the returned one.
int32_t RenewCamera(int32_t camera) {
  Camera* old = Cam(camera);
  if (old == nullptr) return 0;
  const int32_t now = NewCameraInd();
  if (now <= 0) return 0;
  Camera rec;
  std::memcpy(&rec, Cam(camera), sizeof rec);
  const int32_t set = rec.camSet;
  const bool wasCurrent = Set(set) != nullptr && Set(set)->lastCam == camera;
  // The copy goes in right after the old camera, which then leaves the chain: the chain keeps its
  // order and undo restores the old camera before it takes the copy away.
  const int32_t next = rec.nextCam;
  rec.prevCam = camera;
  PutCameraRec(now, &rec);
  SetCameraField(camera, kCamNextField, &now);
  if (Cam(next) != nullptr) SetCameraField(next, kCamPrevField, &now);
  if (Set(set) != nullptr) {
    // The first camera's previous word counts the chain's cameras, negated.
    const int32_t first = Set(set)->firstCam;
    // A chain of three holds -3 here and goes to -4 while the extra camera is in it. A positive
    // word is no count and is left alone; the lower bound keeps the subtraction from overflowing.
    if (Cam(first) != nullptr && Cam(first)->prevCam <= 0 && Cam(first)->prevCam > INT32_MIN) {
      const int32_t lowered = Cam(first)->prevCam - 1;
      SetCameraField(first, kCamPrevField, &lowered);
    }
  }
  // MarkLastUndoEntry acts on the newest entry, so nothing may be logged between these two calls.
  LogElemChange(kCameraChange, now);
  if (wasCurrent) MarkLastUndoEntry(1);  // redo makes the copy current again
  MapStepIndex(kCameraType, camera, now);
  SetElemSelFlag(kCameraType, camera, true);
  RmveCamera(camera);
  if (wasCurrent) SetCamSetField(set, kSetCurCamField, &now);
  return now;
}

bool InputCamAngle(int16_t mode, Coord* point, double angle, Coord centre, double radius) {
  const double px = PixelSize();
  std::vector<Coord> buf;
  if (mode == 0) {
    const Coord right{centre.x + radius, centre.y};
    buf = {centre, right, right};
  } else {
    auto at = [&](double a, double pixels) { return Coord{centre.x + pixels * px * std::cos(a), centre.y + pixels * px * std::sin(a)}; };
    buf = {centre, at(angle + 0.2, 20), at(angle - 0.2, 20), at(angle - 0.2, 20), at(angle, 30), at(angle + 0.2, 20)};
  }
  AddGuideLine(centre, {centre.x + 1.0, centre.y}, nullptr, nullptr, true, false, 0);
  RubberModes().moveShape = 1;
  RubberModes().shapeIsArc = mode == 0 ? 1 : 0;
  const bool done = RunInput(*point, point, buf);
  RubberModes().moveShape = 0;
  RubberModes().shapeIsArc = 0;
  ClearGuideLines();
  return done && !EqualCoord(point, &centre);
}

// Lays out seven points for the rubber curve: the previous camera and its handle, three points at
// this camera, then the next camera's handle and the next camera. A missing neighbour leaves its
// two points on this camera. CalcCamLineEnds puts the handle towards the previous camera in beg
// and the one towards the next in end.
bool InputCamTangent(int32_t prev, int32_t camera, int32_t next, bool nextSide, Coord* out) {
  const Camera* c = Cam(camera);
  if (c == nullptr) return false;
  const Coord pos = Plan(c->pos);
  std::vector<Coord> buf(7, pos);
  Coord beg{}, end{};
  if (const Camera* p = Cam(prev)) {
    CalcCamLineEnds(p, &beg, &end, false);
    buf[0] = Plan(p->pos);
    buf[1] = end;
  }
  if (const Camera* n = Cam(next)) {
    CalcCamLineEnds(n, &beg, &end, false);
    buf[5] = beg;
    buf[6] = Plan(n->pos);
  }
  CalcCamLineEnds(c, &beg, &end, false);
  *out = nextSide ? end : beg;
  if (!EqualCoord(out, &pos)) AddGuideLine(pos, *out, nullptr, nullptr, true, false, 0);
  RubberModes().bezierHandle = 1;
  RubberModes().frontHandle = nextSide ? 1 : 0;
  PushPrompt(527, 4, 0);
  const bool done = RunInput(pos, out, buf);
  PopPrompt();
  RubberModes().bezierHandle = 0;
  RubberModes().frontHandle = 0;
  ClearGuideLines();
  return done;
}

void MoveCamLinkPoint(int32_t setInd, int32_t link) {
  if (setInd != GetCurCamSet() || link < 0 || Set(setInd) == nullptr) return;
  CamSet set = *Set(setInd);
  std::vector<CamLinkEntry> links = ReadCamLinks(set);
  if (link >= static_cast<int32_t>(links.size())) return;
  const int32_t a = FindCamByUnId(set.firstCam, links[static_cast<size_t>(link)].camA);
  const int32_t b = FindCamByUnId(set.firstCam, links[static_cast<size_t>(link)].camB);
  if (Cam(a) == nullptr || Cam(b) == nullptr) return;
  PushPrompt(545, 41, 0);
  Coord p = links[static_cast<size_t>(link)].mid;
  const bool given = InputPointBetween(&p, Plan(Cam(a)->pos), Plan(Cam(b)->pos), 0.0, 0.0);
  PopPrompt();
  if (!given) return;
  DrawSet(setInd, true);
  links[static_cast<size_t>(link)].mid = p;
  // The entries go into a new block rather than over the old one. The old block is logged under
  // its negated index, the new one under its plain index, and then the set is pointed at the new
  // block; LinkFromCamera uses the same order.
  if (set.link > 0) LogElemChange(kCamSetLinkChange, -set.link);
  const int32_t block = StoreCamLinks(links);
  if (block > 0) LogElemChange(kCamSetLinkChange, block);
  set.link = block;
  PutCamSetRec(setInd, &set);
  DrawSet(setInd, false);
}

// The meaning of sub depends on the camera's kind. The first switch gets the new point p using the
// old record, the second turns p into fields of the renewed copy, so a case added to one needs its
// counterpart in the other.
void EditCamera(int32_t camera, int16_t sub) {
  if (Cam(camera) == nullptr) return;
  const int32_t setInd = GetCurCamSet();
  if (Set(setInd) != nullptr && Set(setInd)->lastCam != camera) {
    // The click makes the camera current; the edit goes on only when the camera was selected.
    const int32_t cur = Set(setInd)->lastCam;
    if (Cam(cur) != nullptr) DrawCamera(cur, true);
    DrawCamera(camera, true);
    SetCamSetField(setInd, kSetCurCamField, &camera);
    if (Cam(cur) != nullptr) DrawCamera(cur, false);
    DrawCamera(camera, false);
    int32_t found = 0;
    for (int32_t pos = 1; pos <= SelListCount() && found == 0; ++pos) {
      SelItem* s = GetSelItemPtr(pos);
      if (s != nullptr && s->kind == kCameraKind && s->index == camera) {
        // The old entry is voided and the camera added again, so that its selection entry carries
        // the handle just clicked.
        s->kind = 0;
        found = pos;
      }
    }
    if (found == 0) return;
    AddSelEntry(kCameraKind, camera, sub);
    FlushSelMarks();
  }
  const Camera cam = *Cam(camera);
  const CamSet* set = Set(cam.camSet);
  if (set == nullptr) return;
  const int16_t kind = cam.kind;
  const Coord pos = Plan(cam.pos), target = Plan(cam.target);
  Coord p{}, q{};
  bool given = false;
  switch (kind) {
    case kCamSetPath:
      if (sub == 1 || sub == 2) {
        // A closed path makes the first and last cameras neighbours. The first camera's previous
        // word is a negated count, so it is read as no camera before the wrap to the chain's end.
        int32_t prev = cam.prevCam > 0 ? cam.prevCam : 0, next = cam.nextCam;
        if (CamAnim().pathClosed != 0) {
          if (Cam(next) == nullptr) next = set->firstCam;
          if (Cam(prev) == nullptr) prev = LastOfChain(set->firstCam);
        }
        given = InputCamTangent(prev, camera, next, sub == 2, &p);
      } else if (sub >= 3 && sub <= 5) {
        Coord at = sub == 3 ? pos : target;
        if (sub == 5) CalcCamAngleCoord(&at, &cam);
        p = at;
        given = PointAlongGuide(26, &p, sub == 4 ? pos : target, at, true);
      }
      break;
    case kCamSetNetwork:
      if (sub == 1) {
        PushPrompt(545, 39, 0);
        p = pos;
        given = InputCamAngle(0, &p, 0.0, pos, 15.0 * PixelSize());
        PopPrompt();
      } else if (sub == 2 || sub == 3) {
        Coord at{};
        if (sub == 2) CalcCamAngleCoord(&at, &cam);
        else CalcCamDirCoord(&at, &cam);
        p = at;
        given = PointAlongGuide(26, &p, pos, at, true);
      } else if (sub >= 4) {
        PushPrompt(545, 42, 0);
        p = pos;
        given = InputCamAngle(1, &p, std::atan2(target.y - pos.y, target.x - pos.x), pos, 0.0);
        PopPrompt();
      }
      break;
    case kCamSetOrbit: {
      // An orbit camera's position is stored relative to its target: target (10, 5) and position
      // (3, 0) put the camera at (13, 5).
      const Coord eye{target.x + pos.x, target.y + pos.y};
      if (sub == 1 || sub == 2) {
        Coord at = eye;
        if (sub == 1) CalcCamAngleCoord(&at, &cam);
        p = at;
        given = PointAlongGuide(26, &p, target, at, true);
      } else if (sub >= 3) {
        // From 3 up, sub numbers a position on the orbit. q keeps the plan point that was grabbed,
        // and the second switch moves the target by p minus q.
        CalcOrbitCamPos(cam, sub, &q);
        const double r = ef::Read<double>(&cam, ef::kCameraOrbitRadius);
        const double e = ef::Read<double>(&cam, ef::kCameraLowElev);
        PushPrompt(545, 39, 0);
        p = q;
        given = InputCamAngle(0, &p, 0.0, target, e > 0.0 ? r * std::cos(e / kDegPerRad) : r);
        PopPrompt();
      }
      break;
    }
    default: break;
  }
  if (!given) return;
  DrawCamera(camera, true);
  // A path camera's sub 5 changes the symbol angle alone, which leaves the path as it is. The same
  // test guards the second call near the end, so the two must stay alike.
  if (sub != 5 || kind != kCamSetPath) DrwCamPath();
  const int32_t now = RenewCamera(camera);
  if (now <= 0) {
    SetMemFullFlag();
    return;
  }
  if (Set(setInd) != nullptr) SetCamSetField(setInd, kSetCurCamField, &now);
  // Read after RenewCamera so that c carries the copy's chain fields: PutCameraRec at the end
  // writes the whole record, chain included.
  Camera c = *Cam(now);
  const double z = c.pos.z, tz = c.target.z;
  switch (kind) {
    case kCamSetPath: {
      const double d = DistCoord(&pos, &p);
      if (sub == 1) {
        // Both handles share one angle along the direction of travel, so it is measured from the
        // dropped point to the camera here and from the camera outwards for sub 2. With the camera
        // at (0, 0), this handle dropped at (-2, 0) and the other at (2, 0) both give 0.
        ef::Write<double>(&c, ef::kCameraLineAngle, CalcSegAng(LineSeg{p, pos}));
        ef::Write<double>(&c, ef::kCameraLineLength1, CamHandleLength(d, CamPathTension()));
      } else if (sub == 2) {
        ef::Write<double>(&c, ef::kCameraLineAngle, CalcSegAng(LineSeg{pos, p}));
        ef::Write<double>(&c, ef::kCameraLineLength2, CamHandleLength(d, CamPathTension()));
      } else if (sub == 3) {
        c.pos = {p.x, p.y, z};
      } else if (sub == 4) {
        c.target = {p.x, p.y, tz};
      } else {
        ef::Write<double>(&c, ef::kCameraSymbolAngle, CalcSegAng(LineSeg{target, p}) * kDegPerRad);
      }
      break;
    }
    case kCamSetNetwork:
      if (sub == 1) {
        c.pos = {p.x, p.y, z};
        c.target = {p.x + target.x - pos.x, p.y + target.y - pos.y, tz};
      } else if (sub == 2) {
        ef::Write<double>(&c, ef::kCameraSymbolAngle, CalcSegAng(LineSeg{pos, p}) * kDegPerRad);
      } else if (sub == 3) {
        c.target = {p.x, p.y, tz};
      } else {
        int32_t other = 0;
        FindCamAtPos(Set(cam.camSet)->firstCam, p, &other);
        if (Cam(other) != nullptr && other != now) {
          DrawCamera(other, true);
          const int32_t otherNow = RenewCamera(other);
          if (otherNow <= 0) {
            SetMemFullFlag();
            return;
          }
          // Read again because renewing a neighbour rewrites this record: if slot 9 had 7 as its
          // next and 7 moved to slot 10, the earlier copy would put 7 back into the chain.
          c = *Cam(now);
          Camera o = *Cam(otherNow);
          SwapCameraContents(&c, &o);
          PutCameraRec(otherNow, &o);
          DrawCamera(otherNow, false);
        }
      }
      break;
    case kCamSetOrbit:
      if (sub == 1) {
        ef::Write<double>(&c, ef::kCameraSymbolAngle, CalcSegAng(LineSeg{target, p}) * kDegPerRad);
      } else if (sub == 2) {
        SnapOrbitCamPos(&c, p.x, p.y);
      } else {
        c.target = {target.x + p.x - q.x, target.y + p.y - q.y, tz};
      }
      break;
    default: break;
  }
  PutCameraRec(now, &c);
  if (sub != 5 || kind != kCamSetPath) DrwCamPath();
  DrawCamera(now, false);
}

bool CameraHitIgnored(const SelItem& hit) {
  const CamSet* set = Set(GetCurCamSet());
  return set != nullptr && set->kind == kCamSetPath && CamPathDisplayMode() == 0 && hit.part < 3;
}

// For a link hit, index is the set and part the entry's position in its block, counted from 0.
void EditCameraHit(const SelItem& hit) {
  if (hit.kind == kCamLinkKind) MoveCamLinkPoint(hit.index, hit.part);
  else if (hit.kind == kCameraKind) EditCamera(hit.index, hit.part);
}
