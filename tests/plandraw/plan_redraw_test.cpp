// The plan redraw: replay against rebuild, the snap grid reset, windows that are not drawn, the type
// order with the room fill orders, a user break during the fills, marked elements and the text pass,
// the rebuild commands, and the pen table against the direct lookups.
#include "plandraw/plan_redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "library/lib_part_data.h"
#include "library/library_services.h"
#include "library/loaded_lib.h"
#include "support/test_library.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "shell/main_loop.h"
#include "support/probe_drawers.h"
#include "support/window_rig.h"
#include "tools/loop_tools.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/view_contexts.h"
#include "windows/window_frames.h"
#include "windows/input_stack.h"
#include "windows/windows_fixture.h"

namespace plan_redraw_test {

namespace {

// Line records replayed from a display list, counted by the hook that SetUp installs. A drawer
// call does not change it, which is how the tests tell a replay from a rebuild.
int32_t gReplayed = 0;
int32_t gGridDraws = 0;

// A line drawer as the real ones work: the prologue, then while recording one display-list record.
void RecordingLineDrawer(int32_t index, int16_t) {
  // The prologue can refuse the element, and then nothing may be recorded. The copy it is handed
  // is not used further, as the record's coordinates are fixed.
  Line line{};
  if (!BeginElemDraw(kLineType, index, &line, sizeof line, nullptr)) return;
  // Outside a recording the drawer leaves the display list alone.
  if (gRecording() == 0) return;
  DispLTLineRec rec{};
  rec.h.opcode = kDispLTLine;
  rec.h.pen = 1;
  rec.h.key = index;
  // The size covers header and body, and one call adds one record, so the list's used bytes can be
  // compared with sizeof(DispLTLineRec).
  rec.h.size = sizeof rec;
  rec.begin = Coord{1, 1};
  rec.end = Coord{20, 20};
  AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
}

// Fixture around the plan window. The probe drawers log their calls in ProbeDraws instead of
// drawing real elements, so a test can check which elements were drawn, in which order and with
// which argument.
class PlanRedrawTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetDrawTarget();
    ResetRedrawSeams();
    InstallProbeDrawers();
    ClearStandInCalls();
    // A break flag or a key event left by an earlier test could interrupt the first redraw of this
    // one, so both are cleared before and after each test.
    ClearUserBreak();
    tb::FlushEvents(tb::everyEvent, 0);
    gReplayed = 0;
    SetDispReplayHook(kDispLTLine, [](const DispReplayArgs&) { ++gReplayed; });
  }
  void TearDown() override {
    // The hook and the probes go first, before the lists and the window they work on are torn
    // down.
    SetDispReplayHook(kDispLTLine, nullptr);
    RemoveProbeDrawers();
    DisposeDispLists();
    ResetDrawTarget();
    ClearStandInCalls();
    ClearUserBreak();
    // Undoes the interval of -1 that the user break test sets.
    SetBreakInterval(0);
    tb::FlushEvents(tb::everyEvent, 0);
    WindowsFixture::TearDown();
  }
  // Adds an element on layer 1 of the given story and returns its index. Tests that need an
  // element outside the current story pass another story number.
  static int32_t Add(ElemTypeCode type, int16_t story = 0) {
    const int32_t ind = AddRecord(type, 1, 0, story);
    GetElemRec(type, ind)->layer = 1;
    return ind;
  }
  // Counts the logged calls for a type whatever the element, so two elements drawn once and one
  // element drawn twice both give 2.
  static int32_t Draws(ElemTypeCode type) {
    return static_cast<int32_t>(std::count_if(ProbeDraws().begin(), ProbeDraws().end(),
                                              [type](const ProbeDraw& d) { return d.type == type; }));
  }
  // The arguments in call order: a room drawn in two passes gives two entries, and a type that was
  // not drawn gives an empty list. Comparing the whole vector therefore checks the number of calls
  // as well.
  static std::vector<int16_t> ArgsOf(ElemTypeCode type) {
    std::vector<int16_t> args;
    for (const ProbeDraw& d : ProbeDraws()) {
      if (d.type == type) args.push_back(d.arg);
    }
    return args;
  }
};

