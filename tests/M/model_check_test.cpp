// The model check: a clean model reports nothing but its heading and "No problems found."; each kind
// of damage gives its line under the body's heading, and damage to a range ends that body's checks
// without reading past the arrays; deleted bodies, an empty model, the working copy, a break and
// missing callbacks.
#include "M/model_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "M/store/cut_test_bodies.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"

namespace model_check_test {

namespace {

using cut_test_bodies::AddMesh;
using cut_test_bodies::BoxMesh;

// Each test builds a small model in the store, damages single records in place through the
// pointers the getters return, runs the check and compares the lines it wrote. The check takes
// plain function callbacks, so the collected lines and the break countdown are globals shared by
// the callbacks and the tests. SetUp resets both, because they outlive a test. A test that wants a
// break has to set the countdown before it calls Check.
std::vector<std::string> gLines;
int gBreakAfter = -1;  // polls answered false before the break; -1 never

// Copies the text into a string of its own, so a collected line does not depend on the buffer it
// was passed in.
void Capture(const char* text) { gLines.emplace_back(text); }

// Appends a model material: its index.
int16_t AddMaterial() {
  const m3d::UmatRec r{};
  return m3d::AddUMAT(&r);
}
// Answers true once: with gBreakAfter = 3 three polls give false, the fourth gives true and leaves
// -1, after which polls give false again. A check that went on after the break would therefore run
// to its end and show its closing lines.
bool Break(bool) {
  if (gBreakAfter < 0) return false;
  return gBreakAfter-- == 0;
}

class ModelCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    // The store has to exist before a material can go in. The boxes refer to this material;
    // without it their material index would point at nothing.
    ASSERT_GT(AddMaterial(), 0);
    gLines.clear();
    gBreakAfter = -1;
  }
  void TearDown() override { m3d::ReleaseModelStore(); }

  // A closed unit box with its polygons numbered over the model, as a finished build leaves them.
  static int32_t AddBox(double x0) {
    const int32_t body = AddMesh(BoxMesh(x0, 0, 0, x0 + 1, 1, 1));
    ModelBody* b = nullptr;
    GetBody(&b, body);
    // The polygon range comes from a copy, so the loop does not rely on b staying valid while
    // other records are fetched.
    const ModelBody copy = *b;
    for (int32_t p = copy.pgonFirst; p <= copy.pgonLast; ++p) {
      ModelPgon* pg = nullptr;
      // The number is the polygon's index in the whole array, so a second box carries on where the
      // first one stopped.
      GetPgon(&pg, p)->gpgonId = p;
    }
    return body;
  }
  // Returns the pointer into the store, not the local's address, so a write such as Body(1)->color
  // = 0 changes the model itself.
  static ModelBody* Body(int32_t i) {
    ModelBody* b = nullptr;
    return GetBody(&b, i);
  }
  // p counts from 1 within the body, hence the - 1: Pgon(1, 2) is the record at pgonFirst + 1.
  static ModelPgon* Pgon(int32_t body, int32_t p) {
    ModelPgon* pg = nullptr;
    return GetPgon(&pg, Body(body)->pgonFirst + p - 1);
  }
  static ModelEdge* Edge(int32_t body, int32_t e) {
    ModelEdge* ed = nullptr;
    return GetEdge(&ed, Body(body)->edgeFirst + e - 1);
  }
  // Returns a copy of the lines, since the next call clears gLines.
  static std::vector<std::string> Check(bool verbose) {
    gLines.clear();
    CheckModel3D(GetIndStr, Capture, Break, verbose);
    return gLines;
  }
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Compares whole lines, the two-space indent of the body lines included.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ModelCheck, CleanBoxesGiveNoProblemLines) {
  AddBox(0);
  AddBox(3);
  const std::vector<std::string> plain = {"Model check of the model", "No problems found."};
  EXPECT_EQ(Check(false), plain);
  // Verbose adds nothing for clean closed boxes: Euler's count holds, every item is used.
  EXPECT_EQ(Check(true), plain);
}

TEST_F(ModelCheck, AModelWithoutBodiesWritesOnlyItsHeading) {
  m3d::ClearModel(false);
  // The clear must take the fixture's material too, or it could be reported as never used.
  ASSERT_EQ(GetUMATNum(), 0);
  EXPECT_EQ(Check(true), std::vector<std::string>{"Model check of the model"});
  SetSecondaryArrays(true);
  EXPECT_EQ(Check(true), std::vector<std::string>{"Model check of the working copy"});
}

