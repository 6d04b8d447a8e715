#include "views3d/passes/merge_pgons.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_store.h"
#include "base/user_break.h"
#include "geom/poly_ops.h"
#include "geom/poly_types.h"
#include "views3d/passes/vis_pgons.h"
#include "views3d/view_methods.h"

namespace hline {

namespace {

constexpr int16_t kMergeFail = -1111;
constexpr int16_t kMergeBreak = -2222;
constexpr int16_t kMergeNoShadow = 0x100;  // a model polygon that carries no shadow
constexpr int16_t kMergeShadowPiece = 0x400;
constexpr int16_t kMergeFrame = 0x800;  // the frame of an update box: hides what lies outside the box

// The serial of the painter's-order list the clipped list was last merged from (0: none).
int32_t gMergedSerial = 0;
// What the last run that ended well did.
MergeRunReport gLastMergeRun;

// A polygon of a merge list: the engine's description and what the output record carries.
struct MergeDesc : PolyDesc {
  int16_t origin;
  int16_t material, normalCode;
  int32_t body, pgon;
  int32_t source;  // the loaded polygon it is a piece of
  double plane[4];
};

struct MergeList {
  std::vector<MergeDesc> descs{MergeDesc{}};    // 1-based
  std::vector<PolyVertex> verts{PolyVertex{}};  // 1-based
  void Clear() {
    descs.assign(1, MergeDesc{});
    verts.assign(1, PolyVertex{});
  }
};

// The engine's vertex access to the load buffer (ctx: the buffer's vertices, 1-based).
const PolyVertex* MergeVertexAt(void* ctx, int32_t index) {
  auto* v = static_cast<std::vector<PolyVertex>*>(ctx);
  if (index < 1 || static_cast<size_t>(index) >= v->size()) return nullptr;
  return &(*v)[static_cast<size_t>(index)];
}

// The vertex access to the part of a farther polygon that the nearest one is taken from (ctx: its
// merge list).
const PolyVertex* SourceVertexAt(void* ctx, int32_t index) {
  return MergeVertexAt(&static_cast<MergeList*>(ctx)->verts, index);
}

// The vertex access to the current polygon, the nearest one left, which stays loaded in the engine
// while it is taken from every farther one (ctx: its merge list).
const PolyVertex* CurrentVertexAt(void* ctx, int32_t index) {
  return MergeVertexAt(&static_cast<MergeList*>(ctx)->verts, index);
}

// The engine's output into a list, each result completed from the polygon it was made from.
struct MergeOut {
  MergeList* list;
  const MergeDesc* from;
};

int16_t AddMergeVertex(void* ctx, int32_t* slot, const PolyWorkVertex* w) {
  auto* o = static_cast<MergeOut*>(ctx);
  PolyVertex v{};
  v.flags = w->flags;
  v.spare = w->spare;
  v.value = w->value;
  v.x = w->x;
  v.y = w->y;
  v.invLen = -1.0;
  o->list->verts.push_back(v);
  *slot = static_cast<int32_t>(o->list->verts.size()) - 1;
  return 0;
}

int16_t AddMergeDesc(void* ctx, PolyDesc* desc, const PolyDesc*) {
  auto* o = static_cast<MergeOut*>(ctx);
  MergeDesc d = *o->from;
  static_cast<PolyDesc&>(d) = *desc;
  o->list->descs.push_back(d);
  return 0;
}

// Copies description index of list from (with its vertices) into list to.
void CopyMergeDesc(const MergeList& from, int32_t index, MergeList* to) {
  MergeDesc d = from.descs[static_cast<size_t>(index)];
  const int32_t first = static_cast<int32_t>(to->verts.size());
  for (int32_t k = d.first; k <= d.last; ++k) to->verts.push_back(from.verts[static_cast<size_t>(k)]);
  d.last = first + (d.last - d.first);
  d.first = first;
  to->descs.push_back(d);
}

int16_t WriteCHPgon(const MergeList& list, const MergeDesc& d) {
  if (d.origin == kMergeFrame || d.last - d.first + 1 < 3) return 0;
  const int32_t n = d.last - d.first + 1;
  const int32_t first = m3d::AddCHPvers(n);
  if (first < 1) return kMergeFail;
  int16_t holes = 0;
  for (int32_t k = 0; k < n; ++k) {
    const PolyVertex& v = list.verts[static_cast<size_t>(d.first + k)];
    VisVertOut out{};
    out.flags = static_cast<int16_t>(v.flags & 0xf);
    out.pen = v.spare;
    out.x = v.x;
    out.y = v.y;
    if ((v.flags & kVisVertHoleStart) != 0) ++holes;
    m3d::HPverRec* p = nullptr;
    std::memcpy(m3d::GetCHPver(&p, first + k), &out, sizeof out);
  }
  const int32_t at = m3d::NewCHPgon();
  if (at < 1) return kMergeFail;
  VisPgonOut rec{};
  // A shadow piece; a piece of a polygon in the light; a piece of a polygon wholly in shadow.
  if (d.origin == kMergeShadowPiece) rec.flags = kVisPgonShadowed;
  else if (d.origin == kMergeNoShadow) rec.flags = kVisPgonOwn;
  else rec.flags = kVisPgonOwn | kVisPgonShadowed;
  rec.holeStarts = holes;
  rec.material = d.material;
  rec.normalCode = d.normalCode;
  rec.first = first;
  rec.last = first + n - 1;
  rec.body = d.body;
  rec.pgon = d.pgon;
  rec.box[0] = d.xMin, rec.box[1] = d.yMin, rec.box[2] = d.xMax, rec.box[3] = d.yMax;
  std::memcpy(rec.plane, d.plane, sizeof rec.plane);
  m3d::HPgonRec* p = nullptr;
  std::memcpy(m3d::GetCHPgon(&p, at), &rec, sizeof rec);
  return 0;
}

// The painter's-order polygons into the source list (normalised unless they are already).
int16_t LoadMergePgons(bool withShadows, const double* box, MergeList* source) {
  const int32_t n = m3d::GetOHPgonNum(), nv = m3d::GetHPverNum();
  std::vector<PolyVertex> buffer;
  for (int32_t i = 1; i <= n; ++i) {
    if ((i & 0x3f) == 0 && CheckInterrupt(false)) return kMergeBreak;
    m3d::HPgonRec* raw = nullptr;
    VisPgonOut pg{};
    std::memcpy(&pg, m3d::GetOHPgon(&raw, i), sizeof pg);
    if (pg.flags < 0) continue;
    if (box != nullptr && (pg.box[0] > box[2] || box[0] > pg.box[2] || pg.box[1] > box[3] || box[1] > pg.box[3])) continue;
    const bool own = (pg.flags & kVisPgonOwn) != 0;
    if (!own && !withShadows) continue;
    if (pg.first < 1 || pg.last < pg.first || pg.last > nv) continue;
    MergeDesc d{};
    // A wholly shadowed polygon keeps its shadow flag through the merge (origin 0).
    d.origin = own ? ((pg.flags & kVisPgonShadowed) != 0 ? 0 : kMergeNoShadow) : kMergeShadowPiece;
    d.material = pg.material;
    d.normalCode = pg.normalCode;
    d.body = pg.body;
    d.pgon = pg.pgon;
    d.source = i;
    std::memcpy(d.plane, pg.plane, sizeof d.plane);
    buffer.assign(1, PolyVertex{});
    for (int32_t k = pg.first; k <= pg.last; ++k) {
      m3d::HPverRec* pv = nullptr;
      VisVertOut v{};
      std::memcpy(&v, m3d::GetOHPver(&pv, k), sizeof v);
      PolyVertex w{};
      w.flags = v.flags;
      w.spare = v.pen;
      w.x = v.x;
      w.y = v.y;
      w.invLen = -1.0;
      buffer.push_back(w);
    }
    PolyDesc head{};
    head.first = 1;
    head.last = static_cast<int32_t>(buffer.size()) - 1;
    if ((pg.flags & kVisPgonNormalised) != 0) {
      MergeList one;
      one.verts = buffer;
      MergeDesc whole = d;
      static_cast<PolyDesc&>(whole) = head;
      whole.xMin = pg.box[0], whole.yMin = pg.box[1], whole.xMax = pg.box[2], whole.yMax = pg.box[3];
      one.descs.push_back(whole);
      CopyMergeDesc(one, 1, source);
      continue;
    }
    MergeOut out{source, &d};
    const PolySink sink{AddMergeVertex, &out, AddMergeDesc, &out};
    const int16_t rc = PolyNormalize(PolySource{&head, MergeVertexAt, &buffer}, sink);
    // A broken outline is left out; memory running out fails the pass.
    if (rc == -108) return kMergeFail;
  }
  return 0;
}

// The frame of an update box, nearest of all: the limits of the loaded polygons widened by 0.01 as
// its outer contour and the box as its hole, so that what lies outside the box is taken away.
void AddMergeFrame(const double box[4], MergeList* list) {
  double outer[4] = {box[0], box[1], box[2], box[3]};
  for (size_t i = 1; i < list->descs.size(); ++i) {
    const MergeDesc& d = list->descs[i];
    outer[0] = std::min(outer[0], d.xMin), outer[1] = std::min(outer[1], d.yMin);
    outer[2] = std::max(outer[2], d.xMax), outer[3] = std::max(outer[3], d.yMax);
  }
  outer[0] -= 0.01, outer[1] -= 0.01, outer[2] += 0.01, outer[3] += 0.01;
  MergeDesc frame{};
  frame.origin = kMergeFrame;
  frame.first = static_cast<int32_t>(list->verts.size());
  // The outer contour counter-clockwise, the hole clockwise.
  const double ring[2][4][2] = {{{outer[0], outer[1]}, {outer[2], outer[1]}, {outer[2], outer[3]}, {outer[0], outer[3]}},
                                {{box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}}};
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 4; ++k) {
      PolyVertex v{};
      v.flags = static_cast<int16_t>((r == 1 && k == 0 ? kVisVertHoleStart : 0) | (k == 3 ? kVisVertContourEnd : 0));
      v.x = ring[r][k][0];
      v.y = ring[r][k][1];
      v.invLen = -1.0;
      list->verts.push_back(v);
    }
  }
  frame.last = static_cast<int32_t>(list->verts.size()) - 1;
  frame.xMin = outer[0], frame.yMin = outer[1], frame.xMax = outer[2], frame.yMax = outer[3];
  frame.plane[2] = 1.0;
  list->descs.push_back(frame);
}

