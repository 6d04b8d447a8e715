// A floor plan with walls, lines and linear dimensions for the dimension update tests: a dimension is
// built from its direction, a point of its line and its points (reference and measured point), with
// a value Note for every point after the first; the current edit transformation, split list, polygon
// edit and strict-absence flag start empty.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/split_log.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_chain.h"
#include "dimensions/dim_layout.h"
#include "dimensions/dim_refs.h"
#include "dimensions/dim_texts.h"
#include "database/elem_index_maps.h"
#include "edit/edit_xform.h"
#include "database/shell_services.h"
#include "support/database_fixture.h"

class DimChainFixture : public DatabaseFixture {
 protected:
  static constexpr double kPi = 3.14159265358979323846;
  static constexpr double kPf = 0.1;  // the paper factor of scale 1:100

  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    ResetUndoLog();
    GetCurDimStandard(&savedStd_);
    DimStandard metres{};
    metres.entries[kDimUseLinear].norm = 1;
    metres.entries[kDimUseLinear].lenDecimals = 2;
    SetCurDimStandard(metres);
    savedScale_ = CurDrawScale();
    CurDrawScale() = {100, kPf};
    savedAssoc_ = ParamSettings().assocDims;
    ParamSettings().assocDims = 1;
    ClearEditXform();
    KillSplitLog();
    ClearPolyEdit();
    StrictRefAbsence() = false;
    CopyConvFlag() = false;
    SetUndoLogging(true);
  }
  void TearDown() override {
    DisposeElemIndexMaps();
    DisposeUndoLog();
    SetCurDimStandard(savedStd_);
    CurDrawScale() = savedScale_;
    ParamSettings().assocDims = savedAssoc_;
    ClearEditXform();
    KillSplitLog();
    ClearPolyEdit();
    StrictRefAbsence() = false;
    CopyConvFlag() = false;
    SetUndoLogging(true);
    DatabaseFixture::TearDown();
  }

  template <typename T>
  static T* R(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }
  static int8_t State(ElemTypeCode type, int32_t ind) { return GetElemRec(type, ind)->state; }

  static int32_t AddNode(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1, NextId());
    R<Node>(kNodeType, n)->pos = p;
    R<Node>(kNodeType, n)->useCount = 1;
    return n;
  }
  // A straight wall from a to b, 0.2 thick, its first face 0.1 left of the reference line.
  static int32_t AddWall(Coord a, Coord b) {
    const int32_t n1 = AddNode(a), n2 = AddNode(b);
    const int32_t w = AddRecord(kWallType, 1, NextId());
    Wall* r = R<Wall>(kWallType, w);
    r->begNode = n1;
    r->endNode = n2;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    r->dirX = (b.x - a.x) / len;
    r->dirY = (b.y - a.y) / len;
    r->thick = 0.2;
    r->offset = 0.1;
    r->fillInd = 1;
    return w;
  }
  static Coord NodeOf(int32_t wall, bool end) {
    const Wall* w = R<Wall>(kWallType, wall);
    return R<Node>(kNodeType, end ? w->endNode : w->begNode)->pos;
  }
  static void MoveNode(int32_t wall, bool end, Coord to) {
    const Wall* w = R<Wall>(kWallType, wall);
    R<Node>(kNodeType, end ? w->endNode : w->begNode)->pos = to;
  }
  static int32_t AddLine(Coord a, Coord b) {
    const int32_t l = AddRecord(kLineType, 1, NextId());
    R<Line>(kLineType, l)->beg = a;
    R<Line>(kLineType, l)->end = b;
    return l;
  }

  struct PointSpec {
    DimRef ref;
    Coord measured;
  };
  // A dimension along dir through the point on, with a value Note (2.5 mm, no font) for every point
  // after the first; each point's foot is its measured point projected on the line.
  static int32_t MakeDim(Coord dir, Coord on, const std::vector<PointSpec>& pts) {
    const int32_t d = AddRecord(kDimType, 1, NextId());
    {
      Dim* r = R<Dim>(kDimType, d);
      r->dir = dir;
      r->markerSize = 2.0;
      r->markerByte = 2;
    }
    int32_t prev = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const int32_t e = AddRecord(kDimElemType, 1, NextId());
      int32_t note = 0;
      if (i > 0) {
        note = AddRecord(kNoteType, 1, NextId());
        Note* n = R<Note>(kNoteType, note);
        n->size = 2.5f;
        n->font = -1;
        n->owner = e;
        std::strcpy(n->text, "?");
      }
      DimElem* p = R<DimElem>(kDimElemType, e);
      p->dim = d;
      p->ref = pts[i].ref;
      p->measuredPt = pts[i].measured;
      const Coord m = pts[i].measured;
      const double t = (m.x - on.x) * dir.x + (m.y - on.y) * dir.y;
      p->pt = Coord{on.x + t * dir.x, on.y + t * dir.y};
      p->witnessStart = p->pt;
      p->witnessStyle = 1;
      p->note1 = note;
      p->lastValue = -1.0;
      p->prevLink = i == 0 ? -static_cast<int32_t>(pts.size()) : prev;
      p->prevLink2 = i == 0 ? -32767 : prev;
      if (i == 0) R<Dim>(kDimType, d)->firstDimElem = e;
      else R<DimElem>(kDimElemType, prev)->nextLink = e;
      prev = e;
    }
    return d;
  }
  // The points of a dimension in chain order.
  static std::vector<int32_t> Points(int32_t dim) {
    std::vector<int32_t> out;
    const DimElem* it = R<DimElem>(kDimElemType, R<Dim>(kDimType, dim)->firstDimElem);
    out.push_back(it->head.index);
    while (NextDimElem(&it) && out.size() < 100) out.push_back(it->head.index);
    return out;
  }
  static DimElem* P(int32_t point) { return R<DimElem>(kDimElemType, point); }
  static const Note* NoteRec(int32_t note) { return R<Note>(kNoteType, note); }
  static Coord Foot(int32_t point) { return P(point)->pt; }
  static void Mark(int32_t point) { P(point)->linkChanged = 1; }

  static int32_t NextId() { return ++gNextId; }

 private:
  static inline int32_t gNextId = 1000;
  DimStandard savedStd_{};
  DrawScaleRec savedScale_{};
  uint8_t savedAssoc_ = 0;
};

#define EXPECT_COORD(a, bx, by)          \
  do {                                   \
    const Coord c_ = (a);                \
    EXPECT_NEAR(c_.x, (bx), 1e-9) << #a; \
    EXPECT_NEAR(c_.y, (by), 1e-9) << #a; \
  } while (0)