TEST_F(ModelCheck, EachDamageGivesItsLineUnderTheBodyHeading) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string line;
  };
  // Vertex and polygon numbers in an edge are stored from 0 and reported from 1: v2 = 50 shows as
  // 51, pgon1 = -1 as polygon 0. INT32_MIN is tried as a vector index because a negative index
  // means a reversed normal, and its magnitude does not fit in an int32_t. The box spans 0 to 1,
  // so an upper x of 0.5 is too small and an upper z of 2 too wide.
  const Case cases[] = {
      {"colour 0", [] { Body(1)->color = 0; }, "  Colour out of range: 0"},
      {"material", [] { Body(1)->iumat = 7; }, "  Material index out of range: 7"},
      {"texture", [] { Body(1)->irtxt = -1; }, "  Texture index out of range: -1"},
      {"wrap",
       [] {
         ModelBext* x = nullptr;
         GetBext(&x, 1)->wrap = 120;
       },
       "  Texture wrap out of range: 120"},
      {"long vector",
       [] {
         // Vector 1 lies along z, so z = -2 gives the squared length 4, and z = 0 in the next case
         // leaves no length at all.
         ModelVect* v = nullptr;
         GetVect(&v, 1)->z = -2;
       },
       "  Vector 1 is no unit vector: squared length 4"},
      {"zero vector",
       [] {
         ModelVect* v = nullptr;
         GetVect(&v, 1)->z = 0;
       },
       "  Vector 1 has no length."},
      {"vector index", [] { Pgon(1, 1)->ivect = INT32_MIN; }, "  Vector index -2147483648 out of range in polygon 1"},
      {"polygon material", [] { Pgon(1, 2)->iumat = 5; }, "  Material index 5 out of range in polygon 2"},
      {"edge entry",
       [] {
         int32_t* e = nullptr;
         *GetPedg(&e, Body(1)->pedgFirst) = 40;
       },
       "  Polygon 1: edge 40 outside the body's edges 1 .. 12"},
      {"edge vertex", [] { Edge(1, 1)->v2 = 50; }, "  Edge 1: vertices 1 and 51 out of range"},
      {"edge colour", [] { Edge(1, 2)->color = 300; }, "  Colour 300 out of range at edge 2"},
      {"open side of a closed body", [] { Edge(1, 1)->pgon1 = -1; }, "  Side 1: no polygon (0) at edge 1 of a closed body"},
      {"polygon on both sides", [] { Edge(1, 1)->pgon2 = Edge(1, 1)->pgon1; }, "  Polygon 1 lies on both sides of edge 1"},
      {"box too small", [] { Body(1)->box[3] = 0.5f; }, "  The box does not hold the vertices in x."},
      {"box too wide", [] { Body(1)->box[5] = 2.0f; }, "  The box is wider than the vertices in z."},
      {"numbering", [] { Pgon(1, 2)->gpgonId = 9; }, "  Polygon numbering: base 0 + number 9, expected 2"},
      {"reversed normal", [] { Pgon(1, 1)->ivect = -1; }, "  Polygon 1: the outline runs the wrong way."},
      {"corner against the normal", [] { Pgon(1, 1)->ivect = -1; }, "  Polygon 1: its first corner turns against its normal."},
      {"edge walked twice the same way",
       [] {
         int32_t* e = nullptr;
         // The sign of an entry is the direction in which the polygon walks the edge. In a closed
         // body the two neighbours walk an edge in opposite directions, so flipping one entry
         // makes them agree.
         int32_t* first = GetPedg(&e, Body(1)->pedgFirst);
         *first = -*first;
       },
       "  Edge 1 is walked twice in the same direction."},
      {"clip polygons on a convex polygon", [] { Pgon(1, 3)->extra = m3d::NewPgonExtra(NewHdlClear(8)); },
       "  Polygon 3 is convex but has clip polygons."},
      {"smooth polygon", [] { Pgon(1, 4)->status |= 0x0002; }, "  A polygon has smooth edges, the body is not marked for them."},
  };
  for (const Case& c : cases) {
    // Starting from an empty model makes the new box body 1 and its records start at 1, which the
    // damage and the expected lines count on.
    m3d::ClearModel(false);
    if (GetUMATNum() == 0) AddMaterial();
    AddBox(0);
    c.damage();
    const std::vector<std::string> lines = Check(false);
    ASSERT_GE(lines.size(), 3u) << c.what << "\n" << Joined(lines);
    EXPECT_EQ(lines[1], "Body 1, type 5") << c.what << "\n" << Joined(lines);
    // Searches all the lines, because one damage can cause several: ivect = -1 gives both the
    // outline and the corner line.
    EXPECT_TRUE(Has(lines, c.line)) << c.what << "\n" << Joined(lines);
    EXPECT_FALSE(Has(lines, "No problems found.")) << c.what;
  }
}