// One loaded polygon while the merge runs: what is left of it, as parts (each a list of one
// description), and the box it had when loaded.
struct MergeEntry {
  std::vector<MergeList> parts;
  double box[4];
};

MergeList SinglePart(const MergeList& from, int32_t index) {
  MergeList one;
  CopyMergeDesc(from, index, &one);
  return one;
}

// The entries whose loaded boxes meet a box, through a grid over the x-y extent of all of them, so
// that a polygon is compared only with the polygons that can overlap it.
class MergeGrid {
 public:
  explicit MergeGrid(const std::vector<MergeEntry>& entries) {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (size_t i = 1; i < entries.size(); ++i) {
      lo[0] = std::min(lo[0], entries[i].box[0]), lo[1] = std::min(lo[1], entries[i].box[1]);
      hi[0] = std::max(hi[0], entries[i].box[2]), hi[1] = std::max(hi[1], entries[i].box[3]);
    }
    // Cells about square, about one per entry: a long row of polygons gets many cells along its
    // length and few across it, so that a cell holds a bounded number of polygons whatever the
    // extent's proportions.
    const double n = std::max<double>(1.0, static_cast<double>(entries.size()));
    const double w = std::max(hi[0] - lo[0], 0.0), h = std::max(hi[1] - lo[1], 0.0);
    double cell = std::sqrt(w * h / n);
    if (!(cell > 0) || !std::isfinite(cell)) cell = std::max(w, h) / n;
    const double maxSide = std::min(4.0 * n + 16.0, 65536.0);
    auto sideOf = [&](double extent) {
      const double k = cell > 0 && std::isfinite(cell) ? std::ceil(extent / cell) : 1.0;
      return static_cast<int32_t>(std::clamp(k, 1.0, maxSide));
    };
    nx_ = sideOf(w), ny_ = sideOf(h);
    while (static_cast<double>(nx_) * ny_ > 4.0 * n + 16.0) {
      nx_ = std::max(1, nx_ / 2), ny_ = std::max(1, ny_ / 2);
    }
    x0_ = lo[0], y0_ = lo[1];
    cw_ = std::max(w / nx_, 1e-9);
    ch_ = std::max(h / ny_, 1e-9);
    cells_.assign(static_cast<size_t>(nx_) * static_cast<size_t>(ny_), {});
    seen_.assign(entries.size(), 0);
    for (size_t i = 1; i < entries.size(); ++i) {
      int32_t c0, c1, r0, r1;
      Range(entries[i].box, &c0, &c1, &r0, &r1);
      for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) cells_[static_cast<size_t>(r) * nx_ + c].push_back(static_cast<int32_t>(i));
      }
    }
  }
  // The entries below limit whose cells meet box, ascending.
  void Query(const double box[4], int32_t limit, std::vector<int32_t>* out) {
    out->clear();
    ++stamp_;
    int32_t c0, c1, r0, r1;
    Range(box, &c0, &c1, &r0, &r1);
    for (int32_t r = r0; r <= r1; ++r) {
      for (int32_t c = c0; c <= c1; ++c) {
        for (int32_t i : cells_[static_cast<size_t>(r) * nx_ + c]) {
          if (i >= limit || seen_[static_cast<size_t>(i)] == stamp_) continue;
          seen_[static_cast<size_t>(i)] = stamp_;
          out->push_back(i);
        }
      }
    }
    std::sort(out->begin(), out->end());
  }

 private:
  void Range(const double box[4], int32_t* c0, int32_t* c1, int32_t* r0, int32_t* r1) const {
    auto cell = [](double v, double origin, double size, int32_t n) {
      const double k = std::floor((v - origin) / size);
      return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
    };
    *c0 = cell(box[0], x0_, cw_, nx_), *c1 = cell(box[2], x0_, cw_, nx_);
    *r0 = cell(box[1], y0_, ch_, ny_), *r1 = cell(box[3], y0_, ch_, ny_);
  }
  double x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
  int32_t nx_ = 1, ny_ = 1;
  std::vector<std::vector<int32_t>> cells_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
};

