// Deleting elements: the handle routines, contour deletion, the Delete command with the dependants
// of what it deletes (openings, dimension points, labels, notes), its redraw choice, cut planes with
// section windows, and the purge of deleted layers.
#include "edit/delete_elems.h"

#include <gtest/gtest.h>

#include "platform/toolbox/memory.h"
#include "plandraw/disp_list.h"

#include <algorithm>

#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/edit_command_services.h"
#include "plandraw/plan_draw_services.h"
#include "base/tools_typesets.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "plandraw/basic_elems.h"
#include "support/alert_rig.h"
#include "support/probe_drawers.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_frames.h"
#include "undo_redo_fixture.h"

namespace delete_elems_test {

namespace {

// The plan's drawing lists hold n entries of 16 bytes (what a full redraw of the window draws).
void SetDrawnEntries(int32_t n) {
  for (DispList* l : {&gFillDispList(), &gRoomDispList(), &gTopDispList()}) l->used = 0;
  DispList& main = gMainDispList();
  if (main.data == nullptr) main.data = tb::NewHandleClear(0);
  tb::SetHandleSize(main.data, n * 16);
  ASSERT_EQ(GetHdlSize(main.data), n * 16);
  for (int32_t k = 0; k < n; ++k) {
    DispRec r{};
    r.opcode = 1;
    r.size = 16;
    WriteDispRec(*main.data + 16 * k, r);
  }
  main.capacity = n * 16;
  main.used = n * 16;
}

std::vector<int32_t> Ints(tb::Handle h) {
  std::vector<int32_t> v(static_cast<size_t>(GetHdlSize(h) / 4));
  if (!v.empty()) std::memcpy(v.data(), *h, v.size() * 4);
  return v;
}

tb::Handle MakeInts(const std::vector<int32_t>& v) {
  tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * 4));
  if (!v.empty()) std::memcpy(*h, v.data(), v.size() * 4);
  return h;
}

std::vector<int16_t> LogCodes() {
  std::vector<int16_t> v;
  UndoEntry e;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) v.push_back(e.code);
  return v;
}

class DeleteElemsTest : public DbOpsFixture {
 protected:
  // A wall with a door and a window, a label on the wall, and a dimension of two points, the first
  // measuring the wall (item kind 1) and the second free.
  struct House {
    int32_t wall, door, window, label, dim, pt1, pt2;
  };
  House BuildHouse() {
    House h{};
    h.wall = AddWallAt({0, 0}, {5, 0});
    h.door = AddOpening(h.wall, 1);
    h.window = AddOpening(h.wall, 2);
    h.label = AddElem(kLabelType);
    R<Label>(kLabelType, h.label)->ownerKind = kWallType;
    R<Label>(kLabelType, h.label)->owner = h.wall;
    R<Wall>(kWallType, h.wall)->label = h.label;
    h.dim = AddElem(kDimType);
    h.pt1 = AddElem(kDimElemType);
    h.pt2 = AddElem(kDimElemType);
    R<Dim>(kDimType, h.dim)->firstDimElem = h.pt1;
    DimElem* a = R<DimElem>(kDimElemType, h.pt1);
    a->dim = h.dim;
    a->nextLink = h.pt2;
    a->ref = StoredElemRef{1, 0, 1, h.wall};
    DimElem* b = R<DimElem>(kDimElemType, h.pt2);
    b->dim = h.dim;
    b->prevLink = h.pt1;
    return h;
  }

  // A Dim of n points, each with a Note; the DimElem indexes.
  std::vector<int32_t> BuildDim(int32_t n, int32_t* dimOut) {
    int32_t dim = AddElem(kDimType);
    std::vector<int32_t> pts;
    for (int32_t k = 0; k < n; ++k) {
      int32_t e = AddElem(kDimElemType);
      int32_t note = AddElem(kNoteType);
      R<Note>(kNoteType, note)->owner = e;
      R<Note>(kNoteType, note)->ownerSubKind = 1;
      DimElem* de = R<DimElem>(kDimElemType, e);
      de->dim = dim;
      de->note1 = note;
      de->pt = {double(k), 0};
      if (!pts.empty()) {
        R<DimElem>(kDimElemType, pts.back())->nextLink = e;
        de->prevLink = pts.back();
      }
      pts.push_back(e);
    }
    R<Dim>(kDimType, dim)->firstDimElem = pts.front();
    *dimOut = dim;
    return pts;
  }

