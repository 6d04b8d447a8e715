// The room tool, driven through the nested point input with scripted points: the room number counted
// up, a room from a drawn polygon (stored with its polygon, wall data and parameter blocks, drawn,
// undone in one step, the settings counted up for the next room), the refusals that leave no room,
// block or undo step behind, and the caution of a click inside an existing room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_handles.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "dialogs/alerts.h"
#include "database/par_records.h"
#include "library/loaded_lib.h"
#include "library/room_stamp_part.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/misc.h"
#include "support/alert_rig.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "tools/point_script.h"
#include "tools/poly_input.h"
#include "tools/room_tool.h"
#include "tools/elem_contour.h"
#include "tools/tool_dispatch.h"
#include "windows/info_box.h"
#include "walls/wall_fixture.h"
#include "windows/window_updates.h"

namespace room_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;
using Pts = std::vector<Coord>;

// The room stamp part of the tests: a room-stamp part entered in the loaded library (as a scan of
// the library folders enters one), so that the tool keeps it.
int32_t kStampPart = 0;
void EnterStampPart() {
  ClearLoadedLibParts();
  LoadedLibPartInfo info{};
  std::strcpy(info.title, "Zone Stamp");
  std::strcpy(info.fileName, "Zone Stamp.gsm");
  info.kind = kLibKindRoomStamp;
  info.tool = 19;
  kStampPart = AppendLoadedLibPart(info);
}

TEST(IncRoomNumber, CountsTheTrailingNumberUp) {
  struct Case {
    const char* text;
    int32_t maxLen;
    const char* want;
  } const cases[] = {
      {"12", 32, "13"},
      {"19", 32, "20"},
      {"99", 32, "100"},
      {"B9", 32, "B10"},
      {"A99", 32, "A100"},
      {"R-09", 32, "R-10"},
      {"1000000000000000000000000000009", 32, "1000000000000000000000000000010"},
      {"9999999999999999999999999999999", 32, "0000000000000000000000000000000"},  // 31 nines: no room
      {"9", 3, "10"},
      {"9", 2, "0"},
      {"12a", 32, "12a"},
      {"Hall", 32, "Hall"},
      {"", 32, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[40] = {};
    std::strcpy(text, c.text);
    std::memset(text + std::strlen(text) + 1, 'x', sizeof text - std::strlen(text) - 1);
    IncRoomNumber(text, c.maxLen);
    EXPECT_STREQ(text, c.want);
    EXPECT_EQ(text[std::strlen(c.want) + 1], 'x') << "nothing written past the terminator";
  }
  char full[4] = {'1', '2', '3', '4'};  // no terminator within the field
  IncRoomNumber(full, 4);
  EXPECT_EQ(std::string(full, 4), "1234");
}

class RoomToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    StartAlertRig();
    window_.Open(19);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDispatch();
    ResetRoomTool();
    GetToolMethods() = ToolMethods{};
    SetUnIdCounter(100);
    InstallProbeDrawers();
    MagicWandFlag() = false;
    PolyCloseTolerance() = 3;

    EnterStampPart();
    RoomSettings& set = RoomToolSettings();
    set.pen = 3;
    set.layer = 1;
    set.stampPart = kStampPart;
    set.penUse = 1;
    std::strcpy(set.idText, "R-7");
    std::strcpy(set.numberText, "B9");
    FillParList();
  }
  // The room parameter list: a name and the number.
  static void FillParList() {
    KillHandle(&RoomParList());
    ASSERT_EQ(AppendParRecord(&RoomParList(), nullptr, "ROOM_NAME", kParString, 0, "Hall", nullptr), 0);
    ASSERT_EQ(AppendParRecord(&RoomParList(), nullptr, "ROOM_NUMBER", kParString, 0, "B9", nullptr), 0);
    ASSERT_GT(GetHdlSize(RoomParList()), kMinRoomParListSize);
  }
  void TearDown() override {
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    window_.Close();
    ResetToolDispatch();
    ResetRoomTool();
    ClearLoadedLibParts();
    RoomVertexHits().clear();
    StopAlertRig();
    UndoFixture::TearDown();
  }

  static std::vector<int32_t> LiveRooms() {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetElemCount(kRoomType, nullptr, false); ++i)
      if (GetElemRec(kRoomType, i)->state > 0) out.push_back(i);
    return out;
  }
  static Room Rec(int32_t ind) {
    Room r;
    std::memcpy(&r, GetElemRec(kRoomType, ind), sizeof r);
    return r;
  }
  // The room's parameter text of a name, from its ADDP block or the tool's list.
  static std::string ParText(tb::Handle list, const char* name) {
    if (list == nullptr) return "?";
    const int32_t length = static_cast<int32_t>(GetHdlSize(list));
    const int32_t at = FindParOffset(*list, length, name);
    char text[256] = {};
    if (at < 0 || !ReadParRecord(*list, length, at, nullptr, nullptr, nullptr, text)) return "?";
    return text;
  }
  static std::string RoomParText(const Room& r, const char* name) {
    tb::Handle h = nullptr;
    CopyMemoToHandle(r.addPar, &h);
    const std::string out = ParText(h, name);
    KillHandle(&h);
    return out;
  }
  // Runs the tool at the click with the method, the scripted points given in turn.
  static void Run(int16_t method, Coord click, const Pts& pts, bool cancel = false) {
    GetToolMethods().roomMethod = method;
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputRoom(click);
    Pending().clear();
  }
  // The 60 x 40 square from (100, 100), closed on its start.
  static void DrawSquare() { Run(0, {100, 100}, {{160, 100}, {160, 140}, {100, 140}, {100, 100}}); }

  pointscript::PlanInputWindow window_;
};