bool MergeBoxesApart(const PolyDesc& a, const PolyDesc& b, double eps) {
  return a.xMax < b.xMin - eps || b.xMax < a.xMin - eps || a.yMax < b.yMin - eps || b.yMax < a.yMin - eps;
}

// S minus C into out. 0, 3 (C cannot be loaded) or -108; *whole when S stays as it is.
int16_t SubtractMergePart(const MergeList& sPart, const MergeList& cPart, double eps, MergeList* out, bool* whole) {
  *whole = false;
  MergeDesc sCopy = sPart.descs[1];
  MergeDesc cCopy = cPart.descs[1];
  MergeOut sinkOut{out, &sPart.descs[1]};
  const PolySink sink{AddMergeVertex, &sinkOut, AddMergeDesc, &sinkOut};
  int16_t relation = kPolyRelApart, rc = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    out->Clear();
    rc = PolyDifference(PolySource{&sCopy, SourceVertexAt, const_cast<MergeList*>(&sPart)},
                        PolySource{&cCopy, CurrentVertexAt, const_cast<MergeList*>(&cPart)}, sink, &relation);
    if (rc != 1) break;
    SetPolyTolerances(PolyEps() / 10, PolyMinLen(), PolyFineEps(), PolyShortInv());
    SetPolyRetainFirst(true);
  }
  if (PolyEps() != eps) {
    SetPolyTolerances(eps, 0.00001, 0.00001, 50.0);
    SetPolyRetainFirst(true);
  }
  if (rc == -108 || rc == 3) return rc;
  // Given up (rc 1): S is kept whole rather than lost. No usable outline (rc 2): S goes.
  if (rc == 1 || (rc == 0 && relation >= kPolyRelApart)) *whole = true;
  if (rc == 2) out->Clear();
  return 0;
}