TEST_F(PlanRedrawTest, PlainRedrawReplaysTheListsAndRebuildDrawsAnew) {
  const int32_t line = Add(kLineType);
  SetElemDrawer(kLineType, RecordingLineDrawer);
  // Code 6 asks for a rebuild, and code 0 further down for a plain redraw. The rebuild has to come
  // first, since it writes the list that the plain redraw replays.
  ASSERT_TRUE(RedrawWindow(6, plan_));
  EXPECT_EQ(gDrawInterrupted(), 0);
  EXPECT_EQ(GetWinRebuild(plan_), 0);
  EXPECT_EQ(Draws(kWallType), 0);
  EXPECT_EQ(gMainDispList().used, static_cast<int32_t>(sizeof(DispLTLineRec))) << "the line recorded itself";
  EXPECT_EQ(gRecording(), 0);
  EXPECT_EQ(GetWinRebuild(plan_), 0);

  ClearProbeDraws();
  gReplayed = 0;
  ASSERT_TRUE(RedrawWindow(0, plan_));
  // all_of is also true for an empty log, so the camera path is allowed here but not required.
  EXPECT_TRUE(std::all_of(ProbeDraws().begin(), ProbeDraws().end(),
                          [](const ProbeDraw& d) { return d.type == kProbeCamPath; }))
      << "intact lists: no element drawer is called (the replay draws the camera path itself)";
  EXPECT_EQ(gReplayed, 1) << "the list is replayed";

  // Code 6 rebuilds: every drawer runs again and the list is written anew.
  SetElemDrawer(kLineType, nullptr);
  // Puts the probe back in place of the recording drawer. Since the probe adds no record, a list
  // that is empty afterwards shows that the rebuild discarded the earlier one.
  InstallProbeDrawers();
  ASSERT_TRUE(RedrawWindow(6, plan_));
  EXPECT_EQ(CountProbeDraws(kLineType, line, false), 1);
  EXPECT_EQ(gMainDispList().used, 0) << "the probe records nothing, the old record is gone";
}

TEST_F(PlanRedrawTest, RebuildResetsTheSnapGridAndTheTransform) {
  NewSnapGridMap();
  const tb::Rect rect = GetWinDrawRect(plan_, 0);
  ASSERT_TRUE(InitSnapGrid(&rect));
  // Makes the lists intact, so that the code 0 redraw below is a replay. The snap point is added
  // after this call because a rebuild would empty the grid.
  ASSERT_TRUE(RedrawWindow(6, plan_));
  const tb::Point pt{20, 30};
  AddSnapPoint(pt, SnapKey{1, 0, 1}, 7);
  // Cells are numbered row by row, so the index is row * kSnapCols + column.
  const int32_t cell = SnapGridRow(pt.v) * kSnapCols + SnapGridCol(pt.h);
  ASSERT_NE(SnapCellAt(cell), nullptr);
  ASSERT_EQ(SnapCellAt(cell)->count, 1);
  ASSERT_TRUE(RedrawWindow(0, plan_));
  EXPECT_EQ(SnapCellAt(cell)->count, 1) << "a replay keeps the snap grid";
  SetShownRect(Box{0, 0, 40, 30});
  // A mapping that the shown rectangle does not give, so that any mapping set by the rebuild is
  // recognised by its scale.
  ScreenMapping() = ScreenMappingRec{9, 9, 9, 9};
  ASSERT_TRUE(RedrawWindow(6, plan_));
  EXPECT_EQ(SnapCellAt(cell)->count, 0) << "the rebuild empties it";
  EXPECT_NE(ScreenMapping().scaleH, 9.0) << "and sets the window transform";
  DisposeSnapGrid();
  DisposeSnapGridMap();
}

TEST_F(PlanRedrawTest, PaletteKindsOnlyPushAndPopTheCursor) {
  Add(kLineType);
  for (WinKind kind : {WinKind{25}, WinKind{26}}) {
    tb::CGrafPort other{};
    ListPortAsWindow(&other, kind);
    tb::GrafPtr before = nullptr;
    tb::GetPort(&before);
    SetCursorKind(kArrowCursorKind);
    // The depth is taken after the cursor has been set, so an equal depth later means that each
    // push was matched by a pop.
    const int depth = GetCursorStackDepth();
    EXPECT_TRUE(RedrawWindow(6, &other));
    EXPECT_TRUE(ProbeDraws().empty()) << kind;
    EXPECT_TRUE(GetStandInCalls().empty()) << kind;
    EXPECT_EQ(GetCursorStackDepth(), depth) << kind;
    EXPECT_EQ(GetCursorKind(), kArrowCursorKind) << kind;
    EXPECT_EQ(gRecording(), 0);
    tb::GrafPtr after = nullptr;
    tb::GetPort(&after);
    EXPECT_EQ(after, before) << "the port is put back";
    // The port is a local of the loop body, so it has to leave the window list before it goes out
    // of scope.
    UnlistPort(&other);
  }
}

