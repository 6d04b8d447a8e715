// The decomposition's results pinned on a table of polygons: the same triangles (every coordinate,
// in the same order) and the same verdicts, whatever is done to make the sweep faster. Each case
// keeps a 64-bit digest of what the sweep gave; MX_PRINT_DIGESTS=1 prints the digests of a run.
// Outlines that run out to the tip of a needle and straight back keep the tip (it does not lie
// between its neighbours), so a needle of no width is refused.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "geom/polygon_decomp.h"
#include "support/polygon_shapes.h"

namespace polygon_decomp_results_test {

namespace {

using shapes::Poly;

// An order-sensitive 64-bit hash that folds in raw bytes. It compares bit patterns, not values: a
// coordinate that changes from 0.0 to -0.0, or in its last bit, gives another digest, and so does
// the same set of triangles in another order. No tolerance applies, unlike the area checks usual
// in geometry tests.
struct Digest {
  // The start value and the multiplier below are built into each pinned number in the table, so
  // changing either one invalidates all the rows at once.
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    // The byte is mixed in before the multiplication, so it affects the bits that later bytes are
    // combined with; this is what makes the order count. A length of zero leaves h as it was.
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Counts and verdicts are widened to eight bytes before hashing, so an int32_t count of 2 adds
  // the bytes of the 64-bit value 2. The bytes go in as they lie in memory, which ties the digests
  // to the machine's byte order.
  void Add(int64_t v) { Add(&v, sizeof v); }
};

// Triangles and verdicts of a plan polygon: TriangulatePoly's count and every triangle, then
// DecomposePoly's verdict (on a copy, which it reorients in place).
uint64_t PlanDigest(const Poly& p) {
  Digest d;
  // Stays null if the triangulation hands back no block; then the digest is made of the count and
  // the verdict alone.
  Coord* tris = nullptr;
  int32_t n = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris);
  // The count goes in before the triangles, so a result without triangles still leaves its return
  // value in the digest.
  d.Add(n);
  if (tris != nullptr) {
    // Three corners per triangle, taken in the order the sweep wrote them: n = 2 hashes 6 Coord
    // values. Starting a triangle at another corner changes the digest even though the shape is
    // the same.
    d.Add(tris, static_cast<size_t>(n) * 3 * sizeof(Coord));
    // The block belongs to this caller once TriangulatePoly returns, and it has to be hashed
    // before it is given back.
    DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
  }
  // The copy keeps p as it was made, because the caller passes the same polygon to EdgeListDigest
  // afterwards and a reversed contour would change that second digest.
  Poly copy = p;
  d.Add(DecomposePoly(copy.nContours(), copy.ends.data(), copy.nPoints(), copy.coords.data()));
  return d.h;
}

// The output list of the model sweep, which keeps its triangles even where the polygon is found
// invalid: the plan polygon's first contour lifted into z = 0 as a model edge list.
uint64_t EdgeListDigest(const Poly& p) {
  // The model is shared state, and the edges below name their vertices by numbers counted from 0.
  // Emptying it first makes those numbers fit this polygon, whatever an earlier case left behind.
  ResetModel3D();
  // The index of the last point of the first contour, as points are counted from 1. Later contours
  // are not read, which is why "square" and "square with hole" have the same edge digest.
  int32_t n = p.ends[1];
  // Stops before point n, so the ring has n - 1 vertices. With n = 5, points 1 to 4 become
  // vertices 0 to 3.
  for (int32_t i = 1; i < n; i++) AddModelVert(false, p.coords[i].x, p.coords[i].y, 0.0);
  std::vector<int32_t> entries;
  for (int32_t i = 0; i < n - 1; i++) {
    // The modulus closes the ring: with n = 5 the edges join 0-1, 1-2, 2-3 and 3-0, the last one
    // returning to the first vertex without needing a vertex for point n.
    ModelEdge e{0, 0, i, (i + 1) % (n - 1), -1, -1};
    AddModelEdge(false, &e);
    // The entries count edges from 1 while the loop counts from 0, so edge 0 is listed as 1.
    entries.push_back(i + 1);
  }
  // The normal of the plane z = 0 in which the vertices were placed.
  const Coord3D up{0, 0, 1};
  // Starts zeroed so that the test on hdl below can tell whether the sweep made a list at all.
  DynArr list{};
  Digest d;
  // The verdict is hashed first and whatever its value; the list follows if there is one, even for
  // a polygon the sweep rejects.
  d.Add(DecomposeEdgeList(entries.data(), static_cast<int32_t>(entries.size()), 0, 1, GetEdge, GetVert, &up, &list));
  if (list.hdl != nullptr) {
    // Takes count + 1 integers from the start of the block, one more than the count: a count of 6
    // hashes 7 integers, or 28 bytes. The list holds integers, not coordinates, so different
    // shapes can share an edge digest, as the square and the regular 7-gon do.
    d.Add(*list.hdl, static_cast<size_t>(list.count + 1) * sizeof(int32_t));
    FreeDynArr(&list);
  }
  // Leaves the shared model empty, so that neither the next case nor another test in the same
  // program finds this polygon in it.
  ResetModel3D();
  return d.h;
}

// Random polygons on a small integer grid: many equal x and y, and self-intersecting outlines.
Poly RandomGridPolygon(uint32_t seed, int n) {
  // The generator's sequence for a seed is fixed by the C++ standard, but the way a distribution
  // turns it into numbers is left to the library. Another standard library may therefore build
  // other polygons from the same seeds and miss the pinned digests.
  std::mt19937 rng(seed);
  // Both limits are included, giving 13 values per axis and 169 possible points. Repeated points
  // and corners in line are left in, since they are part of what these cases exercise.
  std::uniform_int_distribution<int> coord(0, 12);
  std::vector<Coord> c;
  // The braces fix the order of the two draws: x first, then y. Drawing them in another order
  // would give another polygon for the same seed.
  for (int i = 0; i < n; i++) c.push_back({static_cast<double>(coord(rng)), static_cast<double>(coord(rng))});
  Poly p;
  p.Add(c);
  return p;
}

// Random stars with holes, like the plans' room polygons.
Poly RandomStarWithHoles(uint32_t seed) {
  std::mt19937 rng(seed);
  // All stars of a polygon draw from the one generator, held by reference, so the outline must be
  // built before the holes and the holes in order. An extra draw anywhere shifts the radii that
  // follow.
  auto star = [&](int n, Coord c, double r0, double r1) {
    std::uniform_real_distribution<double> rad(r0, r1);
    std::vector<Coord> out;
    for (int i = 0; i < n; i++) {
      // Angles grow with i, so outline and holes alike run counter-clockwise, unlike the clockwise
      // hole of "square with hole". The digests also depend on the last bits of cos and sin, which
      // can differ between math libraries.
      double a = kTwoPi * i / n, r = rad(rng);
      out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
  };
  Poly p;
  // From 5 to 44 corners. Seed 7 gives 12 corners and three holes of 10, 11 and 3 corners; seed 4
  // gives 9 corners and no hole.
  p.Add(star(5 + static_cast<int>(seed % 40), {0, 0}, 5.0, 10.0));
  // The centres lie at least 4 apart and hole radii stay within 1.4, so holes cannot meet. A hole
  // reaches at most about 2.83 + 1.4 = 4.23 from the origin, while an outline of six or more
  // corners stays at least 5 cos 30° = 4.33 away. Five corners occur only when the seed is a
  // multiple of 40, which gives no holes.
  const Coord centres[] = {{-2.0, -2.0}, {2.0, 2.0}, {2.0, -2.0}};
  // seed % 4 is at most 3, the number of centres, so h stays within the array. A larger modulus
  // would need more centres.
  for (uint32_t h = 0; h < seed % 4; h++) p.Add(star(3 + static_cast<int>((seed + h) % 9), centres[h], 0.3, 1.4));
  return p;
}

Poly ReadPolyFile(const std::string& path) {
  std::ifstream in(path);
  // Starts with one empty contour so that back() is valid from the first line on.
  std::vector<std::vector<Coord>> contours(1);
  std::string line;
  while (std::getline(in, line)) {
    // A line starting with # is passed over without ending the contour, so a remark may stand
    // between two points.
    if (!line.empty() && line[0] == '#') continue;
    if (line.empty()) {
      // A blank line ends a contour only if it has points; several blank lines in a row, or blank
      // lines at the top, add nothing.
      if (!contours.back().empty()) contours.emplace_back();
      continue;
    }
    std::istringstream ls(line);
    Coord c;
    ls >> c.x >> c.y;
    contours.back().push_back(c);
  }
  Poly p;
  for (const auto& c : contours) {
    // A blank line at the end of the file leaves an empty last contour, which is dropped here.
    if (!c.empty()) p.Add(c);
  }
  return p;
}

// One row of the table: a polygon and the two digests expected for it. The polygon is kept as a
// function and built only when its turn comes, so no data file is read while the table is being
// filled.
struct Case {
  std::string name;
  std::function<Poly()> make;
  uint64_t plan;
  uint64_t edges;
};

TEST(DecompositionResults, StayTheSame) {
  const char* dir = std::getenv("MX_TEST_DATA");
  // Ends the test here if the variable is unset, because the file cases build a std::string from
  // dir, which must not be null.
  ASSERT_NE(dir, nullptr);
  // The inner lambda copies dir and f, since it runs after this call has returned and a reference
  // to the parameter f would then dangle. The copied f is just a pointer, so callers pass string
  // literals, which last for the whole run.
  auto file = [&](const char* f) { return [=] { return ReadPolyFile(std::string(dir) + "/polygons/" + f); }; };
  // Each row gives name, maker, plan digest and edge digest. Equal digests in several rows are
  // expected: "bow-tie" and "hole outside" share a plan digest because the sweep gave the same
  // bytes for both. Such a value pins the outcome but does not tell one of these polygons from
  // another.
  std::vector<Case> cases = {
      {"square", [] { Poly p; p.Add({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); return p; }, 0x47beb093a3e754e1ull, 0x47fe0d7eaf8e51e3ull},
      {"square with hole", [] { Poly p; p.Add({{0, 0}, {4, 0}, {4, 4}, {0, 4}}); p.Add({{1, 1}, {1, 3}, {3, 3}, {3, 1}}); return p; }, 0x722bd5b529e4091aull, 0x47fe0d7eaf8e51e3ull},
      {"L clockwise with hole", [] { Poly p; p.Add({{0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}, {0, 0}}); p.Add({{2, 0.2}, {2.5, 0.2}, {2.5, 0.7}, {2, 0.7}}); return p; }, 0xaf0d8688f8274c2cull, 0xa21be3a779a78c59ull},
      {"bow-tie", [] { Poly p; p.Add({{0, 0}, {2, 0}, {4, 2}, {6, 2}, {6, 0}, {4, 0}, {2, 2}, {0, 2}}); return p; }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"hole crossing the outline", [] { Poly p; p.Add({{0, 0}, {4, 0}, {4, 4}, {0, 4}}); p.Add({{3, 1}, {3, 2}, {5, 2}, {5, 1}}); return p; }, 0x5836b45196fdacfbull, 0x47fe0d7eaf8e51e3ull},
      {"hole outside", [] { Poly p; p.Add({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); p.Add({{3, 3}, {3, 4}, {4, 4}, {4, 3}}); return p; }, 0x5836b45196fdacfbull, 0x47fe0d7eaf8e51e3ull},
      {"wavy star 12", [] { return shapes::WavyStar(12); }, 0x1810c722af1a99b3ull, 0x98273d860f0a56feull},
      {"wavy star 101", [] { return shapes::WavyStar(101); }, 0x48581cbc435f2fb4ull, 0x43a2e8f7e439c45cull},
      {"wavy star 1000", [] { return shapes::WavyStar(1000); }, 0x46dfc2905350c11full, 0x3f706848947484a9ull},
      {"comb 20", [] { return shapes::Comb(20); }, 0xcd5484fe04170316ull, 0xc0572c6461358696ull},
      {"comb across 20", [] { return shapes::CombAcross(20); }, 0xc10b82fad182954dull, 0xa1bf6136469cde26ull},
      {"comb 400", [] { return shapes::Comb(400); }, 0xaf3039b17fce1bf1ull, 0x2360430de39ea15full},
      {"comb across 400", [] { return shapes::CombAcross(400); }, 0x12f8ca37af454514ull, 0x266862f74c34bd0cull},
      {"holes 40", [] { return shapes::Holes(40); }, 0x9e46409feca3cc9bull, 0x47fe0d7eaf8e51e3ull},
      {"square holes 40", [] { return shapes::SquareHoles(40); }, 0x26ef8f6873223bdaull, 0x47fe0d7eaf8e51e3ull},
      {"holes 400", [] { return shapes::Holes(400); }, 0xb40c4b2050749156ull, 0x47fe0d7eaf8e51e3ull},
      {"square holes 400", [] { return shapes::SquareHoles(400); }, 0x5d968d78d810bd26ull, 0x47fe0d7eaf8e51e3ull},
      {"regular 3-gon", [] { return shapes::RegularPolygon(3); }, 0x5c9d91a91699db2aull, 0x47fe0d7eaf8e51e3ull},
      {"regular 7-gon", [] { return shapes::RegularPolygon(7); }, 0x8654911e281d7e3aull, 0x47fe0d7eaf8e51e3ull},
      {"regular 64-gon", [] { return shapes::RegularPolygon(64); }, 0x72711020313328d4ull, 0x47fe0d7eaf8e51e3ull},
      {"regular 500-gon", [] { return shapes::RegularPolygon(500); }, 0x56c09a061bdb8456ull, 0x47fe0d7eaf8e51e3ull},
      {"touching_hole_vertex.poly", file("touching_hole_vertex.poly"), 0xb7cb220998f73d92ull, 0x47fe0d7eaf8e51e3ull},
      {"spiral.poly", file("spiral.poly"), 0xb6d7bbb8f72639e7ull, 0xdd660fb86a07a9deull},
      {"zigzag_vertical_edges.poly", file("zigzag_vertical_edges.poly"), 0x69fc9e01448aa417ull, 0xde627026d7387283ull},
      {"equal_x_columns.poly", file("equal_x_columns.poly"), 0x8778121f8df33cefull, 0x1258d19c259b1a00ull},
      {"near_collinear_fan.poly", file("near_collinear_fan.poly"), 0xa1d75b6d0af33b5ull, 0x6a50e4a8612f5a4bull},
      {"hole_bridge_on_same_x.poly", file("hole_bridge_on_same_x.poly"), 0xd48deadc195b5849ull, 0x3d5738ac11aabe2full},
      {"star with holes 1", [] { return RandomStarWithHoles(1); }, 0xabe28940638ea06eull, 0x47fe0d7eaf8e51e3ull},
      {"star with holes 2", [] { return RandomStarWithHoles(2); }, 0x7c4b378ca1732c0bull, 0x47fe0d7eaf8e51e3ull},
      {"star with holes 3", [] { return RandomStarWithHoles(3); }, 0xb98be11adeb262f5ull, 0x869513df4f553366ull},
      {"star with holes 4", [] { return RandomStarWithHoles(4); }, 0xad94b56b2d941187ull, 0x3eb7263ed2390d41ull},
      {"star with holes 5", [] { return RandomStarWithHoles(5); }, 0x58dd256881692c14ull, 0x9917a14002784e95ull},
      {"star with holes 6", [] { return RandomStarWithHoles(6); }, 0x0e29a8564673caf6ull, 0xe7227bb866d29b3bull},
      {"star with holes 7", [] { return RandomStarWithHoles(7); }, 0x38bafb767cca6e1bull, 0x0e98f8caf5aead00ull},
      {"star with holes 8", [] { return RandomStarWithHoles(8); }, 0x953ab53c4a9b9b21ull, 0x3b54289b3214d331ull},
      {"star with holes 9", [] { return RandomStarWithHoles(9); }, 0x963670ba98b78337ull, 0x178ecf8542e224baull},
      {"star with holes 10", [] { return RandomStarWithHoles(10); }, 0xa1e7ca18cf1404f6ull, 0x87e0c8d805cc1ef3ull},
      {"star with holes 11", [] { return RandomStarWithHoles(11); }, 0x4c9e4ffda2ec1e87ull, 0x9a1c503d96572d06ull},
      {"star with holes 12", [] { return RandomStarWithHoles(12); }, 0xddcfa24a21a71f2bull, 0xfee8dfe41e1c02caull},
      {"star with holes 13", [] { return RandomStarWithHoles(13); }, 0x9d2c9305e2f6725eull, 0x7adf8e8059af40f3ull},
      {"star with holes 14", [] { return RandomStarWithHoles(14); }, 0x216e56bc8984bfd2ull, 0x07be6f130c4bb71cull},
      {"star with holes 15", [] { return RandomStarWithHoles(15); }, 0x76458af7929dbf53ull, 0x45f4a853f5463cedull},
      {"star with holes 16", [] { return RandomStarWithHoles(16); }, 0x4496fe55aff6780cull, 0x04918b3041956c96ull},
      {"star with holes 17", [] { return RandomStarWithHoles(17); }, 0x27a892972739fc38ull, 0x6e01b0179017cb3aull},
      {"star with holes 18", [] { return RandomStarWithHoles(18); }, 0x3a9a5ca74e9c3240ull, 0xeed57f9167847e97ull},
      {"star with holes 19", [] { return RandomStarWithHoles(19); }, 0x563a2094d39daabcull, 0x616e0f0dd710e2d7ull},
      {"star with holes 20", [] { return RandomStarWithHoles(20); }, 0x459134f8472d1fbdull, 0xa36454668d2bed41ull},
      {"star with holes 21", [] { return RandomStarWithHoles(21); }, 0x08ecebefd04cb1deull, 0x160077e73d9adb6eull},
      {"star with holes 22", [] { return RandomStarWithHoles(22); }, 0xee9ac9e96fe907b3ull, 0x0e4f92fdbed73bcaull},
      {"star with holes 23", [] { return RandomStarWithHoles(23); }, 0x46a37fb1d30c84c9ull, 0xab23d331f1d1e7c7ull},
      {"star with holes 24", [] { return RandomStarWithHoles(24); }, 0x3aac3f99e92683a7ull, 0x94320f87ec9c773bull},
      {"grid polygon 1", [] { return RandomGridPolygon(1, 5); }, 0x5ecb49c72ef24355ull, 0xa21be3a779a78c59ull},
      {"grid polygon 2", [] { return RandomGridPolygon(2, 6); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 3", [] { return RandomGridPolygon(3, 7); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 4", [] { return RandomGridPolygon(4, 8); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 5", [] { return RandomGridPolygon(5, 9); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 6", [] { return RandomGridPolygon(6, 10); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 7", [] { return RandomGridPolygon(7, 11); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 8", [] { return RandomGridPolygon(8, 12); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 9", [] { return RandomGridPolygon(9, 13); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 10", [] { return RandomGridPolygon(10, 14); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 11", [] { return RandomGridPolygon(11, 15); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 12", [] { return RandomGridPolygon(12, 16); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 13", [] { return RandomGridPolygon(13, 17); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 14", [] { return RandomGridPolygon(14, 18); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 15", [] { return RandomGridPolygon(15, 19); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 16", [] { return RandomGridPolygon(16, 20); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 17", [] { return RandomGridPolygon(17, 4); }, 0x2a3aee433a2743a9ull, 0x47fe0d7eaf8e51e3ull},
      {"grid polygon 18", [] { return RandomGridPolygon(18, 5); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 19", [] { return RandomGridPolygon(19, 6); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 20", [] { return RandomGridPolygon(20, 7); }, 0x18b6448d53b502f9ull, 0xa21be3a779a78c59ull},  // a needle: its tip stays
      {"grid polygon 21", [] { return RandomGridPolygon(21, 8); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 22", [] { return RandomGridPolygon(22, 9); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 23", [] { return RandomGridPolygon(23, 10); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 24", [] { return RandomGridPolygon(24, 11); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 25", [] { return RandomGridPolygon(25, 12); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 26", [] { return RandomGridPolygon(26, 13); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 27", [] { return RandomGridPolygon(27, 14); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 28", [] { return RandomGridPolygon(28, 15); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 29", [] { return RandomGridPolygon(29, 16); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 30", [] { return RandomGridPolygon(30, 17); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 31", [] { return RandomGridPolygon(31, 18); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 32", [] { return RandomGridPolygon(32, 19); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 33", [] { return RandomGridPolygon(33, 20); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 34", [] { return RandomGridPolygon(34, 4); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},  // a needle: refused
      {"grid polygon 35", [] { return RandomGridPolygon(35, 5); }, 0x0d3e452a7f369d3eull, 0xffaaa804297e06d9ull},
      {"grid polygon 36", [] { return RandomGridPolygon(36, 6); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 37", [] { return RandomGridPolygon(37, 7); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 38", [] { return RandomGridPolygon(38, 8); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
      {"grid polygon 39", [] { return RandomGridPolygon(39, 9); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},  // a needle: refused
      {"grid polygon 40", [] { return RandomGridPolygon(40, 10); }, 0x5836b45196fdacfbull, 0xa21be3a779a78c59ull},
  };
  // Only the presence of the variable counts, so setting it to 0 also turns printing on.
  const bool print = std::getenv("MX_PRINT_DIGESTS") != nullptr;
  for (const Case& c : cases) {
    Poly p = c.make();
    uint64_t plan = PlanDigest(p), edges = EdgeListDigest(p);
    // Printed before the comparison, so a run with mismatches still lists the digests of all
    // cases. The values are padded to 16 hex digits and need the ull suffix when copied into the
    // table.
    if (print) std::printf("%s 0x%016" PRIx64 " 0x%016" PRIx64 "\n", c.name.c_str(), plan, edges);
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run shows every case
    // that changed and whether the plan side, the model side or both moved.
    EXPECT_EQ(plan, c.plan) << c.name << ": the plan polygon's triangles or verdict changed";
    EXPECT_EQ(edges, c.edges) << c.name << ": the model sweep's output list changed";
  }
}

}  // namespace

}  // namespace polygon_decomp_results_test