int16_t MergePgons(const MergeList& loaded) {
  const int32_t n = static_cast<int32_t>(loaded.descs.size()) - 1;
  std::vector<MergeEntry> entries(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i) {
    const MergeDesc& d = loaded.descs[static_cast<size_t>(i)];
    entries[static_cast<size_t>(i)].parts.push_back(SinglePart(loaded, i));
    const double box[4] = {d.xMin, d.yMin, d.xMax, d.yMax};
    std::memcpy(entries[static_cast<size_t>(i)].box, box, sizeof box);
  }
  MergeGrid grid(entries);
  const double eps = PolyEps();
  std::vector<int32_t> near;
  std::vector<std::pair<int32_t, std::vector<MergeList>>> kept;  // parts before this round, to undo
  MergeList pieces;
  for (int32_t q = n; q >= 1; --q) {
    LongOpSetValue(n - q);
    if (CheckInterrupt(false)) return kMergeBreak;
    MergeEntry& c = entries[static_cast<size_t>(q)];
    if (c.parts.empty()) continue;
    const MergeDesc& cd = c.parts.front().descs[1];
    grid.Query(c.box, q, &near);
    kept.clear();
    bool dropC = false;
    for (const MergeList& cPart : c.parts) {
      SetPolyRetainFirst(true);
      for (int32_t s : near) {
        MergeEntry& se = entries[static_cast<size_t>(s)];
        if (se.parts.empty()) continue;
        const MergeDesc& sd = se.parts.front().descs[1];
        // Pieces of the same polygon are never subtracted from each other.
        if (sd.source == cd.source || (sd.body == cd.body && sd.pgon == cd.pgon)) continue;
        // The parts C does not touch stay where they are; a new list is made only once one changes.
        std::vector<MergeList> left;
        bool changed = false;
        for (size_t k = 0; k < se.parts.size(); ++k) {
          const MergeList& sPart = se.parts[k];
          bool whole = MergeBoxesApart(sPart.descs[1], cPart.descs[1], eps);
          if (!whole) {
            const int16_t rc = SubtractMergePart(sPart, cPart, eps, &pieces, &whole);
            if (rc == -108) return kMergeFail;
            if (rc == 3) {
              dropC = true;
              break;
            }
          }
          if (whole) {
            if (changed) left.push_back(sPart);
            continue;
          }
          if (!changed) {
            changed = true;
            left.assign(se.parts.begin(), se.parts.begin() + static_cast<std::ptrdiff_t>(k));
          }
          for (int32_t i = 1; i < static_cast<int32_t>(pieces.descs.size()); ++i) left.push_back(SinglePart(pieces, i));
        }
        if (dropC) break;
        if (changed) {
          kept.emplace_back(s, std::move(se.parts));
          se.parts = std::move(left);
        }
      }
      SetPolyRetainFirst(false);
      if (dropC) break;
    }
    if (dropC) {
      // C cannot be loaded: it is left out and what this round took from the farther ones goes back.
      for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        entries[static_cast<size_t>(it->first)].parts = std::move(it->second);
      c.parts.clear();
      continue;
    }
    for (const MergeList& cPart : c.parts) {
      if (WriteCHPgon(cPart, cPart.descs[1]) != 0) return kMergeFail;
    }
    c.parts.clear();
  }
  return 0;
}

}  // namespace