TEST_F(PlanRedrawTest, TypesAreDrawnInTheirOrderWithTheRoomFillOrders) {
  for (ElemTypeCode t : {kRoomType, kHatchType, kWallType, kWall2Type, kColuType, kSymbType, kLightType,
                         kVirtSyType, kDimType, kCeilType, kHotType, kLineType, kSplineType, kWordType,
                         kCutPlaneType}) {
    // One element of each type is enough, because the test looks at the order of the types and not
    // of the elements.
    Add(t);
  }
  // What one room fill order must give: the types the log starts with, and the arguments of the
  // room calls in order.
  struct Case {
    uint8_t order;
    std::vector<ElemTypeCode> types;
    std::vector<int16_t> roomArgs;
  };
  // Order 3 puts the room fills before the hatches, order 2 between hatches and walls, each with a
  // separate stamp pass later. Orders 1 and 0 draw fill and stamp in one call, with both pass bits
  // set, after the splines. Order 0 has to stay last, because the full type order below is read
  // from the log it leaves.
  const Case cases[] = {
      {3, {kRoomType, kHatchType, kWallType}, {kRoomFillPass, kRoomStampPass}},
      {2, {kHatchType, kRoomType, kWallType}, {kRoomFillPass, kRoomStampPass}},
      {1, {kHatchType, kWallType}, {kRoomFillPass | kRoomStampPass}},
      {0, {kHatchType, kWallType}, {kRoomFillPass | kRoomStampPass}},
  };
  for (const Case& c : cases) {
    gRoomFillOrder() = c.order;
    ClearProbeDraws();
    ASSERT_TRUE(RedrawWindow(6, plan_));
    const std::vector<ElemTypeCode> order = ProbeTypeOrder();
    ASSERT_GE(order.size(), c.types.size());
    // Compares just the beginning of the log; the types after it are checked once, for order 0.
    EXPECT_TRUE(std::equal(c.types.begin(), c.types.end(), order.begin())) << int{c.order};
    EXPECT_EQ(ArgsOf(kRoomType), c.roomArgs) << int{c.order};
    if (c.order < 2) {
      const auto spline = std::find(order.begin(), order.end(), kSplineType);
      const auto room = std::find(order.begin(), order.end(), kRoomType);
      EXPECT_LT(spline, room) << "rooms only after the splines";
    }
  }
  const std::vector<ElemTypeCode> full = ProbeTypeOrder();
  const std::vector<ElemTypeCode> expected{kHatchType, kWallType, kWall2Type, kColuType, kSymbType, kLightType,
                                           kVirtSyType, kDimType, kCeilType, kHotType, kLineType, kSplineType,
                                           kRoomType, kWordType, kCutPlaneType};
  EXPECT_EQ(full, expected);
  EXPECT_EQ(ArgsOf(kSymbType), std::vector<int16_t>{kSymbKindObject});
  EXPECT_EQ(ArgsOf(kVirtSyType), std::vector<int16_t>{kSymbKindVirtual});
  EXPECT_EQ(ArgsOf(kHatchType), std::vector<int16_t>{kHatchNoAreaText}) << "area texts come with the text pass";
}

// A fill drawer that meets a user break in its prologue.
void BreakingFillDrawer(int32_t index, int16_t) {
  // It logs nothing, unlike the probe it replaces. An empty probe log after the redraw therefore
  // means that no other type was reached.
  Hatch copy{};
  BeginElemDraw(kHatchType, index, &copy, sizeof copy, nullptr);
}

