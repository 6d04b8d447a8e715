// Plans of walls for the wall geometry tests: a fresh floor-plan database (DatabaseFixture) with
// nodes, walls, columns and composites put in by hand, the compute-only draw target and a screen
// scale of one millimetre per pixel (so that skins down to two millimetres count as drawn apart).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/geom_tolerances.h"
#include "geom/geom_types.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "support/database_fixture.h"
#include "walls/wall_ends.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

// A point within 1e-9 of (x, y) on both axes.
inline ::testing::AssertionResult PointAt(Coord p, double x, double y) {
  if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is not (" << x << ", " << y << ")";
}
#define EXPECT_AT(a, x, y) EXPECT_TRUE(PointAt((a), (x), (y))) << #a

// A composite of skins {fill, thickness, flags, pen}, with its total thickness (the sum unless
// given); its attribute index.
struct CompositeSkinDef {
  int16_t fill;
  float thick;
  uint16_t flags = 0;
  int16_t pen = 1;
};
inline int16_t AddComposite(const std::vector<CompositeSkinDef>& skins, float total = -1.0f) {
  std::vector<char> body(sizeof(CompositeRec) - kAttrHeadSize + sizeof(CompVariation), 0);
  CompositeRec head{};
  head.totalThick = 0.0f;
  for (const CompositeSkinDef& s : skins) head.totalThick += s.thick;
  if (total >= 0.0f) head.totalThick = total;
  head.nVariation = 1;
  std::memcpy(body.data(), reinterpret_cast<const char*>(&head) + kAttrHeadSize, sizeof head - kAttrHeadSize);
  CompVariation var{};
  var.nSkins = static_cast<int16_t>(skins.size());
  for (size_t i = 0; i < skins.size(); ++i) {
    var.skins[i].fillID = skins[i].fill;
    var.skins[i].fillPen = skins[i].pen;
    var.skins[i].framePen = skins[i].pen;
    var.skins[i].flagBits = skins[i].flags;
    var.skins[i].fillThick = skins[i].thick;
  }
  std::memcpy(body.data() + sizeof(CompositeRec) - kAttrHeadSize, &var, sizeof var);
  static int serial = 0;
  const std::string name = "Composite " + std::to_string(++serial);
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrComposite, name.c_str(), 0, body.data(), static_cast<int32_t>(body.size()), &index), 0);
  return index;
}

// Makes record o of the Door (kind 1) or Wind (kind 2) table an opening of width at pos along the
// wall, with its flag word, chained first into the wall's list of its kind.
inline void MakeOpening(int32_t wall, int32_t o, double pos, double width, int16_t kind, int16_t flags = 0) {
  Wind* op = reinterpret_cast<Wind*>(GetElemRec(kind == 2 ? kWindType : kDoorType, o));
  op->kind = static_cast<uint8_t>(kind);
  op->pos = pos;
  op->width = width;
  op->ownerLink = -wall;
  elemfields::Write<int16_t>(op, kOpeningFlagWord, flags);
  Wall* rec = reinterpret_cast<Wall*>(GetElemRec(kWallType, wall));
  int32_t& first = kind == 2 ? rec->firstWind : rec->firstDoor;
  op->nextLink = first;
  first = o;
}

class WallFixture : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetDrawTarget();
    gDrawTarget() = kTargetWallOutline;
    SetScreenMapping(0.001, 0.001, 0.0, 0.0);
  }
  void TearDown() override {
    FreeWallJunctions();
    ResetDrawTarget();
    ResetScreenMapping();
    DatabaseFixture::TearDown();
  }

  template <typename T>
  static T* Rec(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }

  static int32_t Node(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    Rec<::Node>(kNodeType, n)->pos = p;
    return n;
  }

  // A live wall between two nodes, 3 high, filled with fill 1 unless said otherwise.
  static int32_t WallOn(int32_t begNode, int32_t endNode, double offset, double thick, double arc = 0.0,
                        int16_t fill = 1) {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->begNode = begNode;
    wall->endNode = endNode;
    wall->offset = offset;
    wall->thick = thick;
    wall->arcAngle = arc;
    wall->height = 3.0;
    wall->fillInd = fill;
    wall->fillPen = 1;
    UpdWallDir(wall);
    return w;
  }
  static int32_t WallAt(Coord b, Coord e, double offset, double thick, double arc = 0.0, int16_t fill = 1) {
    return WallOn(Node(b), Node(e), offset, thick, arc, fill);
  }

  using SkinDef = CompositeSkinDef;
  static int16_t Composite(const std::vector<SkinDef>& skins, float total = -1.0f) {
    return AddComposite(skins, total);
  }

  // A live column (no veneer unless given) centred at c, sizes along and across its rotation.
  static int32_t Column(Coord c, double sizeX, double sizeY, double angle = 0.0, double veneer = 0.0,
                        int16_t story = 0) {
    const int32_t i = AddRecord(kColuType, 1, 0, story);
    Colu* colu = Rec<Colu>(kColuType, i);
    colu->centre = c;
    colu->coreSizeX = sizeX;
    colu->coreSizeY = sizeY;
    colu->rotCos = std::cos(angle);
    colu->rotSin = std::sin(angle);
    colu->veneerThick = veneer;
    colu->height = 3.0;
    return i;
  }

  // The outline of a wall: corners 1..4 (index 0 unused), computed only.
  static std::vector<Coord> Outline(int32_t wall, int32_t count = 5) {
    std::vector<Coord> c(static_cast<size_t>(count), Coord{-999.0, -999.0});
    CalcWallPoly(wall, c.data(), nullptr, nullptr, 1, count);
    return c;
  }

  // Loads a wall and resolves its ends as the outline does, leaving the work state (lists, gaps,
  // parameters) for inspection.
  static bool Resolve(int32_t wall) {
    if (!LoadWallWork(wall, false, true, true)) return false;
    CollectWallNeighbours(wall, true);
    double a, b, c, d;
    ResolveWallEnds(&a, &b, &c, &d);
    return true;
  }
};
