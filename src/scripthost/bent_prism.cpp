/*
 * Unrolls the plan along x around the cylinder and emits the result as vertices, edges and
 * polygons of the body under construction. MakeBPrism checks the input, splits the points into
 * loops and orients them so that the inside lies on the left. MakePlan then cuts every edge at the
 * folds into nodes and pieces, and Build turns that plan into model items. The order matters:
 * Build reads the finished plan, and its polygons refer to edges by number, so all vertices and
 * shared edges exist before the first face. In a wire model Build stops after the edges.
 */
#include "scripthost/bent_prism.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "geom/arc_bending.h"
#include "geom/model_polygons.h"
#include "scripthost/body_builder.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"

namespace {

// Serves both as the smallest length that counts as a thickness or a coordinate difference and as
// the smallest radius allowed for the inner face.
constexpr double kMinLen = 0.00001;
// Strips of one call; a longer bend is refused rather than allowed to drive the tables.
constexpr int64_t kMaxStrips = 4096;

// A point of the contour plan: a contour point or the crossing of a contour edge with a fold line.
struct Node {
  double x, y;
  int16_t status;      // status of the contour point (the start point's for a crossing)
  int16_t edgeStatus;  // status of the contour edge it starts (as given, before any reversal)
  bool crossing;
  int64_t fold;    // crossings: the fold between strips fold and fold + 1
};

// A piece of a contour edge lying within one strip, from node a to node b.
struct Piece {
  // The direction a to b follows the oriented loop, so the inside is on the left; the side normals
  // and the strip loops both rely on it.
  int32_t a, b;
  int64_t strip;
};

// Each node starts exactly one piece, so both vectors end up with the same length. Indices in
// pieces point into nodes and stay valid as the vector grows.
struct Plan {
  std::vector<Node> nodes;
  std::vector<Piece> pieces;
};

// Shoelace sum, positive for a counter-clockwise loop. The rectangle (0,0), (2,0), (2,1), (0,1)
// sums to 4 and gives 2; walked the other way it gives -2.
double SignedArea(const std::vector<int32_t>& loop, const double* x, const double* y) {
  double s = 0;
  for (size_t k = 0; k < loop.size(); k++) {
    const int32_t i = loop[k], j = loop[(k + 1) % loop.size()];
    s += x[i] * y[j] - x[j] * y[i];
  }
  return s / 2;
}

class BentBuilder {
 public:
  // w_ is the angle of one strip, so a strip takes w_ * R_ of plan length along x.
  BentBuilder(int16_t kind, int16_t pen, double radius, int32_t segments, const Transf* tr, BodyBuildState* st)
      : kind_(kind), pen_(pen), R_(radius), w_(2 * M_PI / segments), tr_(tr), st_(st) {}

  // Strip k is centred on x = k * w_ * R_ and reaches half a strip to either side, which is why
  // MakePlan puts fold k at (k + 0.5) * w_ * R_. The two must agree, or a crossing would be
  // assigned to the wrong strip.
  int64_t StripOf(double x) const {
    int32_t k = 0;
    double px = 0, py = 0;
    CalcArcSegCount(&k, &px, x, 0, R_, w_, &py, false);
    return k;
  }
  // The bent position of plan point (x, y) on the face at z = f.
  gen_items::V3 Bend(double x, double y, double f) const {
    // The bending call measures its second coordinate towards the axis, so z is negated on the way
    // in and again on the way out.
    int32_t k = 0;
    double px = 0, pz = 0;
    CalcArcSegCount(&k, &px, x, -f, R_, w_, &pz, false);
    return gen_items::V3{px, y, -pz};
  }