TEST_F(PlanRedrawTest, AUserBreakDuringTheFillsLeavesTheRestAndTheNextRedrawIsFull) {
  Add(kHatchType);
  Add(kHatchType);
  Add(kWallType);
  Add(kLineType);
  // A complete redraw first, so that there is a drawn box to compare with and the lists are
  // intact. The full redraw at the end of the test is then caused by the break.
  ASSERT_TRUE(RedrawWindow(6, plan_));
  SetElemDrawer(kHatchType, BreakingFillDrawer);
  ClearProbeDraws();
  ClearStandInCalls();
  SetBreakInterval(-1);
  const Box drawnBefore = DrawnBox();
  const uint8_t validBefore = DrawnBoxValid();
  // 0x1B is the Escape character. The test has one thread of control, so the key must be in the
  // queue before the redraw starts.
  tb::PostEvent(tb::keyDown, 0x1B);
  EXPECT_FALSE(RedrawWindow(6, plan_));
  EXPECT_TRUE(ProbeDraws().empty()) << "walls and every later type stay undrawn";
  EXPECT_EQ(gDrawInterrupted(), 1);
  // A broken drawing sets no scroll bars from its partial box: the drawn box is the one before.
  EXPECT_EQ(DrawnBoxValid(), validBefore);
  EXPECT_EQ(DrawnBox().xMin, drawnBefore.xMin);
  EXPECT_EQ(DrawnBox().xMax, drawnBefore.xMax);
  EXPECT_EQ(DrawnBox().yMin, drawnBefore.yMin);
  EXPECT_EQ(DrawnBox().yMax, drawnBefore.yMax);

  ClearUserBreak();
  // Gives the hatches their probe again, so that the two fills can be counted below.
  InstallProbeDrawers();
  // Code 0 would replay intact lists and call no wall or hatch drawer. After an interrupted
  // drawing the lists are incomplete, so the drawers have to run.
  EXPECT_TRUE(RedrawWindow(0, plan_));
  EXPECT_EQ(Draws(kWallType), 1) << "the next plain redraw is a full one";
  EXPECT_EQ(Draws(kHatchType), 2);
  EXPECT_EQ(gDrawInterrupted(), 0);
}

TEST_F(PlanRedrawTest, AWindowMarkedForRebuildIsNotReplayed) {
  Add(kLineType);
  // Without this rebuild the lists would be missing, and the drawer call below would prove nothing
  // about the mark.
  ASSERT_TRUE(RedrawWindow(6, plan_));
  ClearProbeDraws();
  SetWinRebuild(plan_, 1);
  ASSERT_TRUE(RedrawWindow(0, plan_));
  EXPECT_EQ(Draws(kLineType), 1);
  // The redraw clears the mark; if it stayed, each later plain redraw would be a full one.
  EXPECT_EQ(GetWinRebuild(plan_), 0);
}

TEST_F(PlanRedrawTest, MarkedElementsAndTheTextPass) {
  const int32_t a = Add(kLineType);
  const int32_t b = Add(kLineType);
  const int32_t fill = Add(kHatchType);
  const int32_t freeLabel = Add(kLabelType);
  const int32_t ownedLabel = Add(kLabelType);
  // Kind 9 stands for a label without an element here, while the next label carries the wall type
  // as its owner kind. The text pass draws the first and leaves the second to its wall.
  reinterpret_cast<Label*>(GetLabelRec(freeLabel))->ownerKind = 9;
  reinterpret_cast<Label*>(GetLabelRec(ownedLabel))->ownerKind = static_cast<uint8_t>(kWallType);
  const int32_t areaText = Add(kNoteType);
  const int32_t dimText = Add(kNoteType);
  auto* note = reinterpret_cast<Note*>(GetNoteRec(areaText));
  // Owner kind 3 with the fill's index makes this note the fill's area text. The other note has
  // kind 0 and must be passed over.
  note->ownerKind = 3;
  note->owner = fill;
  reinterpret_cast<Note*>(GetNoteRec(dimText))->ownerKind = 0;
  // Differs from the free label in its story alone, so its absence from the log is due to the
  // story.
  const int32_t otherStory = Add(kLabelType, 4);
  reinterpret_cast<Label*>(GetLabelRec(otherStory))->ownerKind = 9;

  DrwLabelsAndAreaTexts();
  EXPECT_EQ(CountProbeDraws(kLabelType, freeLabel, false), 1);
  EXPECT_EQ(CountProbeDraws(kLabelType, ownedLabel, false), 0) << "drawn with its element";
  EXPECT_EQ(CountProbeDraws(kLabelType, otherStory, false), 0);
  EXPECT_EQ(CountProbeDraws(kNoteType, areaText, false), 1);
  EXPECT_EQ(CountProbeDraws(kNoteType, dimText, false), 0);

  ClearProbeDraws();
  ASSERT_EQ(NewSelFlags(), 0);
  // Marks the second line and the fill; the first line stays unmarked and must not be drawn.
  SetFlag(GetSelFlagsOfType(kLineType, &CurSelFlags()), b, true);
  SetFlag(GetSelFlagsOfType(kHatchType, &CurSelFlags()), fill, true);
  // Both flags are switched on before the call, so the last check, that no draw was immediate, is
  // made with recording and removing active.
  gRecording() = 1;
  gRemoving() = 1;
  DrwMarkedElems();
  EXPECT_EQ(CountProbeDraws(kLineType, a, false), 0);
  EXPECT_EQ(CountProbeDraws(kLineType, b, false), 1);
  // The full redraw passes kHatchNoAreaText and leaves these texts to the text pass. Marked fills
  // are drawn with their text in the same call.
  EXPECT_EQ(ArgsOf(kHatchType), std::vector<int16_t>{kHatchAreaText}) << "fills with their area texts";
  EXPECT_TRUE(std::none_of(ProbeDraws().begin(), ProbeDraws().end(), [](const ProbeDraw& d) { return d.immediate; }));
  DisposeSelFlags();
}