TEST_F(RoomToolTest, ADrawnPolygonMakesARoomStoredDrawnAndUndoneInOneStep) {
  DrawSquare();
  ASSERT_EQ(LiveRooms(), (std::vector<int32_t>{1}));
  const Room r = Rec(1);
  EXPECT_EQ(r.head.state, 3) << "the settings' pen";
  EXPECT_EQ(r.head.layer, 1);
  EXPECT_EQ(r.head.unId, 101);
  EXPECT_EQ(r.libInd, kStampPart);
  EXPECT_EQ(r.byte112, 1);
  EXPECT_STREQ(r.idText, "R-7");
  EXPECT_EQ(r.sizeX, 1.0);
  EXPECT_EQ(r.sizeY, 1.0);
  EXPECT_EQ(r.pos.x, 130.0) << "the stamp on the polygon's box centre";
  EXPECT_EQ(r.pos.y, 120.0);
  EXPECT_EQ(r.stampOffset.x, 0.0);
  EXPECT_EQ(r.stampOffset.y, 0.0);
  EXPECT_EQ(r.poly.pen2, 101);
  EXPECT_EQ(r.poly.fill, 256);

  // The polygon block: the square closed on its first point.
  Pts coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ASSERT_TRUE(ReadPolyMemo(r.poly.poly, &coords, &ends, &arcs));
  EXPECT_EQ(r.poly.pointCount, 5);
  EXPECT_EQ(r.poly.contourCount, 1);
  ASSERT_EQ(coords.size(), 6u);
  EXPECT_EQ(ends, (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(r.box.xMin, 100.0);
  EXPECT_EQ(r.box.xMax, 160.0);
  EXPECT_EQ(r.box.yMax, 140.0);
  // The wall data: one 32-byte entry per polygon point and entry 0.
  ASSERT_GT(r.roomData, 0);
  tb::Handle data = nullptr;
  ASSERT_TRUE(GetRoomDataMemo(r.roomData, &data));
  EXPECT_EQ(GetHdlSize(data), 6 * 32);
  KillHandle(&data);
  EXPECT_EQ(RoomParText(r, "ROOM_NAME"), "Hall");
  EXPECT_EQ(RoomParText(r, "ROOM_NUMBER"), "B9");

  EXPECT_EQ(CountProbeDraws(kRoomType, 1, false), 1) << "drawn once";
  for (const ProbeDraw& d : ProbeDraws()) {
    if (d.type == kRoomType) {
      EXPECT_TRUE(d.immediate) << "with its snap points registered";
    }
  }
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kRoomChange, 1}}));

  // The next room gets the next ID and number.
  EXPECT_STREQ(RoomToolSettings().idText, "R-8");
  EXPECT_STREQ(RoomToolSettings().numberText, "B10");
  EXPECT_EQ(ParText(RoomParList(), "ROOM_NUMBER"), "B10");
  EXPECT_EQ(ParText(RoomParList(), "ROOM_NAME"), "Hall");

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_TRUE(LiveRooms().empty()) << "one undo takes it away";
  DoUndoRedo(1, &CurUndoLog().position);
  EXPECT_EQ(LiveRooms(), (std::vector<int32_t>{1}));

  DrawSquare();
  ASSERT_EQ(LiveRooms(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(RoomParText(Rec(2), "ROOM_NUMBER"), "B10") << "the second room takes the counted-up number";
  EXPECT_STREQ(Rec(2).idText, "R-8");
}

TEST_F(RoomToolTest, ACancelledPolygonLeavesNoRoomBlockOrUndoStep) {
  const int32_t beeps = tb::GetSysBeepCount();
  Run(0, {100, 100}, {{160, 100}, {160, 140}}, true);
  EXPECT_EQ(tb::GetSysBeepCount() - beeps, 0);
  EXPECT_TRUE(LiveRooms().empty());
  EXPECT_TRUE(LoggedChanges().empty());
  EXPECT_EQ(CountProbeDraws(kRoomType, 1, false), 0);
  EXPECT_STREQ(RoomToolSettings().numberText, "B9");
  EXPECT_STREQ(RoomToolSettings().idText, "R-7");
  // After the refusal the tool makes its room as ever.
  DrawSquare();
  const std::vector<int32_t> live = LiveRooms();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kRoomChange, live[0]}}));
  EXPECT_STREQ(RoomToolSettings().numberText, "B10");
}