TEST_F(ModelCheck, ARangeOutsideItsArrayEndsTheBodysChecks) {
  struct Case {
    const char* what;
    std::function<void(ModelBody*)> damage;
    std::string line;
  };
  // edgeLast = 13 is just one past the box's 12 edges, while INT32_MAX would overflow in a count
  // taken as last - first + 1. The final case uses 0 .. -1, the form of an empty range, so the
  // polygon range itself passes and the leftover polygon edges are what gets reported.
  const Case cases[] = {
      {"last vertex", [](ModelBody* b) { b->vertLast = 1 << 30; }, "  Last vertex out of range."},
      {"first vertex", [](ModelBody* b) { b->vertFirst = -3; }, "  First vertex out of range."},
      {"first polygon", [](ModelBody* b) { b->pgonFirst = 0; }, "  First polygon out of range."},
      {"last polygon", [](ModelBody* b) { b->pgonLast = INT32_MAX; }, "  Last polygon out of range."},
      {"last edge", [](ModelBody* b) { b->edgeLast = 13; }, "  Last edge out of range."},
      {"last vector", [](ModelBody* b) { b->vectLast = 100; }, "  Last vector out of range."},
      {"polygon edges", [](ModelBody* b) { b->pedgLast = INT32_MAX; }, "  Polygon edges out of range."},
      {"polygon edges without polygons", [](ModelBody* b) { b->pgonFirst = 0, b->pgonLast = -1; },
       "  Polygon edges without polygons."},
  };
  for (const Case& c : cases) {
    m3d::ClearModel(false);
    if (GetUMATNum() == 0) AddMaterial();
    AddBox(0);
    c.damage(Body(1));
    const std::vector<std::string> lines = Check(false);
    // The heading, the range line, and only the model's closing lines after it.
    ASSERT_GE(lines.size(), 3u) << c.what << "\n" << Joined(lines);
    EXPECT_EQ(lines[1], "Body 1, type 5") << c.what;
    EXPECT_EQ(lines[2], c.line) << c.what << "\n" << Joined(lines);
    // rfind with position 0 tests only the start of the line. Body lines begin with two spaces, so
    // a second one fails here, while model lines such as the unused materials pass.
    for (size_t k = 3; k < lines.size(); ++k) EXPECT_NE(lines[k].rfind("  ", 0), 0u) << c.what << "\n" << Joined(lines);
  }
}

TEST_F(ModelCheck, DeletedBodiesAreSilentUnlessVerbose) {
  AddBox(0);
  Body(1)->status |= kBodyDeleted;
  // The body is passed over; the material only it uses counts as unused.
  EXPECT_EQ(Check(false), (std::vector<std::string>{"Model check of the model", "Materials never used: 1"}));
  // Verbose: a clean deleted body writes no heading.
  EXPECT_EQ(Check(true), (std::vector<std::string>{"Model check of the model", "No problems found."}));
  ModelBody empty{};
  empty.status = kBodyDeleted;
  empty.color = 1;
  // The first indices stay 0, so a last index of -1 makes each range empty; 0 would mean a range
  // of one item.
  empty.pgonLast = empty.pedgLast = empty.edgeLast = empty.vertLast = empty.vectLast = -1;
  AddModelBody(false, &empty);
  ModelBext x{};
  AddModelBext(&x);
  const std::vector<std::string> lines = Check(true);
  EXPECT_TRUE(Has(lines, "Body 2 (deleted)")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "  The body is empty.")) << Joined(lines);
}

TEST_F(ModelCheck, ModelLevelLines) {
  AddBox(0);
  // A material no body uses, a vertex after the last body, a shadow body naming no body.
  AddMaterial();
  ModelBody shadow{};
  shadow.type = m3d::kTypeShadow;
  shadow.color = 1;
  shadow.pgonLast = shadow.pedgLast = shadow.edgeLast = shadow.vectLast = -1;
  // Has to be read before the extra vertex is added below. Read afterwards, it would give that
  // vertex to the shadow body and none would be left after the last body.
  shadow.vertFirst = shadow.vertLast = GetVertNum();  // shares the box's last vertex
  AddModelBody(false, &shadow);
  ModelBext x{};
  AddModelBext(&x);
  AddModelVert(false, 5, 5, 5);
  const std::vector<std::string> lines = Check(false);
  EXPECT_TRUE(Has(lines, "Body 2 (shadow body)")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "  Shadowed body out of range: 0")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Vertices after the last body: 1")) << Joined(lines);
  // The figure is a count, not an index: the box uses material 1, and the unused one is material
  // 2.
  EXPECT_TRUE(Has(lines, "Materials never used: 1")) << Joined(lines);
}

TEST_F(ModelCheck, ABreakEndsTheCheckQuietly) {
  AddBox(0);
  Body(1)->color = 0;
  gBreakAfter = 0;
  // The first poll already breaks, so the bad colour goes unreported and only the heading, written
  // before it, remains.
  EXPECT_EQ(Check(false), std::vector<std::string>{"Model check of the model"});
  // A break inside the body's loops: no closing lines.
  gBreakAfter = 3;
  const std::vector<std::string> lines = Check(false);
  EXPECT_FALSE(Has(lines, "No problems found.")) << Joined(lines);
  EXPECT_FALSE(Has(lines, "Materials never used: 1")) << Joined(lines);
}

TEST_F(ModelCheck, MissingCallbacksDoNothing) {
  AddBox(0);
  gLines.clear();
  // Calls the check directly, as Check always passes all three callbacks. Each call leaves out a
  // different one.
  CheckModel3D(nullptr, Capture, Break, true);
  CheckModel3D(GetIndStr, nullptr, Break, true);
  CheckModel3D(GetIndStr, Capture, nullptr, true);
  EXPECT_TRUE(gLines.empty());
}

}  // namespace

}  // namespace model_check_test