  // The live Dims and the number of live points of each.
  std::vector<int32_t> LiveDimSizes() {
    std::vector<int32_t> sizes;
    for (int32_t d = 1; d <= GetElemCount(kDimType, nullptr, false); ++d) {
      if (State(kDimType, d) <= 0) continue;
      int32_t n = 0;
      for (int32_t e = R<Dim>(kDimType, d)->firstDimElem; e > 0 && n < 100; e = R<DimElem>(kDimElemType, e)->nextLink) {
        if (State(kDimElemType, e) > 0) ++n;
      }
      sizes.push_back(n);
    }
    return sizes;
  }
};

TEST_F(DeleteElemsTest, CompactRecHdlKeepsRecordsWithAPositiveKeyInOrder) {
  // Records of 8 bytes: key at 4.
  tb::Handle h = MakeInts({10, 1, 20, 0, 30, 5, 40, -2, 50, 7});
  tb::Handle map = MakeInts({0, 0, 0, 0, 0, 0});
  int32_t count = 5;
  EXPECT_EQ(CompactRecHdl(h, &count, 8, 4, map), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Ints(h), (std::vector<int32_t>{10, 1, 30, 5, 50, 7}));
  EXPECT_EQ(Ints(map), (std::vector<int32_t>{0, 1, 0, 2, 0, 3}));
  // Arguments the handle cannot hold are refused and change nothing.
  int32_t tooMany = 9;
  EXPECT_EQ(CompactRecHdl(h, &tooMany, 8, 4, nullptr), -50);
  EXPECT_EQ(tooMany, 9);
  int32_t three = 3;
  EXPECT_EQ(CompactRecHdl(h, &three, 8, 6, nullptr), -50);
  DisposeHdl(h);
  DisposeHdl(map);
}

TEST_F(DeleteElemsTest, DelPolyContourCutsOneContourAndMendsEndsAndArcs) {
  // Three contours of 4, 3 and 3 points; arcs on each.
  std::vector<Coord> pts(11);
  for (int32_t i = 0; i <= 10; ++i) pts[static_cast<size_t>(i)] = {double(i), 0};
  tb::Handle coords = NewHdl(11 * 16);
  std::memcpy(*coords, pts.data(), 11 * 16);
  tb::Handle ends = MakeInts({0, 4, 7, 10});
  PolyArc arcs[3] = {{1, 2, 0.5}, {5, 6, 0.5}, {8, 9, -0.5}};
  tb::Handle arcH = NewHdl(sizeof arcs);
  std::memcpy(*arcH, arcs, sizeof arcs);
  PolySubRec poly{};
  poly.pointCount = 10;
  poly.contourCount = 3;
  poly.arcCount = 3;
  int32_t first = 0, count = 0;
  DelPolyContour(&poly, 2, coords, ends, arcH, &first, &count);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(poly.pointCount, 7);
  EXPECT_EQ(poly.contourCount, 2);
  EXPECT_EQ(poly.arcCount, 2);
  EXPECT_EQ(Ints(ends), (std::vector<int32_t>{0, 4, 7}));
  ASSERT_EQ(GetHdlSize(coords), 8 * 16);
  Coord p5;
  std::memcpy(&p5, *coords + 5 * 16, 16);
  EXPECT_EQ(p5.x, 8.0);  // the third contour moved down
  PolyArc left[2];
  ASSERT_EQ(GetHdlSize(arcH), 32);
  std::memcpy(left, *arcH, 32);
  EXPECT_EQ(left[0].begInd, 1);
  EXPECT_EQ(left[1].begInd, 5);
  EXPECT_EQ(left[1].endInd, 6);
  EXPECT_EQ(LastChangedItem().item.part, 5);
  EXPECT_EQ(LastChangedItem().vertexShift, -3);
  // A contour that does not exist changes nothing.
  DelPolyContour(&poly, 5, coords, ends, arcH, &first, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(poly.pointCount, 7);
  DisposeHdl(coords);
  DisposeHdl(ends);
  DisposeHdl(arcH);
}

TEST_F(DeleteElemsTest, DeletingAWallTakesItsOpeningsLabelAndDimensionPoints) {
  House h = BuildHouse();
  int32_t doorPar = R<Wind>(kDoorType, h.door)->addPar;
  int32_t winDim = R<Wind>(kWindType, h.window)->winDim;
  ASSERT_EQ(AppendSelElem(kWallType, h.wall, 1), 0);
  DeleteSelection();
  EXPECT_LT(State(kWallType, h.wall), 0);
  EXPECT_LT(State(kDoorType, h.door), 0);
  EXPECT_LT(State(kWindType, h.window), 0);
  EXPECT_LT(State(kWinDimType, winDim), 0);
  EXPECT_LT(State(kNoteType, R<WinDim>(kWinDimType, winDim)->note1), 0);
  EXPECT_LT(State(kLabelType, h.label), 0);
  EXPECT_EQ(BlockOwner(doorPar), -doorPar);  // kept for an undo, marked deleted
  // The dimension lost its only measuring point: it is rebuilt without it, and one point is too few.
  EXPECT_LT(State(kDimType, h.dim), 0);
  EXPECT_TRUE(LiveDimSizes().empty());
  EXPECT_EQ(SelListCount() > 0 ? SelPairs().size() : 0u, 0u);
  std::vector<int16_t> codes = LogCodes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), kStepBegCode);
  EXPECT_EQ(codes.back(), kStepEndCode);
  EXPECT_EQ(CurUndoLog().position, CurUndoLog().count);
}