// The stamp's preparation before each room: a tool without a room-stamp part of the library takes
// the one its category names (the program's own stamp when the library lacks it), and a parameter
// list too short to use is replaced by the default stamp parameters with the tool's number.
TEST_F(RoomToolTest, TheStampIsPreparedWhenThePartOrItsParametersAreMissing) {
  struct Case {
    const char* what;
    int32_t stampPart;
    bool shortList;
    bool builtIn;  // the room takes the program's own stamp
  } const cases[] = {
      {"no stamp part set", 0, false, true},
      {"not a room-stamp part", 999, false, true},
      {"parameter list too short", kStampPart, true, false},
  };
  int32_t made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomToolSettings().stampPart = c.stampPart;
    FillParList();
    if (c.shortList) SetHdlSize(RoomParList(), kMinRoomParListSize);
    const int32_t beeps = tb::GetSysBeepCount();
    DrawSquare();
    EXPECT_EQ(tb::GetSysBeepCount() - beeps, 0);
    ASSERT_EQ(LiveRooms().size(), static_cast<size_t>(++made));
    const Room r = Rec(LiveRooms().back());
    if (c.builtIn) {
      EXPECT_EQ(r.libInd, BuiltInRoomStampPart());
      EXPECT_GT(r.libInd, 0);
      EXPECT_NE(r.libInd, kStampPart);
      EXPECT_EQ(RoomParText(r, "ROOM_NAME"), "Hall") << "a usable list is kept";
    } else {
      EXPECT_EQ(r.libInd, kStampPart);
      EXPECT_EQ(RoomParText(r, "ROOM_NUMBER"), "B9") << "the default list with the tool's number";
    }
    // Back to the test's own part and number for the next case.
    RoomToolSettings().stampPart = kStampPart;
    std::strcpy(RoomToolSettings().numberText, "B9");
  }
}

