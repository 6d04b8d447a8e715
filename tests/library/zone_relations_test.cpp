// A part's script asking which rooms surround the instance being evaluated: a door in the wall between
// two rooms answers both rooms (their numbers first in the recorded answer, then the texts), an
// object the room it stands in; deleted rooms and rooms on hidden layers are passed over, and inside a
// drawing pass the rooms' lists are made once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "dimensions/room_fixture.h"
#include "geom/elem_record_fields.h"
#include "library/lib_part_data.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "library/params_script_run.h"
#include "library/part_eval.h"
#include "library/sym2d_data.h"
#include "library/request_answers.h"
#include "library/zone_relations.h"
#include "scripthost/part_receivers.h"
#include "library/out2d_collector.h"
#include "platform/toolbox/types.h"
#include "script/debugger.h"
#include "script/engine.h"
#include "scripthost/run_drivers.h"
#include "support/script_parts.h"

namespace zone_relations_test {

namespace {

std::vector<std::string> gLines;
void CaptureLine(const char* text) { gLines.push_back(text != nullptr ? text : ""); }

// One recorded request: its number, the two parts' sizes and the answer bytes.
struct Recorded {
  int32_t id = 0, n = 0, numBytes = 0, textBytes = 0;
  std::string bytes;
};

// The eight texts of GetZoneRelations.
struct Eight {
  char t[8][256];
  std::vector<std::string> Get() {
    std::memset(t, 'x', sizeof t);
    char* const p[8] = {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]};
    EXPECT_EQ(GetZoneRelations(p), 0);
    return std::vector<std::string>(std::begin(t), std::end(t));
  }
};

class ZoneRelationsTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    gLines.clear();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    SetReportProcs(nullptr, nullptr, CaptureLine, nullptr);
    InstallLibRequestAnswers();
    InstallOut2DReceivers();  // the 2D script's drawing reaches the symbol, as the program's start-up installs it
    hall_ = Category("Hall", "H-1");
    kitchen_ = Category("Kitchen", "K-2");
    // A wall up x = 4 whose first face is its reference line and whose second lies at x = 3.8; the
    // living room ends at the second face, the kitchen begins at the first.
    wall_ = WallAt({4, 0}, {4, 3}, 0.0, 0.2);
    Outline(wall_);
    door_ = AddRecord(kDoorType, 1);
    MakeOpening(wall_, door_, 1.5, 0.9, 1);
  }
  void TearDown() override {
    ClearScriptParts();
    SetCurLibInstance(0, 0);
    SetRunDriverHooks(nullptr);
    SetPartReceivers(nullptr);
    SetReportProcs(nullptr, nullptr, nullptr, nullptr);
    StopQZLEngine(1);
    RoomFixture::TearDown();
  }

  static int16_t Category(const char* name, const char* code) {
    RoomCatRec body{};
    std::strcpy(body.catCode, code);
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrRoomCat, name, 0, reinterpret_cast<const char*>(&body) + kAttrHeadSize,
                          static_cast<int32_t>(sizeof body) - kAttrHeadSize, &ind),
              0);
    return ind;
  }
  static int16_t Layer(int16_t flags) {
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrLayer, flags != 0 ? "Hidden" : "Shown", flags, nullptr, 0, &ind), 0);
    return ind;
  }
  static int32_t Room(const std::vector<Coord>& pts, const char* name, const char* number, int16_t category,
                      int16_t layer = 1) {
    const int32_t r = AddRoom(PolyOf({pts}), {}, 0, true, name, number);
    elemfields::Write<int16_t>(Rec<::Room>(kRoomType, r), elemfields::kRoomCategory, category);
    Rec<::Room>(kRoomType, r)->head.layer = layer;
    return r;
  }
  int32_t Living(int16_t layer = 1) { return Room({{0, 0}, {3.8, 0}, {3.8, 3}, {0, 3}}, "Living", "12", hall_, layer); }
  int32_t Kitchen() { return Room({{4, 0}, {8, 0}, {8, 3}, {4, 3}}, "Cooking", "7", kitchen_); }

  // Runs the script; the lines it printed and the requests it recorded.
  std::vector<std::string> Run(const std::string& script, std::vector<Recorded>* recorded) {
    gLines.clear();
    RunParamsScriptText(script);
    tb::Handle log = nullptr;
    EXPECT_EQ(GetRequestAnswers(&log), 0);
    for (int32_t at = 0; log != nullptr && at + 280 <= GetHdlSize(log);) {
      Recorded r;
      int32_t len = 0;
      std::memcpy(&len, *log + at, 4);
      std::memcpy(&r.n, *log + at + 4, 4);
      std::memcpy(&r.id, *log + at + 264, 4);
      std::memcpy(&r.numBytes, *log + at + 272, 4);
      std::memcpy(&r.textBytes, *log + at + 276, 4);
      if (len < 280 + r.numBytes + r.textBytes || at + len > GetHdlSize(log)) break;
      r.bytes.assign(*log + at + 280, static_cast<size_t>(r.numBytes + r.textBytes));
      recorded->push_back(r);
      at += len;
    }
    DisposeHdl(log);
    return gLines;
  }

  // The texts of an answer's text part, in order.
  static std::vector<std::string> Texts(const std::string& bytes, int32_t numBytes) {
    std::vector<std::string> out;
    for (size_t at = static_cast<size_t>(numBytes); at < bytes.size();) {
      out.emplace_back(bytes.c_str() + at);
      at += out.back().size() + 1;
    }
    return out;
  }
  static std::vector<double> Numbers(const std::string& bytes, int32_t numBytes) {
    std::vector<double> out(static_cast<size_t>(numBytes) / sizeof(double));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(double));
    return out;
  }

  int16_t hall_ = 0, kitchen_ = 0;
  int32_t wall_ = 0, door_ = 0;
};

