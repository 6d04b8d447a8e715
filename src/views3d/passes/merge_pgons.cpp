#include "views3d/passes/merge_pgons.h"

#include <cstring>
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

// A polygon of a merge list: the engine's description and what the output record carries.
struct MergeDesc : PolyDesc {
  int16_t origin;
  int16_t material, normalCode;
  int32_t body, pgon;
  int32_t source;  // the loaded polygon it is a piece of
  double plane[4];
};

struct MergeList {
  std::vector<MergeDesc> descs{MergeDesc{}};   // 1-based
  std::vector<PolyVertex> verts{PolyVertex{}};  // 1-based
  void Clear() {
    descs.assign(1, MergeDesc{});
    verts.assign(1, PolyVertex{});
  }
};

const PolyVertex* MergeVertexAt(void* ctx, int32_t index) {
  auto* v = static_cast<std::vector<PolyVertex>*>(ctx);
  if (index < 1 || static_cast<size_t>(index) >= v->size()) return nullptr;
  return &(*v)[static_cast<size_t>(index)];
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
  if (d.last - d.first + 1 < 3) return 0;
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
int16_t LoadMergePgons(bool withShadows, MergeList* source) {
  const int32_t n = m3d::GetOHPgonNum(), nv = m3d::GetHPverNum();
  std::vector<PolyVertex> buffer;
  for (int32_t i = 1; i <= n; ++i) {
    if ((i & 0x3f) == 0 && CheckInterrupt(false)) return kMergeBreak;
    m3d::HPgonRec* raw = nullptr;
    VisPgonOut pg{};
    std::memcpy(&pg, m3d::GetOHPgon(&raw, i), sizeof pg);
    if (pg.flags < 0) continue;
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

int16_t MergePgons(MergeList* current) {
  MergeList output;
  int32_t q = static_cast<int32_t>(current->descs.size()) - 1;
  const double eps = PolyEps();
  while (q >= 1) {
    LongOpSetValue(m3d::GetCHPgonNum());
    if (CheckInterrupt(false)) return kMergeBreak;
    output.Clear();
    const MergeDesc c = current->descs[static_cast<size_t>(q)];
    bool dropC = false;
    SetPolyRetainFirst(true);
    for (int32_t s = 1; s < q && !dropC; ++s) {
      const MergeDesc& sd = current->descs[static_cast<size_t>(s)];
      if (sd.source == c.source || (sd.body == c.body && sd.pgon == c.pgon)) {
        CopyMergeDesc(*current, s, &output);
        continue;
      }
      // The boxes apart: S is kept whole without asking the engine.
      if (sd.xMax < c.xMin - eps || c.xMax < sd.xMin - eps || sd.yMax < c.yMin - eps || c.yMax < sd.yMin - eps) {
        CopyMergeDesc(*current, s, &output);
        continue;
      }
      MergeDesc sCopy = sd;
      MergeDesc cCopy = c;
      MergeOut out{&output, &sd};
      const PolySink sink{AddMergeVertex, &out, AddMergeDesc, &out};
      const size_t descsBefore = output.descs.size(), vertsBefore = output.verts.size();
      int16_t relation = kPolyRelApart, rc = 0;
      for (int attempt = 0; attempt < 3; ++attempt) {
        output.descs.resize(descsBefore);
        output.verts.resize(vertsBefore);
        rc = PolyDifference(PolySource{&sCopy, MergeVertexAt, &current->verts},
                            PolySource{&cCopy, MergeVertexAt, &current->verts}, sink, &relation);
        if (rc != 1) break;
        SetPolyTolerances(PolyEps() / 10, PolyMinLen(), PolyFineEps(), PolyShortInv());
        SetPolyRetainFirst(true);
      }
      if (PolyEps() != eps) {
        SetPolyTolerances(eps, 0.00001, 0.00001, 50.0);
        SetPolyRetainFirst(true);
      }
      if (rc == -108) return kMergeFail;
      if (rc == 3) {
        dropC = true;
        break;
      }
      if (rc == 1) {
        // Given up: S is kept whole rather than lost.
        output.descs.resize(descsBefore);
        output.verts.resize(vertsBefore);
        CopyMergeDesc(*current, s, &output);
        continue;
      }
      if (rc == 2) continue;
      if (relation >= kPolyRelApart) {
        output.descs.resize(descsBefore);
        output.verts.resize(vertsBefore);
        CopyMergeDesc(*current, s, &output);
      }
    }
    SetPolyRetainFirst(false);
    if (dropC) {
      current->descs.pop_back();
      --q;
      continue;
    }
    if (WriteCHPgon(*current, c) != 0) return kMergeFail;
    std::swap(*current, output);
    q = static_cast<int32_t>(current->descs.size()) - 1;
  }
  return 0;
}

}  // namespace

int16_t RunMergePgonPass(int16_t text, bool withShadows) {
  const int32_t d = m3d::GetOHPgonNum();
  m3d::SetSlotRun(kMergePgonSlot, 1);
  if (withShadows && m3d::GetModelSlot(14) != m3d::kSlotComplete) withShadows = false;
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(text, 1, 600);
  LongOpNextPhase(text, d + 1);
  int16_t rc = InitPolyOps() == 0 ? 0 : kMergeFail;
  MergeList list;
  if (rc == 0) {
    SetPolyTolerances(0.0001, 0.00001, 0.00001, 50.0);
    m3d::EmptyCHPgons(true);
    const int16_t set = m3d::GetHPgonSet();
    m3d::UseOHPgons();
    rc = LoadMergePgons(withShadows, &list);
    if (set == 1) m3d::UseCHPgons();
    m3d::CloseOHPgonFile();
  }
  if (rc == 0) {
    rc = MergePgons(&list);
    m3d::ReverseCHPgons();
  }
  m3d::CloseCHPgonFile();
  if (ownProgress) LongOpStop();
  m3d::SetSlotRun(kMergePgonSlot, 0);
  if (rc == kMergeBreak) {
    m3d::SetModelFlag(true);
    m3d::SetModelSlot(kMergePgonSlot, 4);
    return kMergeFail;
  }
  if (rc != 0) {
    m3d::SetModelSlot(kMergePgonSlot, 0);
    return kMergeFail;
  }
  const bool any = m3d::GetCHPgonNum() > 0;
  m3d::SetModelFlag(any);
  m3d::SetModelSlot(kMergePgonSlot, any ? m3d::kSlotComplete : 0);
  return 0;
}

}  // namespace hline