TEST_F(RoomToolTest, AClickInsideAnExistingRoomAsksFirst) {
  DrawSquare();
  ASSERT_EQ(LiveRooms().size(), 1u);
  ClearShownAlerts();
  ClearAlertShown();
  // No answer queued: the caution ends with No, and no room is made.
  Run(1, {120, 120}, {});
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'C');
  EXPECT_EQ(LiveRooms().size(), 1u);
  EXPECT_EQ(LoggedChanges().size(), 1u);

  // Outside every room nothing is asked.
  ClearShownAlerts();
  ClearAlertShown();
  EXPECT_TRUE(CheckClickInRoom({300, 300}));
  EXPECT_TRUE(ShownAlerts().empty());
  // A room of another story does not count.
  R<Room>(kRoomType, 1)->head.story = 5;
  EXPECT_TRUE(CheckClickInRoom({120, 120}));
  EXPECT_TRUE(ShownAlerts().empty());
}

}  // namespace

// Four walls round a 6 x 4 rectangle: the automatic method finds the room inside their faces.
class RoomToolWallsTest : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    InitMemoHeap();
    StartAlertRig();
    ResetRoomTool();
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    InstallProbeDrawers();
    SetUnIdCounter(100);
    EnterStampPart();
    RoomSettings& set = RoomToolSettings();
    set.pen = 1;
    set.layer = 1;
    set.stampPart = kStampPart;
    std::strcpy(set.numberText, "7");
    ASSERT_EQ(AppendParRecord(&RoomParList(), nullptr, "ROOM_NAME", kParString, 0, "Office", nullptr), 0);
    ASSERT_EQ(AppendParRecord(&RoomParList(), nullptr, "ROOM_NUMBER", kParString, 0, "7", nullptr), 0);
    const Coord c[4] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}};
    int32_t nodes[4];
    for (int k = 0; k < 4; ++k) nodes[k] = Node(c[k]);
    for (int k = 0; k < 4; ++k) {
      const int32_t w = WallOn(nodes[k], nodes[(k + 1) % 4], -0.1, 0.2);
      Rec<Wall>(kWallType, w)->head.unId = 500 + k;
      Rec<Wall>(kWallType, w)->head.layer = 1;
      Rec<Wall>(kWallType, w)->head.story = GetCurStory();
      Rec<::Node>(kNodeType, nodes[k])->useCount = 2;
    }
    RefreshWallOutlines();
  }
  void TearDown() override {
    RemoveProbeDrawers();
    ResetRoomTool();
    ClearLoadedLibParts();
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    StopAlertRig();
    WallFixture::TearDown();
  }
  static std::vector<int32_t> LiveRooms() {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetElemCount(kRoomType, nullptr, false); ++i)
      if (GetElemRec(kRoomType, i)->state > 0) out.push_back(i);
    return out;
  }
};

TEST_F(RoomToolWallsTest, TheFoundRoomHasItsStampOnTheClick) {
  GetToolMethods().roomMethod = 1;
  InputRoom({1, 1});
  ASSERT_EQ(LiveRooms(), (std::vector<int32_t>{1}));
  Room r;
  std::memcpy(&r, GetElemRec(kRoomType, 1), sizeof r);
  EXPECT_EQ(r.pos.x, 1.0) << "the stamp on the click";
  EXPECT_EQ(r.pos.y, 1.0);
  EXPECT_NEAR(r.stampOffset.x, -2.0, 1e-9) << "its offset from the polygon's box centre";
  EXPECT_NEAR(r.stampOffset.y, -1.0, 1e-9);
  EXPECT_EQ(r.poly.pointCount, 5);
  EXPECT_NEAR(r.box.xMin, 0.1, 1e-9);
  EXPECT_NEAR(r.box.xMax, 5.9, 1e-9);
  tb::Handle data = nullptr;
  ASSERT_TRUE(GetRoomDataMemo(r.roomData, &data));
  EXPECT_EQ(GetHdlSize(data), 6 * 32);
  KillHandle(&data);
  EXPECT_EQ(CountProbeDraws(kRoomType, 1, false), 1);
  EXPECT_STREQ(RoomToolSettings().numberText, "8");

  // A second click inside it asks first; without a yes no room is made.
  ClearShownAlerts();
  ClearAlertShown();
  InputRoom({2, 2});
  EXPECT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(LiveRooms().size(), 1u);
  EXPECT_STREQ(RoomToolSettings().numberText, "8");
}

}  // namespace room_tool_test
