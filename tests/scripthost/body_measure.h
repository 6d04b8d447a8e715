// Measures of a body in the model arrays for the wall body tests: its items, whether its polygon
// outlines chain head to tail, whether each polygon's stored normal points the way its outer contour
// turns, how often and in which directions each edge is used, and its volume by the divergence
// theorem (positive when every face turns counter-clockwise seen from outside).
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "script/body_build_state.h"
#include "scripthost/body_builder.h"

struct BodyItems {
  int32_t vertFirst = 0, vertLast = -1, vectFirst = 0, vectLast = -1, edgeFirst = 0, edgeLast = -1;
  int32_t pgonFirst = 0, pgonLast = -1, pedgFirst = 0, pedgLast = -1;
  int32_t Verts() const { return vertFirst == 0 ? 0 : vertLast - vertFirst + 1; }
  int32_t Vects() const { return vectFirst == 0 ? 0 : vectLast - vectFirst + 1; }
  int32_t Edges() const { return edgeFirst == 0 ? 0 : edgeLast - edgeFirst + 1; }
  int32_t Pgons() const { return pgonFirst == 0 ? 0 : pgonLast - pgonFirst + 1; }
  ModelVert Vert(int32_t rel) const;
  ModelVect Vect(int32_t rel) const;  // 0-based
  ModelEdge Edge(int32_t rel) const;  // 0-based
  ModelPgon Pgon(int32_t rel) const;  // 0-based
  std::vector<int32_t> Refs(int32_t pgonRel) const;
  // The polygon's normal with its sign applied.
  ModelVect Normal(int32_t pgonRel) const;
};

BodyItems ItemsOf(const BodyBuildState& st);

struct BodyMeasure {
  double volume = 0;
  double area = 0;             // total face area
  bool chained = true;         // every contour closes head to tail
  bool normalsAgree = true;    // stored normals point the way the outer contours turn
  bool closed = true;          // every edge used twice, once in each direction
  bool linksAgree = true;      // each edge's two polygon references name the polygons that use it
};

BodyMeasure MeasureBody(const BodyItems& b);
// Expects a closed solid whose outlines chain, whose edges name their polygons and whose faces look out.
void ExpectClosedOutward(const BodyMeasure& m);

// A fresh model and body state around each test of the body generators.
class BodyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    BeginBody3D(&st_);
  }
  void TearDown() override {
    EndBody3D(&st_);
    ResetModel3D();
  }
  BodyBuildState st_{};
};