TEST_F(DeleteElemsTest, DimensionChainsAreRebuiltWithoutDeletedPoints) {
  int32_t dim;
  std::vector<int32_t> pts = BuildDim(3, &dim);
  ASSERT_EQ(NewSelFlags(), 0);
  SetFlag(CurSelFlags().flags[kSfDimElem], pts[1], true);
  SplitDimChain(dim);
  // One new Dim of the first and third points; the third follows a skipped point.
  std::vector<int32_t> sizes;
  int32_t newDim = 0;
  for (int32_t d = 1; d <= GetElemCount(kDimType, nullptr, false); ++d) {
    if (d != dim && State(kDimType, d) > 0) newDim = d;
  }
  ASSERT_NE(newDim, 0);
  int32_t a = R<Dim>(kDimType, newDim)->firstDimElem;
  int32_t b = R<DimElem>(kDimElemType, a)->nextLink;
  ASSERT_GT(b, 0);
  EXPECT_EQ(R<DimElem>(kDimElemType, b)->nextLink, 0);
  EXPECT_EQ(R<DimElem>(kDimElemType, a)->pt.x, 0.0);
  EXPECT_EQ(R<DimElem>(kDimElemType, b)->pt.x, 2.0);
  EXPECT_EQ(R<DimElem>(kDimElemType, a)->prevLink, -2);
  EXPECT_EQ(R<DimElem>(kDimElemType, a)->prevLink2, -1000);
  EXPECT_EQ(R<DimElem>(kDimElemType, a)->note1, 0);  // the first copy has no notes
  EXPECT_GT(R<DimElem>(kDimElemType, b)->note1, 0);
  EXPECT_NE(R<DimElem>(kDimElemType, b)->note1, R<DimElem>(kDimElemType, pts[2])->note1);
  // The mark after the skipped point renewed its text for the new segment, and was used up there.
  EXPECT_DOUBLE_EQ(R<DimElem>(kDimElemType, b)->lastValue, 2.0);
  EXPECT_EQ(R<DimElem>(kDimElemType, b)->linkChanged, 0);
  DisposeSelFlags();
}

TEST_F(DeleteElemsTest, SplitPointsStartANewDimension) {
  int32_t dim;
  std::vector<int32_t> pts = BuildDim(4, &dim);
  ASSERT_EQ(AppendSelEntry(kSelKindDimElem2, pts[2], 1), 0);
  DeleteSelection();
  EXPECT_LT(State(kDimType, dim), 0);
  // Points 1-2 and 3-4 become two dimensions of two points.
  EXPECT_EQ(LiveDimSizes(), (std::vector<int32_t>{2, 2}));
}

