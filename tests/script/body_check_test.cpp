// The topology check of stored bodies, on bodies put together item by item through the model builder.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "scripthost/body_builder.h"
#include "scripthost/body_check.h"
#include "scripthost/model_builder.h"

namespace body_check_test {

namespace {

// Texts that name their item and show the numbers, so a test sees which message came with what.
bool NumberedText(char* buf, int16_t listId, int16_t n) {
  if (listId != kBodyCheckList) return false;
  std::snprintf(buf, kBodyCheckTextSize, "m%d %%d %%d %%d", n);
  return true;
}

class BodyCheckTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetModel3D();
    st_ = BodyBuildState{};
    st_.modelKind = 2;
    ResetBody3D(&st_);
    SetMakePolygons(2);
    ResetRepeatCheck();
  }
  void TearDown() override { ResetModel3D(); }
  // A unit cube: 8 vertices, 3 vectors, 12 edges with both polygons, 6 outward quads.
  void AddCube() {
    const double p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& v : p) AddStateVert(&st_, v[0], v[1], v[2]);
    AddStateVect(&st_, 1, 0, 0);
    AddStateVect(&st_, 0, 1, 0);
    AddStateVect(&st_, 0, 0, 1);
    const int32_t e[12][4] = {{0, 1, 0, 2}, {1, 2, 0, 3}, {2, 3, 0, 4}, {3, 0, 0, 5}, {4, 5, 1, 2}, {5, 6, 1, 3},
                              {6, 7, 1, 4}, {7, 4, 1, 5}, {0, 4, 2, 5}, {1, 5, 2, 3}, {2, 6, 3, 4}, {3, 7, 4, 5}};
    for (const auto& x : e) AddStateEdge(1, x[0], x[1], x[2], x[3], 0, &st_);
    const int32_t f[6][5] = {{-4, -3, -2, -1, -3}, {5, 6, 7, 8, 3},    {1, 10, -5, -9, -2},
                             {2, 11, -6, -10, 1}, {3, 12, -7, -11, 2}, {4, 9, -8, -12, -1}};
    int16_t mat = 0;
    ResolveMaterial(1, 1, &mat);
    for (const auto& x : f) AddStatePgon(&st_, mat, 0, x[4], 4, x, 0, nullptr);
  }
  // Stores the state with the given status and checks the body; the result, text in text_.
  int16_t StoreAndCheck(uint16_t status) {
    st_.status = status;
    FillEmptyRanges(&st_);
    double box[6];
    CalcBodyBox(&st_, box, false);
    int32_t body = StoreBody(&st_, box);
    EXPECT_GT(body, 0);
    return CheckBody(body, NumberedText, text_);
  }
  ModelEdge* Edge(int32_t rel) {
    ModelEdge* e;
    return GetEdge(&e, st_.edgeFirst + rel);
  }
  BodyBuildState st_{};
  char text_[kBodyCheckTextSize] = {};
};

TEST_F(BodyCheckTest, FaultsGiveTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(BodyCheckTest*)> spoil;
    uint16_t status;
    int16_t result;
    const char* text;
  };
  const Case cases[] = {
      {"sound cube", [](BodyCheckTest*) {}, 0x0001, 0, ""},
      {"closed body with a lone edge side",
       [](BodyCheckTest* t) { t->Edge(4)->pgon2 = -1; }, 0x0001, -1111, "m20 2 0 5"},
      {"open body with a lone edge side", [](BodyCheckTest* t) { t->Edge(4)->pgon2 = -1; }, 0, 0, ""},
      {"edge to a vertex outside", [](BodyCheckTest* t) { t->Edge(2)->v2 = 8; }, 0, -1111, "m17 3 %d %d"},
      {"same polygon on both sides", [](BodyCheckTest* t) { t->Edge(0)->pgon2 = 0; }, 0, -1111, "m18 0 1 %d"},
      {"polygon that does not use the edge", [](BodyCheckTest* t) { t->Edge(0)->pgon2 = 1; }, 0, -1111, "m19 2 2 1"},
      {"vector without length",
       [](BodyCheckTest* t) {
         ModelVect* v;
         GetVect(&v, t->st_.vectFirst + 1);
         *v = ModelVect{0, 0, 0};
       },
       0, -1111, "m21 2 %d %d"},
      // A reversed normal on a flat face: the first corner turns the wrong way round it.
      {"clockwise face",
       [](BodyCheckTest* t) {
         ModelPgon* p;
         GetPgon(&p, t->st_.pgonFirst + 1);
         p->ivect = -p->ivect;
       },
       0, -1111, "m31 2 %d %d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    AddCube();
    c.spoil(this);
    EXPECT_EQ(StoreAndCheck(c.status), c.result);
    EXPECT_EQ(std::string(text_), c.text);
  }
}

TEST_F(BodyCheckTest, EdgeUsesAreCounted) {
  // Edge 1 used by a seventh polygon borders three.
  AddCube();
  int16_t mat = 0;
  ResolveMaterial(1, 1, &mat);
  const int32_t refs[3] = {1, 10, -5};
  AddStatePgon(&st_, mat, 0, -2, 3, refs, 0, nullptr);
  EXPECT_EQ(StoreAndCheck(0), -1111);
  EXPECT_EQ(std::string(text_), "m39 1 %d %d");
}

TEST_F(BodyCheckTest, SameDirectionTwiceFailsOnAClosedBody) {
  AddCube();
  // The bottom face walked the other way round, with its normal turned to match.
  FlipPgons(st_.pgonFirst, st_.pgonFirst, st_.pedgFirst);
  EXPECT_EQ(StoreAndCheck(0x0001), -1111);
  EXPECT_EQ(std::string(text_), "m38 1 %d %d");
}

TEST_F(BodyCheckTest, RepairsAndWarnings) {
  AddCube();
  ModelVect* v;
  GetVect(&v, st_.vectFirst);
  *v = ModelVect{2, 0, 0};
  ModelPgon* p;
  GetPgon(&p, st_.pgonFirst + 3);
  p->status = 0x02;
  ASSERT_EQ(StoreAndCheck(0x0001), 0);
  GetVect(&v, st_.vectFirst);
  EXPECT_DOUBLE_EQ(v->x, 1);
  EXPECT_EQ(std::string(text_), "m36 %d %d %d");
  ModelBody* b;
  GetBody(&b, GetBodyNum());
  EXPECT_EQ(b->status & 0x0002, 0x0002);
}

TEST_F(BodyCheckTest, EmptyBodyFails) {
  EXPECT_EQ(StoreAndCheck(0), -1111);
  EXPECT_EQ(std::string(text_), "m16 %d %d %d");
  EXPECT_EQ(CheckBody(GetBodyNum() + 1, NumberedText, text_), -1111);
}

TEST_F(BodyCheckTest, FailedAddDiscardsTheBodyAtTheFlush) {
  AddCube();
  const int32_t before = GetVertNum();
  ASSERT_EQ(before, 8);
  // A vector without length cannot be added: the body is marked and the flush removes every item.
  EXPECT_LT(AddStateVect(&st_, 0, 0, 0), 0);
  EXPECT_EQ(st_.status & kBodyAddFailed, kBodyAddFailed);
  EXPECT_EQ(FlushBody3D(&st_, 0), -1111);
  EXPECT_EQ(GetVertNum(), 0);
  EXPECT_EQ(GetEdgeNum(), 0);
  EXPECT_EQ(GetPgonNum(), 0);
  EXPECT_EQ(GetBodyNum(), 0);
}

}  // namespace

}  // namespace body_check_test
