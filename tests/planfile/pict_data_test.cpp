// Drawings as plan data: 12 000 collected lines are written as Line sections of 5049, 5049 and 1902
// records into clipboard data of file type 2 from a 3D window (source kind 1); a fill without a fill
// index gets the solid fill with its area text hidden; ending without commit puts nothing on the
// clipboard; the database in use is as before in every case.
#include "planfile/pict_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "M/store/vect_out_opts.h"
#include "attributes/attr_images.h"
#include "attributes/solid_fill.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_scrap.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "support/undo_fixture.h"

namespace pict_data_test {

namespace {

// GetScrap resizes the empty handle to fit and returns the length, or a negative error when the
// type is not there, so a clipboard without plan data gives an empty string.
std::string PlanScrap() {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, kPlanScrapType, nullptr);
  std::string s = n > 0 ? std::string(*h, static_cast<size_t>(n)) : std::string();
  tb::DisposeHandle(h);
  return s;
}

// The sections after the header: (id, offset of the data, length).
std::vector<std::tuple<int16_t, size_t, int32_t>> Sections(const std::string& data) {
  std::vector<std::tuple<int16_t, size_t, int32_t>> out;
  size_t pos = kPlanHeaderSize;
  while (pos + 6 <= data.size()) {
    int16_t id = 0;
    int32_t len = 0;
    std::memcpy(&id, data.data() + pos, 2);
    std::memcpy(&len, data.data() + pos + 2, 4);
    // A length that is negative or runs past the data ends the walk instead of being followed, so
    // damaged data gives a shorter list. A test that needs the whole of it has to look for the end
    // section itself.
    if (len < 0 || pos + 6 + static_cast<size_t>(len) > data.size()) break;
    out.emplace_back(id, pos + 6, len);
    pos += 6 + static_cast<size_t>(len);
    if (id == kSectEnd) break;
  }
  return out;
}

// SetUp gives each test a database window of kind 27 with a null window reference, two cleared
// story entries and an empty clipboard. The clipboard can outlive a test, so it is emptied on both
// sides; otherwise PlanScrap could find an earlier test's data.
class PictData_ : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    SetDbWinKind(27);
    SetDbWinRef(nullptr);
    InstallAttrImageHooks();
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
    tb::ZeroScrap();
  }
  void TearDown() override {
    tb::ZeroScrap();
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // Taken before and after a collection: equal counts show that the collected elements did not
  // land in the database in use.
  static int32_t Count(ElemTypeCode t) { return GetElemCount(t, nullptr, false); }
};

TEST_F(PictData_, TwelveThousandLinesAreWrittenInThreeLineSections) {
  AddWall();
  const int32_t walls = Count(kWallType), lines = Count(kLineType);
  ASSERT_TRUE(BeginLineCollect(true));
  for (int i = 0; i < 12000; ++i) {
    Line rec;
    std::memset(&rec, 0, sizeof rec);
    rec.head.state = 1;
    rec.beg = Coord{static_cast<double>(i), 0};
    rec.end = Coord{static_cast<double>(i), 1};
    ASSERT_TRUE(CopyLineSink(&rec)) << i;
  }
  EXPECT_EQ(EndLineCollect(true), 0);
  EXPECT_EQ(Count(kWallType), walls);
  EXPECT_EQ(Count(kLineType), lines);
  const std::string data = PlanScrap();
  ASSERT_GT(data.size(), static_cast<size_t>(kPlanHeaderSize));
  int16_t sourceKind = 0, fileType = 0;
  std::memcpy(&sourceKind, data.data() + 8, 2);
  std::memcpy(&fileType, data.data() + 10, 2);
  EXPECT_EQ(fileType, kFileTypePictData);
  EXPECT_EQ(sourceKind, 1);
  std::vector<int32_t> records;
  std::vector<double> firstX;
  bool ended = false;
  for (const auto& [id, at, len] : Sections(data)) {
    if (id == 505) {
      // A Line record takes 120 bytes. A full section holds 5049 of them, 605880 bytes, and 12000
      // - 2 * 5049 leaves 1902 for the last. Since x carries the line's number, the first x of
      // each section shows where the split fell: 0, 5049 and 10098.
      records.push_back(len / 120);
      Line first;
      std::memcpy(&first, data.data() + at, sizeof first);
      firstX.push_back(first.beg.x);
    }
    ended = ended || id == kSectEnd;
  }
  EXPECT_EQ(records, (std::vector<int32_t>{5049, 5049, 1902}));
  EXPECT_EQ(firstX, (std::vector<double>{0, 5049, 10098}));
  EXPECT_TRUE(ended);
}