  // Cuts every contour edge at the fold lines it crosses.
  // A reversed loop takes each edge's status from the point that started it as given.
  bool MakePlan(const std::vector<std::vector<int32_t>>& loops, const std::vector<bool>& reversed, const double* x,
                const double* y, const int16_t* status) {
    for (size_t li = 0; li < loops.size(); li++) {
      const std::vector<int32_t>& loop = loops[li];
      const int32_t first = static_cast<int32_t>(plan_.nodes.size());
      for (size_t k = 0; k < loop.size(); k++) {
        const int32_t i = loop[k], j = loop[(k + 1) % loop.size()];
        const int16_t s = status != nullptr ? status[i] : 15;
        const int16_t es = status != nullptr ? status[reversed[li] ? j : i] : 15;
        // In a reversed loop the edge from i to j was started by j in the given order, so its edge
        // status comes from j, while the point status stays with i.
        plan_.nodes.push_back(Node{x[i], y[i], s, es, false, 0});
        int64_t ka = StripOf(x[i]);
        const int64_t kb = StripOf(x[j]);
        if (std::llabs(kb - ka) > kMaxStrips) return false;
        const int64_t dir = kb > ka ? 1 : -1;
        // An edge within one strip skips this loop. That includes edges of constant x, so the
        // division by x[j] - x[i] below never meets a zero.
        while (ka != kb) {
          const int64_t fold = dir > 0 ? ka : ka - 1;
          // With w_ * R_ = 2, an edge from (0, 0) to (4, 8) goes from strip 0 to strip 2. It meets
          // fold 0 at x = 1 (t = 0.25, y = 2) and fold 1 at x = 3 (t = 0.75, y = 6), giving three
          // pieces in strips 0, 1 and 2.
          const double fx = (static_cast<double>(fold) + 0.5) * w_ * R_;
          const double t = (fx - x[i]) / (x[j] - x[i]);
          const int32_t prev = static_cast<int32_t>(plan_.nodes.size()) - 1;
          plan_.nodes.push_back(Node{fx, y[i] + t * (y[j] - y[i]), s, es, true, fold});
          plan_.pieces.push_back(Piece{prev, prev + 1, ka});
          ka += dir;
        }
        const int32_t last = static_cast<int32_t>(plan_.nodes.size()) - 1;
        // The next contour point has not been stored yet, but it will be the next node pushed,
        // hence last + 1. The last edge of a loop returns to the loop's first node.
        const int32_t next = k + 1 < loop.size() ? last + 1 : first;
        plan_.pieces.push_back(Piece{last, next, kb});
      }
    }
    return true;
  }

  int16_t Build(int16_t topMat, int16_t bottomMat, int16_t sideMat, double h, bool solid);

 private:
  // Returns a 1-based number, so that a minus sign can mean "walked backwards" and 0 stays free to
  // separate contours in a reference list. Callers test for a negative result.
  int32_t AddEdge(int32_t a, int32_t b, uint16_t status) {
    const int32_t e = AddStateEdge(pen_, a, b, -2, -2, status, st_);
    return e < 0 ? kFail : e + 1;
  }
  // A polygon whose edges learn it as one of their two polygons; 0 or -1111.
  int16_t AddFace(int16_t material, int32_t vect, int32_t n, const int32_t* refs, uint16_t status) {
    int32_t rel = 0;
    if (AddStatePgon(st_, material, 0, vect, n, refs, status, &rel) != 0) return kFail;
    LinkPgonEdges(st_, rel, n, refs);
    return 0;
  }
  // A local normal moved by the transformation; its signed 1-based number, or 0 on failure.
  int32_t AddNormal(gen_items::V3 n) {
    // The 1-based result lets a caller pass -n to use the same vector in the opposite direction.
    TransfVect3D(tr_, &n.x, &n.y, &n.z);
    const int32_t rel = AddStateVect(st_, n.x, n.y, n.z);
    return rel < 0 ? 0 : rel + 1;
  }