TEST_F(DeleteElemsTest, ADamagedChainThatLinksBackIntoItselfIsSplitWithEachPointOnce) {
  // Four points 0..3 at x = 0..3; the last one's next link goes back to point `back`; point `split`
  // starts a new dimension.
  const struct {
    const char* name;
    int32_t back;
    int32_t split;
    std::vector<int32_t> sizes;
  } kCases[] = {
      {"the last point linked to itself", 3, 2, {2, 2}},
      {"the last point linked back to the second", 1, 2, {2, 2}},
      {"a loop and no split point", 0, -1, {4}},
  };
  for (const auto& c : kCases) {
    int32_t dim;
    std::vector<int32_t> pts = BuildDim(4, &dim);
    R<DimElem>(kDimElemType, pts[3])->nextLink = pts[static_cast<size_t>(c.back)];
    ASSERT_EQ(NewSelFlags(), 0);
    if (c.split >= 0) SetFlag(CurSelFlags().flags[kSfDimElem2], pts[static_cast<size_t>(c.split)], true);
    const int32_t dimsBefore = GetElemCount(kDimType, nullptr, false);
    SplitDimChain(dim);
    // The new dimensions hold the four points once each, in chain order.
    std::vector<int32_t> sizes;
    std::vector<double> xs;
    for (int32_t d = dimsBefore + 1; d <= GetElemCount(kDimType, nullptr, false); ++d) {
      if (State(kDimType, d) <= 0) continue;
      int32_t n = 0;
      for (int32_t e = R<Dim>(kDimType, d)->firstDimElem; e > 0 && n < 100; e = R<DimElem>(kDimElemType, e)->nextLink) {
        ++n;
        xs.push_back(R<DimElem>(kDimElemType, e)->pt.x);
      }
      sizes.push_back(n);
      EXPECT_EQ(R<DimElem>(kDimElemType, R<Dim>(kDimType, d)->firstDimElem)->prevLink, -n) << c.name;
    }
    EXPECT_EQ(sizes, c.sizes) << c.name;
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 3})) << c.name;
    DisposeSelFlags();
    // The next case's dimension is made apart from this one's.
    NegateDim(dim);
    for (int32_t d = dimsBefore + 1; d <= GetElemCount(kDimType, nullptr, false); ++d) {
      if (State(kDimType, d) > 0) NegateDim(d);
    }
  }
}

TEST_F(DeleteElemsTest, TwoOfThreePointsLeaveNoDimension) {
  int32_t dim;
  std::vector<int32_t> pts = BuildDim(3, &dim);
  ASSERT_EQ(AppendSelEntry(kSelKindDimElem, pts[0], 1), 0);
  ASSERT_EQ(AppendSelEntry(kSelKindDimElem, pts[1], 1), 0);
  DeleteSelection();
  EXPECT_TRUE(LiveDimSizes().empty());
  EXPECT_LT(State(kDimType, dim), 0);
}

TEST_F(DeleteElemsTest, DeletingALabelClearsItsElementsReference) {
  House h = BuildHouse();
  ASSERT_EQ(AppendSelElem(kLabelType, h.label, 1), 0);
  DeleteSelection();
  EXPECT_LT(State(kLabelType, h.label), 0);
  EXPECT_EQ(R<Wall>(kWallType, h.wall)->label, 0);
  EXPECT_GT(State(kWallType, h.wall), 0);
}