TEST_F(PlanRedrawTest, ReloadingLibraryPartDataDropsTheCachedReferences) {
  const int32_t symb = Add(kSymbType);
  const int32_t room = Add(kRoomType);
  // Any value other than 0 will do: it is written at byte 196 of the symbol and the room record,
  // and the reloads must set it to 0.
  const int32_t cached = 0x1234;
  std::memcpy(reinterpret_cast<char*>(GetSymbRec(symb)) + 196, &cached, 4);
  std::memcpy(reinterpret_cast<char*>(GetRoomRec(room)) + 196, &cached, 4);
  ASSERT_EQ(LoadCommittedTestLibrary(), 4);
  for (int32_t part = 1; part <= 4; ++part) ASSERT_EQ(LoadLibPartData(part), 0);
  const auto flagsOf = [](int32_t part) {
    LoadedLibPartInfo info{};
    GetLoadedLibPart(part, &info);
    return info.flags;
  };
  const uint16_t flags = flagsOf(2);

  // The library has four parts, so 5 is the first number past the end. 0 is a valid argument and
  // means all parts.
  EXPECT_FALSE(ReloadLibPartData(5)) << "past the loaded parts";
  EXPECT_FALSE(ReloadLibPartData(-1));
  EXPECT_TRUE(ReloadLibPartData(2));
  EXPECT_NE(GetLibPartDataSlot(2)->symbol, nullptr) << "one part's reload keeps the data in memory";
  EXPECT_TRUE(ReloadLibPartData(0));
  // Every part's data are read from its file again at their next use; the parts stay as they were.
  for (int32_t part = 1; part <= 4; ++part) {
    EXPECT_EQ(GetLibPartDataSlot(part)->symbol, nullptr) << part;
    EXPECT_EQ(GetLibPartDataSlot(part)->params, nullptr) << part;
  }
  EXPECT_EQ(flagsOf(2), flags);
  ASSERT_EQ(LoadLibPartData(2), 0);
  EXPECT_NE(GetLibPartDataSlot(2)->symbol, nullptr);
  // Starts at -1 so that the 0 compared below must have come from the record.
  int32_t value = -1;
  std::memcpy(&value, reinterpret_cast<char*>(GetSymbRec(symb)) + 196, 4);
  EXPECT_EQ(value, 0);
  std::memcpy(&value, reinterpret_cast<char*>(GetRoomRec(room)) + 196, 4);
  EXPECT_EQ(value, 0);

  // The reloads above may have marked the window, so the mark is cleared first. The same call is
  // then made twice, before and after part 2 is marked as used, and just the second may ask for a
  // rebuild.
  SetWinRebuild(plan_, 0);
  EXPECT_TRUE(ReloadLibPartData(2));
  EXPECT_EQ(GetWinRebuild(plan_), 0) << "part 2 is not used";
  SetLibPartUsed(2);
  EXPECT_TRUE(ReloadLibPartData(2));
  EXPECT_EQ(GetWinRebuild(plan_), 1);
  ResetLoadedLib();
}

// Written by the line drawer at the end of the pen table test, which runs inside a redraw and can
// look at the table there.
bool gTableSeen = false;