int16_t PrepMergeLists(const double* box) {
  if (box == nullptr) {
    m3d::EmptyCHPgons(true);
    return 0;
  }
  // The pieces outside the box stay right (the polygons there did not change): a piece the box meets
  // keeps its parts outside it, the rest is merged again.
  return KeepOutsideArea(true, box);
}

static const double* MergeUpdateBox(double box[4]) {
  const VisPgonUpdate u = GetLastVisPgonUpdate();
  if (u.kind != kVisAreaUpdate || gMergedSerial == 0 || gMergedSerial != u.basedOn || m3d::GetCHPgonNum() < 1)
    return nullptr;
  std::memcpy(box, u.area, sizeof u.area);
  return box;
}

MergeRunReport GetLastMergeRun() { return gLastMergeRun; }

bool CanMergeInArea() {
  double box[4];
  return MergeUpdateBox(box) != nullptr;
}

bool MergedListStands() {
  // Made from the painter's list as it stands (the visible pass's last run changed nothing), or from
  // the list its last area update started from.
  const bool fromThisList = gMergedSerial != 0 && gMergedSerial == GetLastVisPgonUpdate().serial;
  return (fromThisList && m3d::GetCHPgonNum() > 0) || CanMergeInArea();
}

static int16_t RunMerge(int16_t text, bool withShadows, const double* box, bool whole);