TEST_F(PictData_, AFillWithoutAFillTakesTheSolidFillAndWithoutCommitNothingIsPut) {
  const int32_t hatches = Count(kHatchType);
  ASSERT_TRUE(BeginPictData(true));
  // A triangle: (0, 0) then the points, the contour ends 0 and 3.
  const double pts[] = {0, 0, 0, 0, 4, 0, 0, 3};
  const int32_t ends[] = {0, 3};
  tb::Handle c = tb::NewHandle(sizeof pts), e = tb::NewHandle(sizeof ends);
  std::memcpy(*c, pts, sizeof pts);
  std::memcpy(*e, ends, sizeof ends);
  ASSERT_TRUE(AddPictFill(c, e, nullptr, PictFillAttrs{2, 3, 0, 3, 1}, Coord{1, 1}));
  EXPECT_EQ(EndPictData(true), 0);
  EXPECT_EQ(Count(kHatchType), hatches);
  const std::string data = PlanScrap();
  bool found = false;
  for (const auto& [id, at, len] : Sections(data)) {
    if (id != 501) continue;
    ASSERT_EQ(len, static_cast<int32_t>(sizeof(Hatch)));
    Hatch h;
    std::memcpy(&h, data.data() + at, sizeof h);
    EXPECT_EQ(h.poly.fill, GetSolidFillInd());
    EXPECT_EQ(h.hideArea, 1);
    EXPECT_EQ(h.poly.pen2, 3);
    EXPECT_EQ(h.head.layer, 1);
    EXPECT_DOUBLE_EQ(h.box.xMax, 4.0);
    found = true;
  }
  EXPECT_TRUE(found);

  // The first half left plan data on the clipboard, so it is emptied again; only then does
  // noTypeErr show that ending without commit put nothing there.
  tb::ZeroScrap();
  ASSERT_TRUE(BeginPictData(true));
  EXPECT_EQ(EndPictData(false), 1);
  EXPECT_EQ(tb::GetScrap(nullptr, kPlanScrapType, nullptr), tb::noTypeErr);
  EXPECT_EQ(Count(kHatchType), hatches);
}

// The fills of the collected polygons, in the order of the data.
std::vector<Hatch> Fills(const std::string& data) {
  std::vector<Hatch> out;
  for (const auto& [id, at, len] : Sections(data)) {
    if (id != 501) continue;
    // A section may hold several fills back to back, so it is stepped through by record size; a
    // tail shorter than a record is not read.
    for (int32_t k = 0; k + static_cast<int32_t>(sizeof(Hatch)) <= len; k += sizeof(Hatch)) {
      Hatch h;
      std::memcpy(&h, data.data() + at + k, sizeof h);
      out.push_back(h);
    }
  }
  return out;
}