TEST_F(PlanRedrawTest, PenTableGivesWhatTheDirectLookupGives) {
  // Pens 1 to 5 with widths and colours; pen 6 and up have no record.
  for (int i = 1; i <= 5; ++i) {
    uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
    // Widths run from 0.35 mm for pen 1 to 1.75 mm for pen 5, and each pen gets its own colour. In
    // the record body the width comes first and the colour follows at byte 4.
    const float width = 0.35f * static_cast<float>(i);
    const uint16_t rgb[3] = {static_cast<uint16_t>(i * 9000), static_cast<uint16_t>(65535 - i * 7000),
                             static_cast<uint16_t>(i * 100)};
    std::memcpy(body, &width, sizeof width);
    std::memcpy(body + 4, rgb, sizeof rgb);
    const char name[] = {'p', static_cast<char>('0' + i), 0};
    ASSERT_EQ(AddAttrWith(kAttrPen, name, 0, body, sizeof body, nullptr), 0);
  }
  SetProgramPenColor(100, tb::RGBColor{1000, 2000, 3000});
  SetProgramPenColor(101, tb::RGBColor{4000, 5000, 6000});
  GetDisplayOptions().trueLineWidths = 1;
  const tb::Rect pix{0, 0, 100, 100};
  const Box box{0, 0, 3, 3};
  // 100 pixels for 3 m are 0.03 m a pixel. With 0.1 m to a paper millimetre that makes 3.33 pixels
  // a millimetre, so pen 5 is 1.75 * 3.33 = 5.83 pixels wide, rounded to 6.
  SetWindowTransform(&pix, &box, nullptr);

  // Sets the pen and reads the colour back from the port. The current pen is forgotten first, so
  // that SetPenFore sets the colour even if the same pen was set before.
  auto foreOf = [](int16_t pen) {
    ForgetPenFore();
    SetPenFore(pen);
    tb::RGBColor c{};
    tb::GetForeColor(&c);
    return c;
  };
  // Collected before the table is loaded, so these colours come from the direct lookup. The same
  // function is called again inside the scope and must give the same result for all 256 pens.
  std::vector<tb::RGBColor> direct;
  for (int16_t pen = 0; pen < 256; ++pen) direct.push_back(foreOf(pen));
  {
    // The table lives as long as this object, so the block's closing brace ends its use.
    PenTableScope scope;
    ASSERT_TRUE(PenTableLoaded());
    for (int16_t pen = 0; pen < 256; ++pen) {
      bool rgb = false;
      tb::RGBColor table{}, lookup{};
      if (pen == 101) {
        EXPECT_FALSE(PenTableColor(pen, &rgb, &table)) << "pen 101 takes each record's colour: never from the table";
      } else {
        ASSERT_TRUE(PenTableColor(pen, &rgb, &table)) << pen;
        EXPECT_EQ(rgb, ResolvePenColor(pen, &lookup)) << pen;
        // The colour is compared just for pens that resolve to an RGB value; for the others it is
        // enough that both ways say so.
        if (rgb) {
          EXPECT_TRUE(table.red == lookup.red && table.green == lookup.green && table.blue == lookup.blue) << pen;
        }
      }
      int16_t width = -1;
      ASSERT_TRUE(PenTablePixWidth(pen, &width));
      EXPECT_EQ(width, LookupPenPixWidth(pen)) << pen;
      EXPECT_EQ(GetPenPixWidth(pen), LookupPenPixWidth(pen)) << pen;
      EXPECT_EQ(GetPenWidthMM(pen), LookupPenWidthMM(pen)) << pen;
      const tb::RGBColor fore = foreOf(pen);
      const tb::RGBColor& d = direct[static_cast<size_t>(pen)];
      EXPECT_TRUE(fore.red == d.red && fore.green == d.green && fore.blue == d.blue) << pen;
    }
    EXPECT_EQ(LookupPenPixWidth(5), 6) << "1.75 mm at 3 pixels a millimetre";
    // The drawers read the printed width from the table, never the pen attribute.
    char* pen5 = GetAttrRec(kAttrPen, 5);
    ASSERT_NE(pen5, nullptr);
    const float wider = 2.5f;
    // Changes the attribute while the table is loaded. The direct lookup sees 2.5 at once, the
    // drawers' function keeps 1.75 until the scope ends and gives 2.5 after it.
    std::memcpy(pen5 + offsetof(PenRec, width), &wider, sizeof wider);
    EXPECT_FLOAT_EQ(static_cast<float>(LookupPenWidthMM(5)), 2.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(GetPenWidthMM(5)), 1.75f);
    bool rgb = false;
    tb::RGBColor c{};
    EXPECT_FALSE(PenTableColor(256, &rgb, &c));
    EXPECT_FALSE(PenTableColor(-1, &rgb, &c));
  }
  EXPECT_FALSE(PenTableLoaded()) << "dropped at the end of the redraw";
  EXPECT_FLOAT_EQ(static_cast<float>(GetPenWidthMM(5)), 2.5f);

  // A redraw loads it for its drawers.
  Add(kLineType);
  SetElemDrawer(kLineType, [](int32_t, int16_t) { gTableSeen = PenTableLoaded(); });
  ASSERT_TRUE(RedrawWindow(6, plan_));
  EXPECT_TRUE(gTableSeen);
  EXPECT_FALSE(PenTableLoaded());
  GetDisplayOptions().trueLineWidths = 0;
}

