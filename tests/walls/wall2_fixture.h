// Plans of Wall2s for the Wall2 tests: the wall fixture's database with three stories (levels 0, 3
// and 6, story 0 current), the Wall2 work buffers, and bands and polygon Wall2s put in by hand the way
// the wall tool makes them (base outline from CalcBandPoly, cached box, face vertices).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "geom/elem_extents.h"
#include "walls/wall2_links.h"
#include "walls/wall2_services.h"
#include "walls/wall_fixture.h"

struct BandDef {
  Coord beg;
  Coord end;
  double thick = 0.2;
  double offset = 0.0;  // of the first face from the reference line, -thick..0
  double arc = 0.0;
  int16_t fill = 1;
  int16_t story = 0;
  int16_t fillPen = 1;
  double bottom = 0.0;
  double height = 3.0;
  double endThick = -1.0;  // the begin thickness unless given
};

// A POLY block of one contour through pts (closed here) with the arcs; its heap index.
inline int32_t Wall2PolyBlock(std::vector<Coord> pts, const std::vector<PolyArc>& arcs = {}) {
  pts.insert(pts.begin(), Coord{0, 0});
  pts.push_back(pts[1]);
  const int32_t n = static_cast<int32_t>(pts.size()) - 1;
  const int32_t ends[2] = {0, n};
  const int32_t ind = NewPolyMemoInd();
  EXPECT_TRUE(WritePolyMemoFromPtrs(ind, pts.data(), ends, arcs.empty() ? nullptr : arcs.data(), n, 1,
                                    static_cast<int32_t>(arcs.size())));
  return ind;
}
inline void SetWall2Poly(PolySubRec* sub, int32_t ind) {
  sub->poly = ind;
  sub->pointCount = GetPolyPointCount(ind);
  sub->contourCount = 1;
  sub->arcCount = GetPolyArcCount(ind);
}

// Makes the live Wall2 record ind a band as the wall tool makes one (links not searched).
inline void MakeWall2Band(int32_t i, const BandDef& d) {
  Wall2* w = reinterpret_cast<Wall2*>(GetElemRec(kWall2Type, i));
  w->head.story = d.story;
  w->begC = d.beg;
  w->endC = d.end;
  w->begThick = d.thick;
  w->endThick = d.endThick >= 0.0 ? d.endThick : d.thick;
  w->begOffset = d.offset;
  w->endOffset = d.offset;
  w->arcAngle = d.arc;
  w->fillInd = d.fill;
  w->fillPen = d.fillPen;
  w->height = d.height;
  w->bottom = d.bottom;
  w->forwardFlag = 1;
  w->outlineKind = std::fabs(w->begThick - w->endThick) >= 0.0001 ? 1 : 0;
  const bool onFirst = std::fabs(d.offset) < 0.0001;
  const bool onSecond = std::fabs(d.offset + d.thick) < 0.0001;
  w->refKind = onFirst ? 1 : onSecond ? 0 : 2;
  w->faceVertex1 = w->refKind == 1 || w->refKind == 3 ? 1 : 3;
  w->faceVertex2 = 4 - w->faceVertex1;
  w->refFaceVertex = onFirst ? 1 : onSecond ? 3 : -w->faceVertex1;
  Coord ring[6];
  CalcBandPoly(&w->begC, &w->endC, ring, w->begOffset, w->endOffset, w->begThick, w->endThick, w->arcAngle, 1);
  std::vector<PolyArc> arcs;
  if (std::fabs(d.arc) >= 0.0001) arcs = {PolyArc{1, 2, d.arc}, PolyArc{3, 4, -d.arc}};
  const int32_t poly = Wall2PolyBlock({ring[1], ring[2], ring[3], ring[4]}, arcs);
  w = reinterpret_cast<Wall2*>(GetElemRec(kWall2Type, i));
  SetWall2Poly(&w->baseOutline, poly);
  UpdWall2Extent(w);
}

class Wall2Fixture : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    InitMemoHeap();
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    info.first = 0;
    info.last = 2;
    ASSERT_EQ(NewHandleClearErr(&info.entries, 4 * kStoryEntrySize), 0);
    for (int16_t s = 0; s <= 3; ++s) {
      StoryEntry e{};
      e.level = 3.0 * s;
      ASSERT_TRUE(PutStoryEntry(info, s, e));
    }
    ASSERT_TRUE(InitWall2Work());
  }
  void TearDown() override {
    FreeWall2Work();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    WallFixture::TearDown();
  }

  static Wall2* W2(int32_t ind) { return Rec<Wall2>(kWall2Type, ind); }

  static int32_t PolyBlock(std::vector<Coord> pts, const std::vector<PolyArc>& arcs = {}) {
    return Wall2PolyBlock(std::move(pts), arcs);
  }
  static void SetPoly(PolySubRec* sub, int32_t ind) { SetWall2Poly(sub, ind); }

  // A live band Wall2 as the wall tool makes it (links not searched).
  static int32_t Band(const BandDef& d) {
    const int32_t i = AddRecord(kWall2Type, 1, 0, d.story);
    MakeWall2Band(i, d);
    return i;
  }
  // A band whose links are searched at once, as the wall tool stores one.
  static int32_t LinkedBand(const BandDef& d) {
    const int32_t i = Band(d);
    UpdWall2Links(i, 1, 0);
    return i;
  }

  static std::vector<int32_t> List(int32_t ind, int list) { return GetWall2LinkList(W2(ind)->conn[list]); }
  // Every non-empty list of a Wall2 as (list, entries).
  static std::vector<std::pair<int, std::vector<int32_t>>> Lists(int32_t ind) {
    std::vector<std::pair<int, std::vector<int32_t>>> out;
    for (int l = 0; l < kWall2ConnLists; ++l) {
      if (W2(ind)->conn[l] != 0) out.emplace_back(l, List(ind, l));
    }
    return out;
  }
  using L = std::vector<std::pair<int, std::vector<int32_t>>>;
};