TEST_F(PictData_, CollectedPolygonsBecomeFillsByTheirFillAndTheOutputsModes) {
  // Two squares as two contours (points 1-4 and 5-8), and a triangle.
  const Coord square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
  // Each end is the number of a contour's last point, counted from 1. The ends must rise and the
  // last must equal the point count, which is what badEnd (2 of 3 points) and backwards (8 before
  // 4) break.
  const int32_t twoEnds[] = {4, 8};
  const Coord tri[] = {{0, 0}, {3, 0}, {0, 3}};
  const int32_t oneEnd[] = {3};
  const int32_t badEnd[] = {2};
  const int32_t backwards[] = {8, 4};
  // The struct points at the caller's arrays and holds no copies, so they have to outlive the call
  // to the sink.
  auto poly = [](const Coord* pts, int32_t n, const int32_t* ends, int32_t k, int16_t fill, bool hatch) {
    VectPolyOut p{};
    p.count = n;
    p.points = pts;
    p.contours = k;
    p.contourEnds = ends;
    p.fill = fill;
    p.pen = 5;
    p.pen2 = 7;
    p.hatch = hatch;
    p.areaPt = Coord{0.5, 0.5};
    return p;
  };
  struct Case {
    const char* what;
    int16_t fillMode;
    VectPolyOut in;
    // Tells whether a fill reaches the clipboard, not what the sink returns: CopyPolySink answers
    // true for a skipped polygon as well, and the collection still ends with 0.
    bool taken;
  };
  const Case cases[] = {
      {"a hatched polygon of fill 2 with two contours", 0, poly(square, 8, twoEnds, 2, 2, true), true},
      {"an unhatched one: no fill pen", 0, poly(tri, 3, oneEnd, 1, 2, false), true},
      {"the solid fill while the output does not outline", 1, poly(tri, 3, oneEnd, 1, 0, false), false},
      {"the solid fill with fill mode 3", 3, poly(tri, 3, oneEnd, 1, 0, false), true},
      {"contours that stop short of the last point", 0, poly(tri, 3, badEnd, 1, 2, false), false},
      {"contour ends out of order", 0, poly(square, 8, backwards, 2, 2, false), false},
  };
  for (const Case& c : cases) {
    VectOutSettings modes{};
    modes.fillMode = c.fillMode;
    SetVectOut3D(modes);
    // Emptied for each case, so that the fill of the case before cannot be mistaken for one made
    // from a skipped polygon.
    tb::ZeroScrap();
    ASSERT_TRUE(BeginLineCollect(true)) << c.what;
    EXPECT_TRUE(CopyPolySink(c.in)) << c.what;
    EXPECT_EQ(EndLineCollect(true), 0) << c.what;
    const std::vector<Hatch> fills = Fills(PlanScrap());
    ASSERT_EQ(fills.size(), c.taken ? 1u : 0u) << c.what;
    if (!c.taken) continue;
    const Hatch& h = fills[0];
    EXPECT_EQ(h.poly.fill, c.in.fill != 0 ? c.in.fill : GetSolidFillInd()) << c.what;
    // The two pens change places: the polygon's pen, 5, becomes the fill's pen2, and its pen2, 7,
    // becomes the fill's pen, or 0 when it is not hatched.
    EXPECT_EQ(h.poly.pen, c.in.hatch ? 7 : 0) << c.what;
    EXPECT_EQ(h.poly.pen2, 5) << c.what;
    EXPECT_EQ(h.poly.pointCount, c.in.count) << c.what;
    EXPECT_EQ(h.poly.contourCount, c.in.contours) << c.what;
    EXPECT_DOUBLE_EQ(h.box.xMax, c.in.count == 8 ? 4.0 : 3.0) << c.what;
  }
  // The 3D output modes are shared state and would otherwise carry the last case's fill mode into
  // later tests.
  ResetVectOut3D();
  // After the collection has failed nothing more is taken.
  tb::ZeroScrap();
  ASSERT_TRUE(BeginLineCollect(true));
  EXPECT_EQ(EndLineCollect(false), 1);
  // Here false means that no collection is open, unlike the true that a skipped polygon gets in
  // the cases above.
  EXPECT_FALSE(CopyPolySink(poly(tri, 3, oneEnd, 1, 2, false)));
}

}  // namespace

}  // namespace pict_data_test
