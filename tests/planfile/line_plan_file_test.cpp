#include "planfile/line_plan_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/draw_modes.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "plan_file_fixture.h"
#include "platform/backend/headless.h"
#include "plandraw/export_sinks.h"
#include "plandraw/line_types.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "support/undo_fixture.h"

namespace line_plan_file_test {

namespace {

// An output line as the 3D view's drawing pass hands it over: the pen in the first byte, the layer,
// the two ends and the line type; the rest zero.
Line OutLine(uint8_t pen, Coord beg, Coord end, int16_t lineType = 1) {
  Line rec;
  std::memset(&rec, 0, sizeof rec);
  std::memcpy(&rec, &pen, 1);
  rec.head.layer = 1;
  rec.beg = beg;
  rec.end = end;
  rec.lineType = lineType;
  return rec;
}

class LinePlanFile : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    InitPlanStream();
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    // Stories -1 to 1, the ground floor current.
    ASSERT_EQ(NewHandleClearErr(&info.entries, 3 * kStoryEntrySize), 0);
    info.first = -1;
    info.last = 1;
    info.current = 1;
    SetUnIdCounter(1);  // as a new plan starts it
    // Reading thousands of lines looks for a user break at every record, each look a poll of an empty
    // script: the watchdog waits longer than that (an alert still ends the run).
    tb::SetWatchdogLimit(20 * tb::kDefaultWatchdogPolls);
  }
  void TearDown() override {
    tb::SetWatchdogLimit(tb::kDefaultWatchdogPolls);
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // Writes the lines into a new file through the writer; the end's result.
  int16_t WriteFile(const std::string& name, const std::vector<Line>& lines) {
    const int16_t ref = CreateFile(name);
    const std::string p = PName(name);
    int16_t err = BeginLinePlanFile(ref, P(p));
    EXPECT_EQ(err, 0);
    for (const Line& l : lines) WriteLineToPlanFile(&l);
    const int16_t ended = EndLinePlanFile();
    CloseFile(ref);
    return err != 0 ? err : ended;
  }
  std::vector<Line> ReadLines(const std::string& name) {
    const std::string p = PName(name);
    EXPECT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0) << LastReadError();
    std::vector<Line> out;
    const int32_t n = GetElemCount(kLineType, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      Line rec;
      std::memcpy(&rec, GetElemRec(kLineType, i), sizeof rec);
      out.push_back(rec);
    }
    return out;
  }
};

// More lines than a section holds: the plan read back has every one, in order, with its ends, pen
// (a pen outside 1..99 as pen 1), line type, the layer, the story that was current, its own index
// and a unique id of its own, and sound check words (the read asks nothing).
TEST_F(LinePlanFile, ThePlanReadBackHoldsEveryLineOnTheCurrentStory) {
  std::vector<Line> lines;
  const int32_t n = kLinePlanSectionLines * 2 + 7;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t pen = i == 3 ? 255 : static_cast<uint8_t>(1 + i % 99);
    lines.push_back(OutLine(pen, Coord{i * 0.5, -1.0}, Coord{i * 0.5, 2.0 + i}, i % 5 == 0 ? 4 : 1));
  }
  const int32_t idsBefore = GetUnIdCounter();
  ASSERT_EQ(WriteFile("view.mvm", lines), 0);
  EXPECT_EQ(LinePlanLineCount(), n);
  // The header says what the file is.
  const int16_t ref = OpenFile("view.mvm");
  PlanFileHeader h{};
  ASSERT_EQ(ReadPlanFileHeader(ref, &h), 0);
  CloseFile(ref);
  EXPECT_EQ(h.fileType, 0);
  EXPECT_EQ(h.version, kPlanFileVersion);
  EXPECT_EQ(std::string(h.docName), "view.mvm");
  EXPECT_EQ(h.currentStory, 1);

  const std::vector<Line> got = ReadLines("view.mvm");
  ASSERT_EQ(static_cast<int32_t>(got.size()), n);
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < n; ++i) {
    const Line& g = got[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(g.head.state, i == 3 ? 1 : 1 + i % 99);
    EXPECT_EQ(g.head.tag, tb::FourCC("LINE"));
    EXPECT_EQ(g.head.recSize, kLineRecSize);
    EXPECT_EQ(g.head.index, i + 1);
    EXPECT_EQ(g.head.story, 1);
    EXPECT_EQ(g.head.layer, 1);
    EXPECT_TRUE(IsElemCheckSumOK(&g));
    EXPECT_DOUBLE_EQ(g.beg.x, i * 0.5);
    EXPECT_DOUBLE_EQ(g.end.y, 2.0 + i);
    EXPECT_EQ(g.lineType, i % 5 == 0 ? 4 : 1);
    EXPECT_GT(g.head.unId, idsBefore);
    if (!ids.empty()) {
      EXPECT_GT(g.head.unId, ids.back());
    }
    ids.push_back(g.head.unId);
  }
  // The counter read with the plan lies past every line's id: new elements get ids of their own.
  EXPECT_GE(GetUnIdCounter(), ids.back());
  EXPECT_EQ(CurStoryInfo().first, -1);
  EXPECT_EQ(CurStoryInfo().last, 1);
}