TEST_F(DeleteElemsTest, FewSelectedElementsAreErasedOneByOneManyRedrawTheWindowOnce) {
  int32_t a = AddLineAt({0, 0}, {1, 1});
  int32_t b = AddLineAt({0, 0}, {2, 2});
  ASSERT_NE(NewPlanWin(), nullptr);
  ClearStandInCalls();
  ClearWindowFrameLog();
  SetDrawnEntries(10);
  ASSERT_EQ(AppendSelElem(kLineType, a, 1), 0);
  DeleteSelection();
  EXPECT_EQ(CountProbeDraws(kLineType, a, true), 1);
  EXPECT_EQ(CountProbeDraws(kLineType, b, false), 0) << "no full redraw";
  const std::vector<std::string>& frames = GetWindowFrameLog();
  EXPECT_NE(std::find(frames.begin(), frames.end(), "winControls"), frames.end()) << "the plan window is replayed";
  ClearProbeDraws();
  SetDrawnEntries(2);  // one selected is not below half of two
  ASSERT_EQ(AppendSelElem(kLineType, b, 1), 0);
  DeleteSelection();
  EXPECT_LT(State(kLineType, b), 0);
  EXPECT_EQ(CountProbeDraws(kLineType, b, true), 0);
  EXPECT_EQ(CountProbeDraws(kLineType, a, false), 1) << "the full redraw walks every line";
}

// Fills deleted one by one erase themselves, and each erasure invalidates its area: the update region
// the deletion leaves is the one the same erasures give one at a time, whether or not the deletion
// gathers the areas first.
TEST_F(DeleteElemsTest, DeletedFillsLeaveTheUpdateRegionOfTheirErasuresOneByOne) {
  tb::WindowPtr win = NewPlanWin();
  ASSERT_NE(win, nullptr);
  InstallBasicElemDrawers();
  // One model unit a pixel, the window's corner at the origin; the fills overlap in part.
  ResetScreenMapping();
  SetShownRect(Box{0.0, -400.0, 600.0, 0.0});
  std::vector<int32_t> fills;
  for (int k = 0; k < 12; ++k) {
    const double x = 30.0 * (k % 4) + 5.0 * k, y = -20.0 * (k / 4) - 40.0;
    const Coord pts[6] = {{0, 0}, {x, y}, {x + 25, y}, {x + 25, y + 15}, {x, y + 15}, {x, y}};
    const int32_t ends[2] = {0, 5};
    const int32_t poly = NewPolyMemoInd();
    ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
    const int32_t ind = AddElem(kHatchType);
    auto* f = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, ind));
    f->poly.poly = poly;
    f->poly.pen = 1;
    f->poly.pen2 = 1;
    f->poly.fill = 255;
    f->poly.pointCount = 5;
    f->poly.contourCount = 1;
    f->box = Box{x, y, x + 25, y + 15};
    fills.push_back(ind);
  }
  tb::RgnHandle update = reinterpret_cast<tb::WindowPeek>(win)->updateRgn;
  tb::SetPort(win);
  // The erasures one at a time, of every other fill.
  tb::SetEmptyRgn(update);
  for (size_t k = 0; k < fills.size(); k += 2) {
    EraseMode() = 1;
    DrwElem(kHatchType, fills[k]);
    EraseMode() = 0;
  }
  tb::RgnHandle oneByOne = tb::NewRgn();
  tb::CopyRgn(update, oneByOne);
  ASSERT_FALSE(tb::EmptyRgn(oneByOne));
  // The same fills deleted: each erased (few of the drawn elements are selected).
  tb::SetEmptyRgn(update);
  SetDrawnEntries(100);
  for (size_t k = 0; k < fills.size(); k += 2) ASSERT_EQ(AppendSelElem(kHatchType, fills[k], 1), 0);
  ASSERT_EQ(NewSelFlags(), 0);
  TypeSet kinds;
  FullTypeSet(&kinds);
  SelListToFlagsByKind(kinds, true, false, false);
  tb::SetPort(win);
  DelSelElems(true);
  EXPECT_TRUE(tb::EqualRgn(update, oneByOne));
  for (size_t k = 0; k < fills.size(); ++k) EXPECT_EQ(State(kHatchType, fills[k]) < 0, k % 2 == 0) << k;
  DisposeSelFlags();
  tb::DisposeRgn(oneByOne);
}