  int16_t kind_, pen_;
  double R_, w_;
  const Transf* tr_;
  BodyBuildState* st_;
  Plan plan_;
};

int16_t BentBuilder::Build(int16_t topMat, int16_t bottomMat, int16_t sideMat, double h, bool solid) {
  const bool thick = std::fabs(h) > kMinLen;
  // z[0] is the lower face and z[1] the upper one whatever the sign of h. A thin body uses z[0]
  // alone.
  const double z[2] = {h < 0 ? h : 0.0, h < 0 ? 0.0 : h};
  const int32_t faces = thick ? 2 : 1;
  const int32_t nn = static_cast<int32_t>(plan_.nodes.size()), np = static_cast<int32_t>(plan_.pieces.size());
  int64_t lo = plan_.pieces[0].strip, hi = lo;
  for (const Piece& p : plan_.pieces) {
    lo = std::min(lo, p.strip);
    hi = std::max(hi, p.strip);
  }
  // The check in MakePlan limits a single edge; this one limits the whole contour, which may
  // extend to both sides of x = 0.
  if (hi - lo >= kMaxStrips) return kFail;
  const int32_t strips = static_cast<int32_t>(hi - lo + 1);
  // Upper bounds, in 64 bits so that a large contour cannot overflow before the comparison. The 4
  // spare vertices are the texture reference points, and the second 2 * np covers the rises and
  // the possible diagonals. A thick square crossing one fold has 6 nodes and 6 pieces: 37 edges
  // are reserved and 20 are made.
  const int64_t verts = int64_t{faces} * nn + 4, edges = int64_t{faces} * 2 * np + (thick ? 2 * np : 0) + 1;
  const int64_t pgons = (thick ? 2 * np : 0) + int64_t{faces} * strips * 2;
  if (verts + edges + pgons > kMaxModelItems) return kFail;
  if (gen_items::BeginItems(st_, solid, static_cast<int32_t>(verts), static_cast<int32_t>(2 * np + strips + 1),
                            static_cast<int32_t>(edges), static_cast<int32_t>(2 * edges + 4 * pgons),
                            static_cast<int32_t>(pgons)) != 0)
    return kFail;
  const bool polys = GetMakePolygons();
  int16_t mTop = 0, mBottom = 0, mSide = 0;
  if (gen_items::MaterialOf(st_, pen_, topMat, &mTop) != 0 ||
      gen_items::MaterialOf(st_, pen_, thick ? bottomMat : topMat, &mBottom) != 0 ||
      gen_items::MaterialOf(st_, pen_, thick ? sideMat : topMat, &mSide) != 0)
    return kFail;
  // Taken before any face is added, so that FlipIfMirrored at the end can tell this call's
  // polygons from earlier ones.
  const int32_t pgonsBefore = gen_items::Count(st_->pgonFirst, st_->pgonLast);

  // Vertices: the nodes on each face, bent.
  std::vector<gen_items::V3> local(static_cast<size_t>(faces * nn));
  // Vertices are laid out face by face, nn per face, so node i of face f is v0 + f * nn + i. The
  // vert lambda and the side faces, which read local directly, depend on this layout.
  for (int32_t f = 0; f < faces; f++)
    for (int32_t i = 0; i < nn; i++) {
      const Node& d = plan_.nodes[static_cast<size_t>(i)];
      local[static_cast<size_t>(f * nn + i)] = Bend(d.x, d.y, z[f]);
    }
  const int32_t v0 = gen_items::AddPoints(st_, local.data(), faces * nn, tr_);
  if (v0 < 0) return kFail;
  auto vert = [&](int32_t f, int32_t i) { return v0 + f * nn + i; };

  // Texture reference: the axis and the outer face along the smallest y.
  double xmin = plan_.nodes[0].x, xmax = xmin, ymin = plan_.nodes[0].y, ymax = ymin;
  for (const Node& d : plan_.nodes) {
    xmin = std::min(xmin, d.x);
    xmax = std::max(xmax, d.x);
    ymin = std::min(ymin, d.y);
    ymax = std::max(ymax, d.y);
  }
  // Only a body without a texture reference gets one here. One that already has it is marked 99
  // instead, unless it is an element body whose type is already set.
  if (st_->coorKind == 0) {
    const gen_items::V3 coor[4] = {
        {0, ymin, -R_}, Bend(xmin, ymin, z[faces - 1]), Bend((xmin + xmax) / 2, ymin, z[faces - 1]), {0, ymax, -R_}};
    if (gen_items::AddCoorPoints(st_, 23, coor, 4, tr_) != 0) return kFail;
  } else if (!(kind_ == kBentElementBody && st_->bodyType != kBodyTypeUnset)) {
    st_->coorKind = 99;
  }

  // Edges along the pieces of each face, between the faces, and along the folds.
  std::vector<int32_t> pieceEdge(static_cast<size_t>(faces * np)), riseEdge(static_cast<size_t>(nn));
  for (int32_t f = 0; f < faces; f++)
    for (int32_t k = 0; k < np; k++) {
      const Piece& p = plan_.pieces[static_cast<size_t>(k)];
      const int16_t s = plan_.nodes[static_cast<size_t>(p.a)].edgeStatus;
      uint16_t es = 0;
      // Bit 1 of the status shows the edge on the lower face and bit 4 the one on the upper face;
      // without its bit the edge is still made, but with status 1, because the polygons need it.
      if ((s & (f == 0 ? 1 : 4)) == 0) es = 1;
      else if (kind_ == kBentElementBody && (s & 16) != 0) es = 512;
      const int32_t e = AddEdge(vert(f, p.a), vert(f, p.b), es);
      if (e < 0) return kFail;
      pieceEdge[static_cast<size_t>(f * np + k)] = e;
    }
  if (thick) {
    for (int32_t i = 0; i < nn; i++) {
      const Node& d = plan_.nodes[static_cast<size_t>(i)];
      // A rise at a fold crossing exists only because of the bending and gets status 2, as does a
      // contour point with bit 64. Other contour points get 0, and a clear bit 2 overrides both
      // with 1.
      uint16_t es = 2;
      if ((d.status & 2) == 0) es = 1;
      else if (!d.crossing && (d.status & 64) == 0) es = 0;
      if (kind_ == kBentElementBody) es |= 512;
      const int32_t e = AddEdge(vert(0, i), vert(1, i), es);
      if (e < 0) return kFail;
      riseEdge[static_cast<size_t>(i)] = e;
    }
  }
  // Crossings of each fold by ascending y, taken in pairs: the inside runs of the fold line.
  std::map<int64_t, std::vector<int32_t>> folds;
  // A closed loop crosses a fold an even number of times, so the crossings of each fold pair up.
  for (int32_t i = 0; i < nn; i++)
    if (plan_.nodes[static_cast<size_t>(i)].crossing) folds[plan_.nodes[static_cast<size_t>(i)].fold].push_back(i);
  struct Run {
    int64_t fold;
    int32_t low, high;
    int32_t edge[2];
  };
  std::vector<Run> runs;
  for (auto& [fold, ids] : folds) {
    std::stable_sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
      return plan_.nodes[static_cast<size_t>(a)].y < plan_.nodes[static_cast<size_t>(b)].y;
    });
    // Crossings at y = 0, 1, 2 and 3, as from an outline with a hole, give the runs 0 to 1 and 2
    // to 3; the gap between them is the hole and gets no edge.
    for (size_t k = 0; k + 1 < ids.size(); k += 2) {
      Run r{fold, ids[k], ids[k + 1], {0, 0}};
      for (int32_t f = 0; f < faces; f++) {
        r.edge[f] = AddEdge(vert(f, r.low), vert(f, r.high), 2);
        if (r.edge[f] < 0) return kFail;
      }
      runs.push_back(r);
    }
  }
  // Wire models end here: the side and strip faces, and the diagonals that only side faces need,
  // are left out.
  if (!polys) {
    gen_items::EndItems(st_, kind_, pen_, mSide, solid);
    return 0;
  }

  // Side faces, one per piece: a quadrangle where the piece bends into a plane, else two triangles.
  if (thick) {
    for (int32_t k = 0; k < np; k++) {
      const Piece& p = plan_.pieces[static_cast<size_t>(k)];
      const Node &a = plan_.nodes[static_cast<size_t>(p.a)], &b = plan_.nodes[static_cast<size_t>(p.b)];
      uint16_t ps = 0;
      // Without bit 8 the side face is still made, with status 1, and the body is noted as having
      // an open polygon. MakeBPrism has already cleared solid for such a contour.
      if ((a.edgeStatus & 8) == 0) {
        ps = 1;
        st_->openPgon = 1;
      }
      const int32_t lower = pieceEdge[static_cast<size_t>(k)], upper = pieceEdge[static_cast<size_t>(np + k)];
      const int32_t ra = riseEdge[static_cast<size_t>(p.a)], rb = riseEdge[static_cast<size_t>(p.b)];
      const gen_items::V3 &a0 = local[static_cast<size_t>(p.a)], &b0 = local[static_cast<size_t>(p.b)],
                          &b1 = local[static_cast<size_t>(nn + p.b)], &a1 = local[static_cast<size_t>(nn + p.a)];
      auto normal = [](const gen_items::V3& p1, const gen_items::V3& p2, const gen_items::V3& p3) {
        const gen_items::V3 u{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z}, v{p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
        gen_items::V3 c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const double len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        // A piece too short to span a plane would divide by zero here; it gets a fixed unit vector
        // instead.
        if (len < 1e-12) return gen_items::V3{0, -1, 0};
        return gen_items::V3{c.x / len, c.y / len, c.z / len};
      };
      // Strips are wider on the face further from the axis, so a slanting piece has different
      // directions on the two faces and its four corners do not share a plane. Pieces along x or
      // along y keep a plane side.
      const bool flat = std::fabs(a.y - b.y) < kMinLen || std::fabs(a.x - b.x) < kMinLen;
      if (flat) {
        // With the inside on the left, a piece running towards +x has its outside at -y. Taking
        // the normal from the direction alone avoids a cross product of very short sides.
        const gen_items::V3 nq =
            std::fabs(a.y - b.y) < kMinLen ? gen_items::V3{0, b.x > a.x ? -1.0 : 1.0, 0} : normal(a0, b0, b1);
        const int32_t vn = AddNormal(nq);
        // The walk is a0, b0, b1, a1. The upper edge was made from a1 to b1 and the rise at a from
        // a0 to a1, so both are taken backwards.
        const int32_t refs[4] = {lower, rb, -upper, -ra};
        if (vn == 0 || AddFace(mSide, vn, 4, refs, ps) != 0) return kFail;
      } else {
        const int32_t diag = AddEdge(vert(0, p.a), vert(1, p.b), 2);
        if (diag < 0) return kFail;
        const int32_t n1 = AddNormal(normal(a0, b0, b1)), n2 = AddNormal(normal(a0, b1, a1));
        // The diagonal runs from a0 to b1; one triangle uses it backwards and the other forwards,
        // so both keep the same sense of rotation.
        const int32_t t1[3] = {lower, rb, -diag}, t2[3] = {diag, -upper, -ra};
        if (n1 == 0 || n2 == 0 || AddFace(mSide, n1, 3, t1, ps) != 0 ||
            AddFace(mSide, n2, 3, t2, ps) != 0)
          return kFail;
      }
    }
  }

  // Strip faces: the pieces within the strip and the fold runs on its borders, chained into loops
  // that keep the inside on their left (a run on the strip's upper fold rises, on its lower falls).
  for (int64_t l = lo; l <= hi; l++) {
    // Strip l is tangent at angle l * w_, so strip 0 faces straight up along z. One vector serves
    // both faces, negated for the lower one.
    const double ang = static_cast<double>(l) * w_;
    const int32_t vn = AddNormal(gen_items::V3{std::sin(ang), 0, std::cos(ang)});
    if (vn == 0) return kFail;
    for (int32_t f = 0; f < faces; f++) {
      struct Half {
        int32_t from, to, ref;
        bool used;
      };
      std::vector<Half> halves;
      for (int32_t k = 0; k < np; k++) {
        const Piece& p = plan_.pieces[static_cast<size_t>(k)];
        if (p.strip == l) halves.push_back(Half{p.a, p.b, pieceEdge[static_cast<size_t>(f * np + k)], false});
      }
      for (const Run& r : runs) {
        // Fold l is the border towards larger x, fold l - 1 the one towards smaller x. The same
        // run edge is thus used once in each direction by the two strips that share it.
        if (r.fold == l) halves.push_back(Half{r.low, r.high, r.edge[f], false});
        if (r.fold == l - 1) halves.push_back(Half{r.high, r.low, -r.edge[f], false});
      }
      std::unordered_map<int32_t, std::vector<size_t>> leaving;
      for (size_t m = 0; m < halves.size(); m++) leaving[halves[m].from].push_back(m);
      std::vector<int32_t> refs;
      for (size_t start = 0; start < halves.size(); start++) {
        if (halves[start].used) continue;
        // A 0 ends the previous contour before the next starts, so a hole within the strip or a
        // separate part of the outline becomes a further contour of the same polygon.
        if (!refs.empty()) refs.push_back(0);
        size_t cur = start;
        // Following unused halves from end node to start node closes the loop by itself, since its
        // first half is already used. The guard bounds the walk by the number of halves.
        for (size_t guard = 0; guard <= halves.size(); guard++) {
          halves[cur].used = true;
          refs.push_back(halves[cur].ref);
          size_t next = halves.size();
          for (size_t m : leaving[halves[cur].to])
            if (!halves[m].used) {
              next = m;
              break;
            }
          if (next == halves.size()) break;
          cur = next;
        }
      }
      if (refs.empty()) continue;
      const int32_t cnt = static_cast<int32_t>(refs.size());
      // The loops were chained as seen from above; the lower face is seen from below, so its
      // contours turn round to match the negated normal.
      if (f == 0) ReverseRefContours(cnt, refs.data());
      uint16_t ps = 0;
      for (int32_t r : refs) ps = r == 0 ? kPgonHasHoles : ps;
      if (AddFace(f == 0 ? mTop : mBottom, f == 0 ? -vn : vn, cnt, refs.data(), ps) != 0)
        return kFail;
    }
  }
  gen_items::FlipIfMirrored(st_, tr_, pgonsBefore);

  // An element body keeps the type its element has already given it.
  const int16_t typeBefore = st_->bodyType;
  // EndItems may set the body type, so the saved one is put back after it and not before.
  gen_items::EndItems(st_, kind_, pen_, mSide, solid);
  if (kind_ == kBentElementBody && typeBefore != kBodyTypeUnset) st_->bodyType = typeBefore;
  if (mTop != mSide || mBottom != mSide) st_->status |= kBodyManyMaterials;
  return 0;
}

}  // namespace