TEST_F(PlanRedrawTest, TheInputFeedbackIsRedrawnByItsKind) {
  SetCurWin(plan_);
  tb::ShowWindow(plan_);
  tb::SelectWindow(plan_);
  tb::SetPort(plan_);
  // The program's start: the drawing procedures the rubber band is drawn with are installed, and
  // the window is drawn before any input, which sets the mapping the input points are placed by
  // (without them the test ran on what earlier tests had left).
  InitDrawProcs();
  ASSERT_TRUE(RedrawWindow(6, plan_));
  tb::SetPort(plan_);
  // A two-point input list across the window: its polyline is drawn (in XOR) for some kinds.
  ResetInputStack();
  // Points are given row first: the polyline lies on row 40 from column 20 to 120, and the point
  // read back, row 40 and column 70, is its middle.
  const tb::Point from{40, 20}, to{40, 120};
  ASSERT_TRUE(AddInputListPoint(PtToCoord(from)));
  ASSERT_TRUE(AddInputListPoint(PtToCoord(to)));
  const tb::Point mid{40, 70};
  struct Case {
    int16_t kind;
    const char* rubber;  // nullptr: none
    bool pointList;
  };
  // Each kind with whether it has a rubber and whether the input polyline is redrawn. The names
  // serve as a yes or no; kind 7 is drawn by DrawRubberLine, and kind 3 has neither.
  const Case cases[] = {
      {0, "DrawRubberShape", true},  {2, "DrawRubberShape", true}, {5, nullptr, true},
      {7, "DrawRubberLine", false},  {8, "DrawRubberShape", true}, {11, "DrawRubberShape", false},
      {3, nullptr, false},
  };
  for (const Case& c : cases) {
    LoopTools().feedbackMode = c.kind;
    ClearStandInCalls();
    ForgetRubber();
    tb::SetPort(plan_);
    const bool before = tb::GetPixel(mid.h, mid.v);
    RedrawInputFeedback(plan_, true);
    tb::SetPort(plan_);
    EXPECT_FALSE(IsRubberShown()) << "no rubber was on the screen: none is drawn " << c.kind;
    // XOR drawing inverts the pixel, so the test looks for a change from the earlier state and not
    // for a fixed colour.
    EXPECT_EQ(tb::GetPixel(mid.h, mid.v) != before, c.pointList) << "the input polyline, kind " << c.kind;
    EXPECT_EQ(CountStandInCalls("RedrawPolyInput"), c.pointList ? 0 : 1) << c.kind;
    // A rubber on the screen before the redraw is drawn again after it by its kind, from the input's
    // fixed point to the cursor: here across the polyline's middle.
    RubberFixedPt() = PtToCoord(tb::Point{60, 70});
    LoopTools().cursor = PtToCoord(tb::Point{20, 70});
    // The last two arguments choose between erasing the old rubber and drawing the new one: false,
    // true draws here, and true, false at the end of the loop erases.
    if (c.kind == 7) DrawRubberLine(&LoopTools().cursor, false, true);
    else DrawRubberShape(&LoopTools().cursor, nullptr, false, true);
    const bool rubberBefore = tb::GetPixel(mid.h, mid.v);
    RedrawInputFeedback(plan_, true);
    tb::SetPort(plan_);
    EXPECT_TRUE(IsRubberShown()) << c.kind;
    // Two XOR drawings cancel out. Kinds 0, 2 and 8 draw both the rubber and the polyline through
    // this pixel and leave it as it was; kinds 5, 7 and 11 draw one of them and invert it; kind 3
    // draws neither.
    EXPECT_EQ(tb::GetPixel(mid.h, mid.v) != rubberBefore, (c.rubber != nullptr) != c.pointList)
        << "the rubber drawn again at the cursor (and the polyline toggled), kind " << c.kind;
    if (c.kind == 7) DrawRubberLine(nullptr, true, false);
    else DrawRubberShape(nullptr, nullptr, true, false);
  }
  LoopTools().feedbackMode = 0;
  ResetInputStack();

  // A stacked input (a wall waiting for its second point, rubber line) has its feedback drawn with
  // the running one; another window than the front one gets no input feedback.
  LoopTools().feedbackMode = 7;
  tb::SetPort(plan_);
  RubberFixedPt() = PtToCoord(from);
  LoopTools().cursor = PtToCoord(to);
  DrawRubberLine(&LoopTools().cursor, false, true);  // the waiting input's rubber is on the screen
  ASSERT_TRUE(PushInputState(true));
  ResetInputState();
  // Kind 3 draws nothing itself, so a change of the middle pixel can come from the stacked input
  // alone.
  LoopTools().feedbackMode = 3;
  tb::CGrafPort other{};
  ListPortAsWindow(&other, 22);
  tb::SetPort(plan_);
  const bool shownBefore = tb::GetPixel(mid.h, mid.v);
  // Both calls are made for the other window and must leave the plan's pixel unchanged, or the
  // toggle checked below would start from the wrong state.
  RedrawInputFeedback(&other, true);
  RestoreFeedback(&other, true);
  tb::SetPort(plan_);
  EXPECT_EQ(tb::GetPixel(mid.h, mid.v), shownBefore) << "nothing for another window";
  RestoreFeedback(plan_, true);
  tb::SetPort(plan_);
  EXPECT_NE(tb::GetPixel(mid.h, mid.v), shownBefore) << "the stacked input's rubber line is drawn again";
  EXPECT_TRUE(IsRubberShown());
  EXPECT_EQ(LoopTools().feedbackMode, 3) << "the running input is as it was";
  // The stacked input was used for drawing and is still on the stack, waiting for its second
  // point.
  EXPECT_EQ(InputStackLevel(), 1);
  UnlistPort(&other);
  ResetInputStack();
  LoopTools().feedbackMode = 0;
}