TEST_F(DeleteElemsTest, AHoleVertexDeletesTheHoleByReplacingTheSlab) {
  int32_t slab = AddSlabWithHole(0, 0, 8);
  int32_t oldBlock = R<Ceil>(kCeilType, slab)->poly.poly;
  int32_t other = AddLineAt({0, 0}, {1, 1});
  ASSERT_EQ(AppendSelEntry(12, slab, 7), 0);
  GetSelItemPtr(1)->inHole = 1;
  DeleteSelection();
  EXPECT_LT(State(kCeilType, slab), 0);
  EXPECT_GT(State(kLineType, other), 0);
  int32_t copy = GetElemCount(kCeilType, nullptr, false);
  ASSERT_GT(copy, slab);
  const Ceil* c = R<Ceil>(kCeilType, copy);
  EXPECT_EQ(c->head.state, 1);
  EXPECT_EQ(c->poly.contourCount, 1);
  EXPECT_EQ(c->poly.pointCount, 5);
  EXPECT_EQ(GetPolyPointCount(c->poly.poly), 5);
  EXPECT_NE(c->poly.poly, oldBlock);
  EXPECT_EQ(BlockOwner(oldBlock), -oldBlock);
  UndoEntry e;
  std::vector<std::pair<int16_t, int32_t>> entries;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) entries.emplace_back(e.code, e.value);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1], std::make_pair(int16_t{kCeilChange}, -slab));
  EXPECT_EQ(entries[2], std::make_pair(int16_t{kCeilChange}, copy));
}

TEST_F(DeleteElemsTest, CutPlanesWithSectionWindowsAreKeptWhenTheUserSaysSo) {
  int32_t windowed1 = AddElem(kCutPlaneType);
  int32_t windowed2 = AddElem(kCutPlaneType);
  int32_t plain = AddElem(kCutPlaneType);
  R<CutPlane>(kCutPlaneType, windowed1)->winId = 15000;
  R<CutPlane>(kCutPlaneType, windowed2)->winId = 15001;
  for (int32_t c : {windowed1, windowed2, plain}) ASSERT_EQ(AppendSelElem(kCutPlaneType, c, 1), 0);
  tb::AnswerModal(836, {tb::ClickItem(1)});
  DeleteSelection();
  ASSERT_EQ(ShownAlerts().size(), 1u) << "asked once for both";
  EXPECT_EQ(ShownAlerts()[0].id, 836);
  EXPECT_EQ(ShownAlerts()[0].item, 1);
  EXPECT_GT(State(kCutPlaneType, windowed1), 0);
  EXPECT_GT(State(kCutPlaneType, windowed2), 0);
  EXPECT_LT(State(kCutPlaneType, plain), 0);
}

TEST_F(DeleteElemsTest, AnEmptySelectionLeavesNoStep) {
  DeleteSelection();
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CurUndoLog().position, 0);
}

TEST_F(DeleteElemsTest, PurgeFreesTheElementsOfFlaggedLayersForGood) {
  int32_t keep = AddLineAt({0, 0}, {1, 1});
  int32_t gone = AddLineAt({0, 0}, {2, 2});
  GetLineRec(gone)->layer = 3;
  int32_t word = AddElem(kWordType);
  GetWordRec(word)->layer = 3;
  int32_t text = NewTextMemoInd();
  ASSERT_TRUE(PutTextMemoData(text, "abc", nullptr, 3, 0));
  R<Word>(kWordType, word)->text = text;
  int32_t wall = AddWallAt({0, 0}, {1, 0});
  int32_t label = AddElem(kLabelType);
  R<Label>(kLabelType, label)->ownerKind = kWallType;
  R<Label>(kLabelType, label)->owner = wall;
  R<Wall>(kWallType, wall)->label = label;
  GetLabelRec(label)->layer = 3;
  tb::Handle flags = NewHdlClear(4);
  (*flags)[3] = 1;
  PurgeLayerElems(4, flags);
  EXPECT_EQ(State(kLineType, gone), 0);
  EXPECT_EQ(State(kWordType, word), 0);
  EXPECT_EQ(GetMemoBlockAddr(text), nullptr);
  EXPECT_EQ(State(kLabelType, label), 0);
  EXPECT_EQ(R<Wall>(kWallType, wall)->label, 0);
  EXPECT_EQ(State(kLineType, keep), 1);
  EXPECT_EQ(State(kWallType, wall), 1);
  DisposeHdl(flags);
}

}  // namespace

}  // namespace delete_elems_test