int16_t MakeBPrism(int16_t kind, int16_t, int16_t pen, int16_t topMat, int16_t bottomMat, int16_t sideMat, int32_t n,
                   double* x, double* y, int16_t* status, double h, double radius, int16_t segments, const Transf* tr,
                   BodyBuildState* st) {
  // At least three points are needed for a loop and three segments for a full turn.
  if (st == nullptr || x == nullptr || y == nullptr || n < 3 || n > kMaxModelItems || segments < 3) return kFail;
  if (!std::isfinite(h) || !std::isfinite(radius)) return kFail;
  // The face nearest the axis decides: with radius 2, h = -1.5 leaves 0.5 and passes, while h =
  // -2.5 is refused. Writing the test as a negated comparison also refuses a NaN.
  const double inner = h < 0 ? radius + h : radius;
  if (!(inner >= kMinLen)) return kFail;
  bool solid = std::fabs(h) > kMinLen;
  std::vector<std::vector<int32_t>> loops;
  try {
    std::vector<int32_t> loop;
    for (int32_t i = 0; i < n; i++) {
      // Points further along than the strip limit are refused before their strip number is taken.
      if (!std::isfinite(x[i]) || !std::isfinite(y[i]) ||
          std::fabs(x[i]) / (radius * 2 * M_PI / segments) > static_cast<double>(kMaxStrips))
        return kFail;
      loop.push_back(i);
      if (status != nullptr && (status[i] & 8) == 0) solid = false;
      // A negative status ends a loop at that point, and the last point ends the final loop in any
      // case. Loops of fewer than three points are dropped.
      if ((status != nullptr && status[i] < 0) || i == n - 1) {
        if (loop.size() >= 3) loops.push_back(loop);
        loop.clear();
      }
    }
    if (loops.empty()) return kFail;
    // The outline runs counter-clockwise, the holes clockwise.
    std::vector<bool> reversed(loops.size(), false);
    for (size_t k = 0; k < loops.size(); k++) {
      const double a = SignedArea(loops[k], x, y);
      if ((k == 0) != (a > 0)) {
        // The first point stays in place and only the rest is turned, so the loop still starts at
        // the same node. MakePlan needs the reversed flag to find the right edge statuses.
        std::reverse(loops[k].begin() + 1, loops[k].end());
        reversed[k] = true;
      }
    }
    BentBuilder b(kind, pen, radius, segments, tr, st);
    if (!b.MakePlan(loops, reversed, x, y, status)) return kFail;
    return b.Build(topMat, bottomMat, sideMat, h, solid);
  } catch (const std::bad_alloc&) {
    // Catches a failed allocation in the plan or in Build as well; items already added to the body
    // by then are not removed here.
    st->status |= kBodyAddFailed;
    return kFail;
  }
}