// The door's request, asked for eight and for three values: the script gets the texts and numbers in
// request order, the run records numbers first, and the answer given again outside the run is the
// recorded one byte for byte.
TEST_F(ZoneRelationsTest, ADoorBetweenTwoRoomsAnswersBothRooms) {
  Living();
  Kitchen();
  SetCurLibInstance(1, door_);
  struct Case {
    int32_t n;
    const char* script;
    std::vector<std::string> printed;
    std::vector<double> numbers;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {8,
       "N = REQUEST(\"ZONE_RELATIONS\", \"\", C1, K1, R1, U1, C2, K2, R2, U2)\n"
       "PRINT N\nPRINT C1, K1, R1\nPRINT U1 + 1\nPRINT C2, K2, R2\nPRINT U2 + 1\n",
       {" 8 ", "HallH-1Living", " 13 ", "KitchenK-2Cooking", " 8 "},
       {12.0, 7.0},
       {"Hall", "H-1", "Living", "Kitchen", "K-2", "Cooking"}},
      {3, "N = REQUEST(\"ZONE_RELATIONS\", \"\", C1, K1, R1)\nPRINT N\nPRINT C1, K1, R1\n",
       {" 3 ", "HallH-1Living"}, {}, {"Hall", "H-1", "Living"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<Recorded> recorded;
    const std::vector<std::string> lines = Run(c.script, &recorded);
    ASSERT_EQ(lines.size(), c.printed.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string squeezed;
      for (char ch : lines[i]) {
        if (ch != ' ' || i == 0 || c.printed[i].front() == ' ') squeezed.push_back(ch);
      }
      EXPECT_EQ(squeezed, c.printed[i]) << lines[i];
    }
    ASSERT_EQ(recorded.size(), 1u);
    const Recorded& r = recorded[0];
    EXPECT_EQ(r.id, 26);
    EXPECT_EQ(Numbers(r.bytes, r.numBytes), c.numbers);
    EXPECT_EQ(Texts(r.bytes, r.numBytes), c.texts);

    tb::Handle answer = nullptr;
    int32_t nb = -1, tbytes = -1;
    ASSERT_EQ(AnswerRequest(26, "", r.n, 0, 1, &answer, &nb, &tbytes), 0);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(nb, r.numBytes);
    EXPECT_EQ(tbytes, r.textBytes);
    EXPECT_EQ(std::string(*answer, static_cast<size_t>(GetHdlSize(answer))), r.bytes);
    DisposeHdl(answer);
  }
}

// Which rooms the instance finds: a window or door by its kind and index among the walls' openings,
// an object or lamp by the room it stands in (the first room only); other kinds and unknown indexes
// nothing. A room without a category answers no texts to the script.
TEST_F(ZoneRelationsTest, EachKindFindsItsRooms) {
  const int32_t living = Living();
  Kitchen();
  // Window 1 and lamp 1 are in no wall and no room: an index is only found with its own kind.
  const int32_t loose = AddRecord(kWindType, 1);
  const int32_t window = AddRecord(kWindType, 1);
  MakeOpening(wall_, window, 2.6, 0.6, 2);
  auto place = [](ElemTypeCode type, Coord at) {
    const int32_t i = AddRecord(type, 1);
    Rec<Symb>(type, i)->pos = at;
    return i;
  };
  const int32_t chair = place(kSymbType, {1, 1});
  const int32_t farLamp = place(kLightType, {20, 20});
  const int32_t lamp = place(kLightType, {6, 1});
  ASSERT_EQ(loose, door_);
  ASSERT_EQ(farLamp, chair);
  const int32_t outside = place(kSymbType, {20, 1});
  struct Case {
    const char* what;
    int16_t kind;
    int32_t elem;
    std::vector<std::string> texts;
  };
  const std::vector<std::string> none(8, "");
  const Case cases[] = {
      {"window", 2, window, {"Hall", "H-1", "12", "Living", "Kitchen", "K-2", "7", "Cooking"}},
      {"door index as a window", 2, door_, none},
      {"object", 3, chair, {"Hall", "H-1", "12", "Living", "", "", "", ""}},
      {"lamp", 4, lamp, {"Kitchen", "K-2", "7", "Cooking", "", "", "", ""}},
      {"object outside", 3, outside, none},
      {"object index as a lamp", 4, chair, none},
      {"room", 6, living, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCurLibInstance(c.kind, c.elem);
    Eight e;
    EXPECT_EQ(e.Get(), c.texts);
  }
  // Without a category the first room answers nothing to the script.
  elemfields::Write<int16_t>(Rec<::Room>(kRoomType, living), elemfields::kRoomCategory, 0);
  SetCurLibInstance(3, chair);
  std::vector<Recorded> recorded;
  const auto lines = Run("N = REQUEST(\"ZONE_RELATIONS\", \"\", C1, K1, R1, U1)\nPRINT N\n", &recorded);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " 0 ");
  tb::Handle answer = nullptr;
  int32_t nb = -1, tbytes = -1;
  EXPECT_EQ(AnswerRequest(26, "", 4, 0, 3, &answer, &nb, &tbytes), 0);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(nb + tbytes, 0);
  // Missing outputs are refused.
  char t[7][256];
  char* const p[8] = {t[0], t[1], t[2], t[3], t[4], t[5], t[6], nullptr};
  EXPECT_EQ(GetZoneRelations(p), -1111);
  EXPECT_EQ(GetZoneRelations(nullptr), -1111);
}

// A room earlier in the table around the same door is passed over when its layer is hidden or it
// is deleted; on a shown layer it is the first room.
TEST_F(ZoneRelationsTest, RoomsOnHiddenLayersAndDeletedRoomsAreSkipped) {
  const int16_t shown = Layer(0);
  const int16_t hidden = Layer(kLayerHidden);
  struct Case {
    const char* what;
    int16_t layer;
    int8_t state;
    const char* first;
  };
  const Case cases[] = {
      {"hidden layer", hidden, 1, "Living"},
      {"deleted", shown, -1, "Living"},
      {"shown layer", shown, 1, "Stair"},
  };
  const int32_t early = Room({{1, 0}, {3.8, 0}, {3.8, 3}, {1, 3}}, "Stair", "3", hall_);
  Living();
  SetCurLibInstance(1, door_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rec<::Room>(kRoomType, early)->head.layer = c.layer;
    Rec<::Room>(kRoomType, early)->head.state = c.state;
    Eight e;
    const std::vector<std::string> t = e.Get();
    EXPECT_EQ(t[3], c.first);
    EXPECT_EQ(t[7], std::string(c.first) == "Stair" ? "Living" : "");
  }
}

// While a drawing pass is open the rooms' lists are made once: an object moved out of its room
// still finds it until the pass ends; outside a pass every question looks at the plan afresh.
TEST_F(ZoneRelationsTest, ADrawingPassKeepsTheRoomsListsUntilItEnds) {
  Living();
  const int32_t chair = AddRecord(kSymbType, 1);
  Rec<Symb>(kSymbType, chair)->pos = {1, 1};
  SetCurLibInstance(3, chair);
  auto room = [] {
    Eight e;
    return e.Get()[3];
  };
  ZoneRelationsDrawPass(true);
  EXPECT_EQ(room(), "Living");
  Rec<Symb>(kSymbType, chair)->pos = {20, 1};
  BeginZoneRelationsPass();  // a nested pass keeps the outer pass's lists
  EndZoneRelationsPass();
  EXPECT_EQ(room(), "Living");
  ZoneRelationsDrawPass(false);
  EXPECT_EQ(room(), "");
  Rec<Symb>(kSymbType, chair)->pos = {1, 1};
  EXPECT_EQ(room(), "Living");
  EndZoneRelationsPass();  // an end without a begin changes nothing
  Rec<Symb>(kSymbType, chair)->pos = {20, 1};
  EXPECT_EQ(room(), "");
}

// A placed door of a part whose 2D script asks for its rooms: the evaluation records the door as the
// instance, so the line the script draws to (first room's number, second room's number) spans the
// box of the symbol's records.
TEST_F(ZoneRelationsTest, APlacedDoorsScriptGetsItsRoomsWhenItIsEvaluated) {
  Living();
  Kitchen();
  tb::FSSpec spec{};
  ASSERT_EQ(AddScriptPart("Zone Door.dsym", tb::FourCC("DSYM"), &spec), 0);
  SetScriptPartText(&spec, 2,
                    "N = REQUEST(\"ZONE_RELATIONS\", \"\", C1, K1, R1, U1, C2, K2, R2, U2)\n"
                    "LINE2 0, 0, U1, U2\n");
  const int32_t part = FindLibPartByFileName("Zone Door.dsym", true);
  ASSERT_GT(part, 0);
  ASSERT_EQ(LoadLibPartData(part), 0);
  Rec<Door>(kDoorType, door_)->libInd = part;
  tb::Handle symbol = GetLibPartInst2D(part, 1, door_, nullptr);
  ASSERT_NE(symbol, nullptr);
  CalcSym2DBox(symbol);
  Box box{};
  ASSERT_TRUE(GetSym2DBox(symbol, &box));
  EXPECT_DOUBLE_EQ(box.xMax, 12.0);
  EXPECT_DOUBLE_EQ(box.yMax, 7.0);
  DisposeHdl(symbol);
  // The instance is recorded only while it is evaluated.
  Eight e;
  EXPECT_EQ(e.Get(), std::vector<std::string>(8, ""));
}

}  // namespace

}  // namespace zone_relations_test