TEST_F(PlanRedrawTest, AMiniatureLeavesOutGridPicturesAndCameraSets) {
  Add(kPictObjType);
  Add(kLineType);
  Add(kCamSetType);
  gGridDraws = 0;
  SetPassDrawer(kGridDrawer, [](int16_t) { ++gGridDraws; });
  // Makes the one camera set added above the current one; the plan window's redraw then draws it.
  PlanStoryInfo().curCamSet = 1;
  ASSERT_TRUE(RedrawWindow(6, plan_));
  EXPECT_EQ(gGridDraws, 1);
  EXPECT_EQ(Draws(kPictObjType), 1);
  EXPECT_EQ(Draws(kCamSetType), 1) << "the plan window's camera set";
  ClearProbeDraws();
  gGridDraws = 0;
  // The same plan and the same code as before, so the differences in the counts come from the
  // miniature flag.
  gMiniature() = 1;
  ASSERT_TRUE(RedrawWindow(6, plan_));
  EXPECT_EQ(gGridDraws, 0);
  EXPECT_EQ(Draws(kPictObjType), 0);
  EXPECT_EQ(Draws(kCamSetType), 0);
  EXPECT_EQ(Draws(kLineType), 1) << "every element type is drawn";
  // The switch kMini2D covers the lines, and turning it off takes them out of the miniature too.
  MiniatureSwitch(kMini2D) = 0;
  ClearProbeDraws();
  ASSERT_TRUE(RedrawWindow(6, plan_));
  EXPECT_EQ(Draws(kLineType), 0) << "unless its switch is off";
  // These globals would otherwise carry over into the next redraw.
  gMiniature() = 0;
  PlanStoryInfo().curCamSet = 0;
}

}  // namespace

}  // namespace plan_redraw_test