int16_t RunMergePgonPass(int16_t text, bool withShadows) {
  double box[4];
  return RunMerge(text, withShadows, MergeUpdateBox(box), true);
}

int16_t RunMergePgonPass(int16_t text, bool withShadows, const double* box) {
  return RunMerge(text, withShadows, box, box == nullptr);
}

// whole: the list ends whole (no box, or the pieces outside the box kept from a whole list).
static int16_t RunMerge(int16_t text, bool withShadows, const double* box, bool whole) {
  const int32_t d = m3d::GetOHPgonNum();
  m3d::SetSlotRun(kMergePgonSlot, 1);
  if (withShadows && m3d::GetModelSlot(14) != m3d::kSlotComplete) withShadows = false;
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(text, 1, 600);
  LongOpNextPhase(text, d + 1);
  int16_t rc = InitPolyOps() == 0 ? 0 : kMergeFail;
  MergeList list;
  MergeRunReport run;
  run.inBox = box != nullptr;
  if (rc == 0) {
    SetPolyTolerances(0.0001, 0.00001, 0.00001, 50.0);
    rc = PrepMergeLists(box) == 0 ? 0 : kMergeFail;
    const int16_t set = m3d::GetHPgonSet();
    m3d::UseOHPgons();
    if (rc == 0) rc = LoadMergePgons(withShadows, box, &list);
    if (rc == 0 && box != nullptr && list.descs.size() > 1) AddMergeFrame(box, &list);
    run.loaded = static_cast<int32_t>(list.descs.size()) - 1;
    if (set == 1) m3d::UseCHPgons();
    m3d::CloseOHPgonFile();
  }
  if (rc == 0) {
    rc = MergePgons(list);
    m3d::ReverseCHPgons();
  }
  m3d::CloseCHPgonFile();
  if (ownProgress) LongOpStop();
  m3d::SetSlotRun(kMergePgonSlot, 0);
  if (rc == kMergeBreak) {
    gMergedSerial = 0;
    m3d::SetModelFlag(true);
    m3d::SetModelSlot(kMergePgonSlot, 4);
    return kMergeFail;
  }
  if (rc != 0) {
    m3d::SetModelSlot(kMergePgonSlot, 0);
    gMergedSerial = 0;
    return kMergeFail;
  }
  gMergedSerial = GetLastVisPgonUpdate().serial;
  gLastMergeRun = run;
  const bool any = m3d::GetCHPgonNum() > 0;
  m3d::SetModelFlag(any);
  m3d::SetModelSlot(kMergePgonSlot, any ? (whole ? m3d::kSlotComplete : int16_t{4}) : 0);
  return 0;
}

}  // namespace hline