// The plan drawing layer's line output target 7 reaches the writer through the sink the program
// installs, so a line drawn with that target lands in the file.
TEST_F(LinePlanFile, LinesDrawnWithTheLineFileTargetLandInTheFile) {
  const LibMakerSinks saved = GetLibMakerSinks();
  SetLibMakerSinks(LibMakerSinks{.writeLineToPlanFile = WriteLineToPlanFile});
  const int16_t ref = CreateFile("drawn.mvm");
  ASSERT_EQ(BeginLinePlanFile(ref, nullptr), 0);
  const uint8_t target = gDrawTarget();
  gDrawTarget() = kTargetLibPart;
  const Line l = OutLine(7, Coord{1, 2}, Coord{3, 4}, 3);
  DrwLineRec(&l, 0, false, 0);
  gDrawTarget() = target;
  ASSERT_EQ(EndLinePlanFile(), 0);
  CloseFile(ref);
  SetLibMakerSinks(saved);
  const std::vector<Line> got = ReadLines("drawn.mvm");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].head.state, 7);
  EXPECT_DOUBLE_EQ(got[0].end.x, 3);
  EXPECT_EQ(got[0].lineType, 3);
}

// A file that cannot be written: the first failed write sets the flag, no line is taken after it,
// the end answers the error, and the file stays empty. A second file can be begun afterwards.
TEST_F(LinePlanFile, AFailedWriteStopsEveryLaterWrite) {
  HostWrite("locked.mvm", "");
  const int16_t ref = OpenFile("locked.mvm");
  CloseFile(ref);
  int16_t readOnly = 0;
  const std::string p = PName("locked.mvm");
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(p), tb::fsRdPerm, &readOnly), tb::noErr);
  const int16_t begun = BeginLinePlanFile(readOnly, P(p));
  EXPECT_NE(begun, 0);
  EXPECT_NE(begun, kLinePlanBusy);
  EXPECT_TRUE(LinePlanWriteError());
  const Line l = OutLine(1, Coord{0, 0}, Coord{1, 1});
  for (int32_t i = 0; i < kLinePlanSectionLines + 1; ++i) WriteLineToPlanFile(&l);
  EXPECT_EQ(LinePlanLineCount(), 0);
  EXPECT_EQ(EndLinePlanFile(), begun);
  EXPECT_FALSE(LinePlanWriteError());
  CloseFile(readOnly);
  EXPECT_TRUE(HostRead("locked.mvm").empty());
  // Nothing is left begun: a sound file follows, and an end without a beginning is refused.
  EXPECT_EQ(EndLinePlanFile(), kLinePlanBusy);
  EXPECT_EQ(WriteFile("after.mvm", {l}), 0);
  EXPECT_EQ(ReadLines("after.mvm").size(), 1u);
}

// A second beginning while a file is written is refused and leaves the first file's writing alone.
TEST_F(LinePlanFile, FilesDoNotNest) {
  const int16_t ref = CreateFile("outer.mvm");
  ASSERT_EQ(BeginLinePlanFile(ref, nullptr), 0);
  const int16_t other = CreateFile("inner.mvm");
  EXPECT_EQ(BeginLinePlanFile(other, nullptr), kLinePlanBusy);
  const Line l = OutLine(2, Coord{0, 0}, Coord{4, 0});
  WriteLineToPlanFile(&l);
  EXPECT_EQ(EndLinePlanFile(), 0);
  CloseFile(other);
  CloseFile(ref);
  EXPECT_TRUE(HostRead("inner.mvm").empty());
  EXPECT_EQ(ReadLines("outer.mvm").size(), 1u);
}

}  // namespace

}  // namespace line_plan_file_test
