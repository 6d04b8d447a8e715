#include "planfile/settings_sects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/byte_order.h"
#include "base/tools_typesets.h"
#include "database/record_store.h"
#include "M/store/env_record.h"
#include "plandraw/draw_startup.h"
#include "windows/color_palettes.h"
#include "planfile/old_env_sects.h"
#include "planfile/plan_format.h"
#include "database/plan_stream.h"
#include "planfile/prefs_blocks.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/print.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "settings/plan_settings.h"
#include "shell/app/app_main.h"
#include "support/drafting_tools_reset.h"
#include "support/test_output.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/line_services.h"
#include "listing/list_settings.h"
#include "tools/section_tool.h"
#include "tools/spline_tool.h"
#include "tools/text_tool.h"
#include "windows/view_camera_values.h"
#include "M/store/view3d_access.h"

namespace settings_sects_test {

namespace {

// The fixed-size sections, in the order a plan writes them (the 3D colour block comes after the
// 3D environment).
const int16_t kFixedOrder[] = {316, 317, 318, 319, 320, 473, 474, 475, 323, 324, 476, 451, 284, 452, 327, 459,
                               515, 331, 107, 95,  311, 291, 460, 456, 458, 462, 463, 464, 518, 313, 312};

struct Sect {
  int16_t id;
  std::string body;
};

class SettingsSects : public ::testing::Test {
 protected:
  void SetUp() override {
    base1_ = GetBaseColor1();
    base2_ = GetBaseColor2();
    ResetPlanStream();
    ResetSettingSects();
    ResetPlanFilePrefs();
    ResetPlanSettings();
    ResetToolDefaults();
    ResetSectionToolSets();
    InitLibDefaultRecs();
    ResetDraftingToolValues();
  }
  void TearDown() override {
    DisposeLibDefaultRecs();
    ResetPlanStream();
    ResetSettingSects();
    ResetPlanFilePrefs();
    ResetPlanSettings();
    ResetToolDefaults();
    ResetSectionToolSets();
    ResetDraftingToolValues();
    SetToolCode(1);
    SetBaseColor1(base1_);
    SetBaseColor2(base2_);
    UnpackAddOnData(nullptr);
    for (tb::Handle h : handles_) tb::DisposeHandle(h);
  }
  // Runs the writer into a memory block; the sections written.
  std::vector<Sect> Write(bool sectionWindowOnly, int16_t* result = nullptr) {
    tb::Handle block = Keep(tb::NewHandle(0));
    BeginPlanMemWrite(block);
    const int16_t r = WriteSettingSects(sectionWindowOnly);
    EndPlanMemWrite();
    if (result != nullptr) *result = r;
    else EXPECT_EQ(r, 0);
    std::vector<Sect> out;
    const std::string bytes(*block, static_cast<size_t>(tb::GetHandleSize(block)));
    for (size_t pos = 0; pos + 6 <= bytes.size();) {
      const int16_t id = GetShortAt(bytes.data() + pos);
      const int32_t len = GetLongAt(bytes.data() + pos + 2);
      out.push_back({id, bytes.substr(pos + 6, static_cast<size_t>(len))});
      pos += 6 + static_cast<size_t>(len);
    }
    return out;
  }
  // Reads sections from their images (heads in the given order).
  int16_t Read(const std::vector<Sect>& sects, bool swap, bool inSettingsFile = false) {
    std::string bytes;
    for (const Sect& s : sects) {
      std::string head(6, '\0');
      PutShortAt(head.data(), s.id);
      PutLongAt(head.data() + 2, static_cast<int32_t>(s.body.size()));
      if (swap) {
        SwapShort(head.data());
        SwapLong(head.data() + 2);
      }
      bytes += head + s.body;
    }
    tb::Handle block = Keep(tb::NewHandle(static_cast<int32_t>(bytes.size())));
    std::memcpy(*block, bytes.data(), bytes.size());
    BeginPlanMemRead(block);
    SetSwapOnRead(swap);
    int16_t r = 0;
    for (size_t i = 0; i < sects.size() && r == 0; ++i) {
      int16_t id = 0;
      int32_t len = 0;
      r = GetSectHead(&id, &len);
      if (r == 0) r = id == kSectLibPartList ? ReadLibPartList(len) : ReadSettingSect(id, len, inSettingsFile);
    }
    int32_t left = -1;
    PlanBytesLeft(0, &left);
    lastLeft_ = left;
    EndPlanMemRead();
    SetSwapOnRead(false);
    return r;
  }
  std::string Image(int16_t id) {
    std::string s(static_cast<size_t>(SettingSectSize(id)), '\0');
    EXPECT_TRUE(GetSettingSect(id, reinterpret_cast<uint8_t*>(s.data()))) << id;
    return s;
  }
  void Put(int16_t id, const std::string& image) {
    ASSERT_TRUE(PutSettingSect(id, reinterpret_cast<const uint8_t*>(image.data()))) << id;
  }
  tb::Handle Keep(tb::Handle h) {
    handles_.push_back(h);
    return h;
  }
  std::vector<tb::Handle> handles_;
  int32_t lastLeft_ = 0;
  tb::RGBColor base1_{}, base2_{};
};

TEST_F(SettingsSects, APlanWritesEverySectionInItsOrderAndASectionWindowOnlyItsView) {
  const std::vector<Sect> all = Write(false);
  std::vector<int16_t> ids;
  for (const Sect& s : all) ids.push_back(s.id);
  const std::vector<int16_t> expected = {316, 317, 318, 319, 320, 473, 474, 475, 323, 324, 476, 451,
                                         284, 452, 327, 459, 515, 331, 107, 95,  311, 310, 291, 332,
                                         460, 456, 458, 462, 463, 464, 518, 313, 303, 312, 300, 156};
  EXPECT_EQ(ids, expected);
  for (const Sect& s : all) {
    if (SettingSectSize(s.id) > 0) {
      EXPECT_EQ(static_cast<int32_t>(s.body.size()), SettingSectSize(s.id)) << s.id;
    }
    const size_t empty = s.id == kSect3DViewList ? 40u : s.id == kSectCountedList || s.id == kSectLibPartList ? 8u : 0u;
    if (empty > 0) {
      EXPECT_EQ(s.body.size(), empty) << s.id;
    }
  }
  const std::vector<Sect> one = Write(true);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].id, kSectViewHistory);
  EXPECT_EQ(one[0].body.size(), 696u);
}

TEST_F(SettingsSects, EverySectionReadsBackWhereItWasWrittenFrom) {
  for (int16_t id : kFixedOrder) {
    std::string img(static_cast<size_t>(SettingSectSize(id)), '\0');
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<char>((i * 7 + static_cast<size_t>(id)) & 0x7F);
    if (id == 327) PutShortAt(img.data() + 140, 5);  // a tool that exists
    if (id == 327) PutLongAt(img.data() + 144, 200);
    Put(id, img);
  }
  SetUnIdCounter(4711);
  PlanSettings().fonts[2] = 9;
  std::map<int16_t, std::string> before;
  for (int16_t id : kFixedOrder) before[id] = Image(id);
  const std::vector<Sect> sects = Write(false);

  ResetSettingSects();
  ResetPlanSettings();
  SetUnIdCounter(1);
  SetToolCode(1);
  ASSERT_EQ(Read(sects, false), 0);
  EXPECT_EQ(lastLeft_, 0);
  for (int16_t id : kFixedOrder) EXPECT_EQ(Image(id), before[id]) << id;
  EXPECT_EQ(GetUnIdCounter(), 4711);
  EXPECT_EQ(PlanSettings().fonts[2], 9);
  EXPECT_EQ(ToolCode(), 5);
  // The palette base colours travel in the tool state.
  const std::string i327 = Image(327);
  EXPECT_EQ(std::memcmp(&GetBaseColor1(), i327.data() + 128, 6), 0);
  EXPECT_EQ(std::memcmp(&GetBaseColor2(), i327.data() + 134, 6), 0);
  EXPECT_NE(GetBaseColor1().red, 0);
}

TEST_F(SettingsSects, TheOtherByteOrderIsSwappedFieldByFieldAndUnknownRecordsAreKept) {
  // Big-endian images as the Macintosh writes them, built value by value.
  auto be16 = [](std::string& s, size_t off, int16_t v) {
    PutShortAt(s.data() + off, v);
    SwapShort(s.data() + off);
  };
  auto be32 = [](std::string& s, size_t off, int32_t v) {
    PutLongAt(s.data() + off, v);
    SwapLong(s.data() + off);
  };
  auto be64 = [](std::string& s, size_t off, double v) {
    std::memcpy(s.data() + off, &v, 8);
    SwapDouble(s.data() + off);
  };
  std::string s331(48, '\0'), s324(128, '\0'), s313(696, '\0'), s316(104, 'M'), s456(168, 'C');
  be32(s331, 0, 900);
  be16(s324, 4, 21);
  be16(s324, 88, 22);
  be64(s324, 8, 2.5);
  be64(s313, 0, -3.25);
  be16(s313, 18, 4);
  be64(s313, 24 + 32 * 19 + 24, 7.5);
  be16(s456, 146, 3);
  const std::string old316 = Image(316);
  ASSERT_EQ(Read({{331, s331}, {324, s324}, {313, s313}, {316, s316}, {456, s456}}, true), 0);
  EXPECT_EQ(GetUnIdCounter(), 900);
  EXPECT_EQ(PlanSettings().fonts[0], 21);
  EXPECT_EQ(PlanSettings().fonts[1], 22);
  const std::string i324 = Image(324);
  double d = 0;
  std::memcpy(&d, i324.data() + 8, 8);
  EXPECT_EQ(d, 2.5);
  const std::string i313 = Image(313);
  std::memcpy(&d, i313.data(), 8);
  EXPECT_EQ(d, -3.25);
  std::memcpy(&d, i313.data() + 24 + 32 * 19 + 24, 8);
  EXPECT_EQ(d, 7.5);
  EXPECT_EQ(GetShortAt(i313.data() + 18), 4);
  EXPECT_EQ(Image(316), old316);  // a module record of unknown layout is not taken half-converted
  EXPECT_EQ(GetShortAt(Image(456).data() + 146), 3);
}

TEST_F(SettingsSects, ReadingCorrectsWhatCannotStand) {
  std::string s327(168, '\0'), s331(48, '\0'), s463(128, '\0'), s95(14, '\0');
  PutShortAt(s327.data() + 140, 40);  // no such tool
  s95[5] = 9;
  s95[8] = 4;
  ASSERT_EQ(Read({{327, s327}, {331, s331}, {463, s463}, {95, s95}}, false), 0);
  EXPECT_EQ(ToolCode(), 1);
  double d = 0;
  std::memcpy(&d, Image(327).data() + 152, 8);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(GetUnIdCounter(), 1);
  std::memcpy(&d, Image(463).data() + 120, 8);
  EXPECT_EQ(d, 3.0);
  EXPECT_EQ(Image(95)[5], 0);
  EXPECT_EQ(Image(95)[13], 4);

  // Counters from a file stay where counting them up cannot overflow.
  for (int32_t stored : {0x7FFFFFFF, -5}) {
    PutLongAt(s331.data(), stored);
    ASSERT_EQ(Read({{331, s331}}, false), 0);
    EXPECT_EQ(GetUnIdCounter(), BoundIdCounter(stored)) << stored;
    EXPECT_GE(GetUnIdCounter(), 1);
    EXPECT_LT(GetUnIdCounter(), 0x7FFFFFFF);
  }

  // A settings file keeps the running counter.
  SetUnIdCounter(77);
  PutLongAt(s331.data(), 5);
  ASSERT_EQ(Read({{331, s331}}, false, true), 0);
  EXPECT_EQ(GetUnIdCounter(), 77);
}

// The construction tools' defaults travel with the plan: what the tools hold is written, and a plan
// read gives the tools the records it holds, unless a record cannot be a tool's default.
TEST_F(SettingsSects, ToolDefaultsAreWrittenWithThePlanAndTakenWhenItIsRead) {
  ToolDefaultsRec& d = ToolDefaults();
  d.wall.thick = 0.45;
  std::strcpy(d.wall.idText, "W-7");
  d.wall2.endThick = 0.12;
  d.colu.coreSizeX = 0.6;
  d.ceil.thick = 0.35;
  d.oldRoof.levels = 3;
  d.newRoof.slope = 42.0;
  d.room.layer = 3;
  std::strcpy(d.room.numberText, "12");
  SectionToolSets().size2 = 8.0;
  SectionToolSets().font = 4;
  PlanSettings().fonts[2] = 9;
  const ToolDefaultsRec written = d;
  const CutPlaneSettings writtenCut = SectionToolSets();
  const std::vector<Sect> sects = Write(false);

  ResetToolDefaults();
  ResetSectionToolSets();
  ToolDefaults().room.stampPart = 17;  // a part of the loaded library
  SectionToolSets().font = 6;
  ASSERT_EQ(Read(sects, false), 0);
  EXPECT_EQ(d.wall.thick, 0.45);
  EXPECT_STREQ(d.wall.idText, "W-7");
  EXPECT_EQ(d.wall2.endThick, 0.12);
  EXPECT_EQ(d.colu.coreSizeX, 0.6);
  EXPECT_EQ(d.ceil.thick, 0.35);
  EXPECT_EQ(d.oldRoof.levels, 3);
  EXPECT_EQ(d.newRoof.slope, 42.0);
  EXPECT_EQ(d.room.layer, 3);
  EXPECT_STREQ(d.room.numberText, "12");
  EXPECT_EQ(d.room.stampPart, 17) << "a part index of the file names no part of the loaded library";
  EXPECT_EQ(SectionToolSets().size2, 8.0);
  EXPECT_EQ(SectionToolSets().font, 6) << "the section's word at 12 is the plan's text font";
  EXPECT_EQ(SectionToolSets().pen2, writtenCut.pen2);
  EXPECT_EQ(PlanSettings().fonts[2], 9);
  EXPECT_EQ(std::memcmp(&d.colu, &written.colu, sizeof d.colu), 0);

  // Records that cannot be a tool's default leave the tool's own, byte for byte; texts without
  // their end are cut inside their field.
  struct Bad {
    int16_t id;
    size_t off;
    int kind;  // 0 int16, 1 double, 2 fill a text field of that length
    double value;
  };
  const Bad cases[] = {
      {316, offsetof(WallSettings, layer), 0, 0},          {316, offsetof(WallSettings, thick), 1, -0.1},
      {316, offsetof(WallSettings, height), 1, NAN},       {518, offsetof(Wall2Settings, begThick), 1, 0},
      {452, offsetof(ColuSettings, coluKind), 0, 9},       {452, offsetof(ColuSettings, coreSizeY), 1, INFINITY},
      {473, offsetof(CeilSettings, layer), 0, 9000},       {474, offsetof(OldRoofSettings, levels), 0, 5},
      {474, offsetof(OldRoofSettings, levelHeights), 1, NAN}, {475, offsetof(NewRoofSettings, thick), 1, 0},
      {463, offsetof(RoomSettings, layer), 0, -2},         {476, offsetof(CutPlaneSettings, rangeTop), 1, NAN},
  };
  for (const Bad& c : cases) {
    const std::string kept = Image(c.id);
    std::string img = kept;
    if (c.kind == 0) PutShortAt(img.data() + c.off, static_cast<int16_t>(c.value));
    else std::memcpy(img.data() + c.off, &c.value, 8);
    ASSERT_EQ(Read({{c.id, img}}, false), 0) << c.id;
    EXPECT_EQ(Image(c.id), kept) << c.id << " at " << c.off;
  }
  // A zeroed record, as plans of earlier versions hold, is not taken either.
  for (int16_t id : {316, 518, 452, 473, 474, 475}) {
    const std::string kept = Image(id);
    ASSERT_EQ(Read({{id, std::string(kept.size(), '\0')}}, false), 0) << id;
    EXPECT_EQ(Image(id), kept) << id;
  }
  std::string img = Image(316);
  std::memset(img.data() + offsetof(WallSettings, idText), 'x', sizeof d.wall.idText);
  ASSERT_EQ(Read({{316, img}}, false), 0);
  EXPECT_EQ(std::strlen(d.wall.idText), sizeof d.wall.idText - 1);
}

TEST_F(SettingsSects, TheWindowAndDoorDefaultsAreWrittenWithThePlanAndTakenWhenSound) {
  OpeningSettings window{};
  window.width = 1.2;
  window.height = 1.4;
  window.sill = 0.9;
  window.layer = 3;
  window.jambStep = 0.05;
  std::strcpy(window.id, "W-05");
  OpeningSettings door = window;
  door.width = 0.9;
  door.height = 2.1;
  std::strcpy(door.id, "D-02");
  const int32_t part = 4;
  ASSERT_TRUE(SetLibDefault(kLibDefaultWindow, nullptr, &part, &window));
  ASSERT_TRUE(SetLibDefault(kLibDefaultDoor, nullptr, &part, &door));
  const std::vector<Sect> sects = Write(false);

  InitLibDefaultRecs();
  ASSERT_EQ(Read(sects, false), 0);
  OpeningSettings got{};
  int32_t gotPart = -1;
  ASSERT_TRUE(GetLibDefault(kLibDefaultWindow, nullptr, &gotPart, &got));
  EXPECT_EQ(std::memcmp(&got, &window, sizeof got), 0) << "the window's block, byte for byte";
  EXPECT_EQ(gotPart, 0) << "a file's part index names no part of the loaded library";
  ASSERT_TRUE(GetLibDefault(kLibDefaultDoor, nullptr, nullptr, &got));
  EXPECT_STREQ(got.id, "D-02");
  EXPECT_DOUBLE_EQ(got.height, 2.1);

  // Blocks that cannot be a default leave the tool's own; an id text without its end is cut inside
  // its field.
  struct Bad {
    const char* what;
    size_t off;
    int kind;  // 0 int16, 1 double
    double value;
  } const cases[] = {
      {"a negative width", offsetof(OpeningSettings, width), 1, -0.5},
      {"a height that is no number", offsetof(OpeningSettings, height), 1, NAN},
      {"an endless jamb step", offsetof(OpeningSettings, jambStep), 1, INFINITY},
      {"a layer out of range", offsetof(OpeningSettings, layer), 0, 9000},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = Image(318);
    std::string img = kept;
    if (c.kind == 0) PutShortAt(img.data() + c.off, static_cast<int16_t>(c.value));
    else std::memcpy(img.data() + c.off, &c.value, 8);
    ASSERT_EQ(Read({{318, img}}, false), 0);
    EXPECT_EQ(Image(318), kept);
  }
  std::string img = Image(317);
  std::memset(img.data() + offsetof(OpeningSettings, id), 'x', sizeof window.id);
  ASSERT_EQ(Read({{317, img}}, false), 0);
  ASSERT_TRUE(GetLibDefault(kLibDefaultWindow, nullptr, nullptr, &got));
  EXPECT_EQ(std::strlen(got.id), sizeof got.id - 1);
}

// The drafting and dimension tools' values travel with the plan in their sections' fields: each
// read back lands in the value it was written from.
TEST_F(SettingsSects, DraftingToolDefaultsAreWrittenWithThePlanAndTakenWhenItIsRead) {
  ToolDefaultsRec& d = ToolDefaults();
  LinDimDefaults().layer = 5;
  LinDimDefaults().markerKind = 13;
  LinDimDefaults().witnessLength = 0.75;
  LinDimDefaults().markerPen = -56;  // pen 200, kept in a signed byte
  AngDimDefaults().markerSize = 3.5;
  RadDimDefaults().textDir = 1;
  LevDimDefaults().angle = -1.25;
  LevDimDefaults().markerKind = 9;
  ElDimDefaults().layer = 7;
  WordToolSets().textSize = 4.5;
  WordToolSets().anchorCode = 9;
  d.dimText.textSize = 3.25;
  d.dimText.textPen = 12;
  d.label.leaderAngle = 0.5;
  d.labelGap = 25;
  d.autoLabel[kAutoLabelFills] = 1;
  d.lineArrow.head.state = 3;
  d.arcArrow.end2.vals[0] = 4.0;
  FillDefaults().pattern = 6;
  std::strcpy(FillDefaults().idText, "F-1");
  LineToolSets().lineType = 4;
  std::strcpy(d.lineIdText, "L-9");
  d.arc.pen = 33;
  HotToolSets().layer = 2;
  SplineToolSets().pen = 44;
  std::strcpy(SplineToolSets().idText, "S-2");
  d.closedSplineOpt = 1;
  CurView3D().viewD40 = 75.0;
  std::strcpy(CurView3D().camName, "Front door");
  const ToolDefaultsRec written = d;
  const std::vector<Sect> sects = Write(false);

  ResetDraftingToolValues();
  ASSERT_EQ(Read(sects, false), 0);
  EXPECT_EQ(LinDimDefaults().layer, 5);
  EXPECT_EQ(LinDimDefaults().markerKind, 13);
  EXPECT_EQ(LinDimDefaults().witnessLength, 0.75);
  EXPECT_EQ(LinDimDefaults().markerPen, -56);
  EXPECT_EQ(AngDimDefaults().markerSize, 3.5);
  EXPECT_EQ(RadDimDefaults().textDir, 1);
  EXPECT_EQ(LevDimDefaults().angle, -1.25);
  EXPECT_EQ(LevDimDefaults().markerKind, 9);
  EXPECT_EQ(ElDimDefaults().layer, 7);
  EXPECT_EQ(WordToolSets().textSize, 4.5);
  EXPECT_EQ(WordToolSets().anchorCode, 9);
  EXPECT_EQ(d.dimText.textSize, 3.25);
  EXPECT_EQ(LinDimDefaults().textSize, 3.25) << "the linear dimension tool's copy of the shared text size";
  EXPECT_EQ(LinDimDefaults().textPen, 12);
  EXPECT_EQ(d.label.leaderAngle, 0.5);
  EXPECT_EQ(d.labelGap, 25);
  EXPECT_EQ(d.autoLabel[kAutoLabelFills], 1);
  EXPECT_EQ(std::memcmp(&d.lineArrow, &written.lineArrow, sizeof(Arrow)), 0);
  EXPECT_EQ(d.arcArrow.end2.vals[0], 4.0);
  EXPECT_EQ(FillDefaults().pattern, 6);
  EXPECT_STREQ(FillDefaults().idText, "F-1");
  EXPECT_EQ(LineToolSets().lineType, 4);
  EXPECT_STREQ(d.lineIdText, "L-9");
  EXPECT_EQ(d.arc.pen, 33);
  EXPECT_EQ(HotToolSets().layer, 2);
  EXPECT_EQ(SplineToolSets().pen, 44);
  EXPECT_STREQ(SplineToolSets().idText, "S-2");
  EXPECT_EQ(d.closedSplineOpt, 1);
  EXPECT_EQ(CurView3D().viewD40, 75.0);
  EXPECT_STREQ(CurView3D().camName, "Front door");

  // A tool whose values cannot be its defaults keeps its own, and its section image shows them; the
  // other tools of the same section take theirs.
  struct Bad {
    int16_t id;
    size_t off;
    int kind;  // 0 int16, 1 double, 2 byte
    double value;
    const char* tool;
  };
  const Bad cases[] = {
      {323, 4, 0, 0, "linear dimension layer"},      {323, 24, 2, 14, "linear marker kind"},
      {323, 56, 1, NAN, "angle marker size"},        {323, 40, 0, 300, "radial marker pen"},
      {323, 112, 2, 10, "level marker kind"},        {323, 104, 1, -1, "elevation marker size"},
      {324, 8, 1, 0, "text size"},                   {324, 50, 2, 12, "text anchor"},
      {324, 48, 0, 0, "dimension text pen"},         {515, 4, 0, 9000, "label layer"},
      {515, 72, 2, 7, "line arrow kind"},            {451, 0, 0, 256, "fill pen"},
      {284, 4, 0, -1, "line layer"},                 {284, 26, 0, 0, "arc line type"},
      {284, 50, 0, 0, "hotspot layer"},              {464, 2, 0, 0, "spline layer"},
      {464, 6, 2, 9, "spline kind"},                 {456, 40, 1, 180, "camera view angle"},
      {456, 120, 1, INFINITY, "camera orbit radius"},
  };
  for (const Bad& c : cases) {
    const std::string kept = Image(c.id);
    std::string img = kept;
    if (c.kind == 0) PutShortAt(img.data() + c.off, static_cast<int16_t>(c.value));
    else if (c.kind == 1) std::memcpy(img.data() + c.off, &c.value, 8);
    else img[c.off] = static_cast<char>(c.value);
    ASSERT_EQ(Read({{c.id, img}}, false), 0) << c.tool;
    EXPECT_EQ(Image(c.id), kept) << c.tool;
  }
  std::string i323 = Image(323);
  PutShortAt(i323.data() + 4, 0);      // the linear tool's layer: refused
  PutShortAt(i323.data() + 82, 6);     // the level tool's layer: taken
  ASSERT_EQ(Read({{323, i323}}, false), 0);
  EXPECT_EQ(LinDimDefaults().layer, 5);
  EXPECT_EQ(LevDimDefaults().layer, 6);

  // Texts without their end are cut inside the tool's field.
  std::string i456 = Image(456);
  std::memset(i456.data() + 72, 'c', 32);
  std::string i451 = Image(451);
  std::memset(i451.data() + 16, 'f', 16);
  ASSERT_EQ(Read({{456, i456}, {451, i451}}, false), 0);
  EXPECT_EQ(std::strlen(CurView3D().camName), sizeof CurView3D().camName - 1);
  EXPECT_EQ(std::strlen(FillDefaults().idText), sizeof FillDefaults().idText - 1);
}

// The factory values and the values old plans are given pass the tools' checks: such a plan's
// sections, read back, leave every tool as it was written.
TEST_F(SettingsSects, TheFactoryDraftingValuesReadBackUnchanged) {
  std::map<int16_t, std::string> factory;
  for (int16_t id : {323, 324, 515, 451, 284, 464, 456}) factory[id] = Image(id);
  std::string i515 = factory[515];
  PutShortAt(i515.data() + 42, 5);
  i515[40] = i515[41] = 1;
  const double two = 2.0, zero = 0.0;
  std::memcpy(i515.data() + 48, &two, 8);
  std::memcpy(i515.data() + 56, &zero, 8);
  std::vector<Sect> sects;
  for (auto& [id, img] : factory) sects.push_back({id, id == 515 ? i515 : img});
  ASSERT_EQ(Read(sects, false), 0);
  for (auto& [id, img] : factory) {
    if (id != 515) { EXPECT_EQ(Image(id), img) << id; }
  }
  EXPECT_EQ(ToolDefaults().labelGap, 5) << "the old plans' label values are taken";
  EXPECT_EQ(ToolDefaults().label.markerSize, 2.0);
}

TEST_F(SettingsSects, APageSetupThatCannotBeReadGivesWayToThePrintersDefault) {
  ASSERT_TRUE(NewPrintRecord());
  tb::Handle pr = PrintRecordHandle();
  tb::PrOpen();
  tb::PrintDefault(reinterpret_cast<tb::THPrint>(pr));
  tb::PrClose();
  const std::string defaults(*pr, 124);
  std::memset(*pr, 0x33, 124);
  // The section claims its 124 bytes, but the data end after 50.
  std::string head(6, '\0');
  PutShortAt(head.data(), 107);
  PutLongAt(head.data() + 2, 124);
  const std::string bytes = head + std::string(50, 'x');
  tb::Handle block = Keep(tb::NewHandle(static_cast<int32_t>(bytes.size())));
  std::memcpy(*block, bytes.data(), bytes.size());
  BeginPlanMemRead(block);
  int16_t id = 0;
  int32_t len = 0;
  ASSERT_EQ(GetSectHead(&id, &len), 0);
  EXPECT_EQ(ReadSettingSect(id, len, false), -39);
  EndPlanMemRead();
  EXPECT_EQ(std::string(*pr, 124), defaults);
  // A section of another length is stepped over and the page setup stays.
  std::memset(*pr, 0x44, 124);
  ASSERT_EQ(Read({{107, std::string(120, 'y')}}, false), 0);
  EXPECT_EQ(std::string(*pr, 124), std::string(124, '\x44'));
  DisposeStartRecords();
}

TEST_F(SettingsSects, DamagedSectionsAreRefusedOrSteppedOver) {
  auto list310 = [](int16_t count, size_t entries) {
    std::string s(8 + 80 * entries, '\0');
    PutShortAt(s.data() + 6, count);
    return s;
  };
  auto list332 = [](int32_t count, size_t entries) {
    std::string s(40 + 120 * entries, '\0');
    PutLongAt(s.data(), count);
    return s;
  };
  auto libList = [](int32_t a, int32_t b, int32_t offset) {
    std::string s(8, '\0');
    PutLongAt(s.data(), a);
    PutLongAt(s.data() + 4, b);
    std::string names(static_cast<size_t>(a > 0 ? a : 0), '\0');
    if (a >= 6) names[4] = 1, names[5] = 'W';
    std::string index(static_cast<size_t>(b > 0 ? b : 0), '\0');
    if (b >= 4) PutLongAt(index.data(), offset);
    return s + names + index;
  };
  struct Case {
    const char* name;
    Sect sect;
    int16_t result;
  };
  const Case cases[] = {
      {"310 of two entries", {310, list310(2, 2)}, 0},
      {"310 negative count", {310, list310(-1, 0)}, -1},
      {"310 count beyond the length", {310, list310(3, 2)}, -1},
      {"310 shorter than its head", {310, std::string(4, '\0')}, -1},
      {"332 of one entry", {332, list332(1, 1)}, 0},
      {"332 huge count", {332, list332(0x40000000, 0)}, -1},
      {"fixed section of another length", {324, std::string(100, 'x')}, 0},
      {"library part list", {156, libList(8, 4, 0)}, 0},
      {"library part offset outside", {156, libList(8, 4, 6)}, -1},
      {"library part sizes disagree", {156, libList(8, 8, 0).substr(0, 20)}, -1},
  };
  for (const Case& c : cases) {
    const std::string before324 = Image(324);
    EXPECT_EQ(Read({c.sect}, false), c.result) << c.name;
    EXPECT_EQ(Image(324), before324) << c.name;
  }
  // A list that failed leaves the one read before.
  ASSERT_EQ(Read({{310, list310(2, 2)}}, false), 0);
  ASSERT_EQ(Read({{310, list310(5, 1)}}, false), -1);
  const std::vector<Sect> sects = Write(false);
  for (const Sect& s : sects) {
    if (s.id == 310) {
      EXPECT_EQ(s.body.size(), 8u + 160u);
    }
  }
}

// The 3D environment record travels in section 303: its rendering settings and the 3D drawing
// method come back as written, also from a plan of the other byte order (the record swapped in). A
// body of another form (an older record, a wrong tag, a longer or an empty body) cannot be used and
// resets the environment, as the model file's reader of the section does.
TEST_F(SettingsSects, TheThreeDEnvironmentRecordReadsBackAndOtherFormsResetIt) {
  ResetEnv3D();
  EnvSettings fresh{};
  GetEnvSettings(&fresh);
  const int16_t freshMethod = GetView3DMethod();
  EnvSettings s{};
  GetEnvSettings(&s);
  s.picWidth = 3000;
  s.picHeight = 1500;
  s.outCode = 105 * 4 + 1;
  SetEnvSettings(s);
  const int16_t method = freshMethod == 14 ? 10 : 14;
  SetView3DMethod(method);
  const std::vector<Sect> sects = Write(false);
  std::string env;
  for (const Sect& sect : sects) {
    if (sect.id == kSect3DEnvironment) env = sect.body;
  }
  ASSERT_EQ(env.size(), static_cast<size_t>(kEnvSectionSize));
  EXPECT_EQ(env.substr(0, 4), "ENV5");

  ResetEnv3D();
  ASSERT_EQ(Read({{kSect3DEnvironment, env}}, false), 0);
  EnvSettings back{};
  GetEnvSettings(&back);
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
  EXPECT_EQ(GetView3DMethod(), method);

  // The record as a machine of the other byte order writes it.
  std::string other = env.substr(0, 4 + kEnv3DRecSize);
  SwapEnv3DRec(reinterpret_cast<uint8_t*>(other.data() + 4));
  ResetEnv3D();
  ASSERT_EQ(Read({{kSect3DEnvironment, other}}, true), 0);
  EnvSettings swapped{};
  GetEnvSettings(&swapped);
  EXPECT_EQ(swapped.picWidth, 3000) << "the other byte order";
  EXPECT_EQ(swapped.picHeight, 1500) << "the other byte order";
  EXPECT_EQ(GetView3DMethod(), method) << "the other byte order";

  // The older record (380 bytes: the projection numbers as floats), alone or with the picture's
  // 256-byte path, under its own tag, of this byte order and the other: converted into the
  // environment. The path names a place on the writing machine: the picture is not used.
  std::string older(4 + 380, '\0');
  older.replace(0, 4, "3DEV");
  std::memcpy(older.data() + 4, env.data() + 4, 68);
  for (int i = 0; i < 18; ++i) {
    double wide = 0;
    std::memcpy(&wide, env.data() + 4 + 72 + 8 * i, 8);
    const float narrow = static_cast<float>(wide);
    std::memcpy(older.data() + 4 + 68 + 4 * i, &narrow, 4);
  }
  std::memcpy(older.data() + 4 + 140, env.data() + 4 + 216, 240);
  const int16_t pictureOn = 1;
  std::memcpy(older.data() + 4 + 220 + offsetof(EnvSettings, bkgPict), &pictureOn, 2);
  std::string olderOther = older;
  SwapOldEnvRec(reinterpret_cast<uint8_t*>(olderOther.data() + 4));
  struct OlderCase {
    const char* what;
    std::string body;
    bool swap;
    int16_t picture;  // the picture flag read back
  };
  const std::vector<OlderCase> olderCases = {
      {"the older record", older, false, 1},
      {"the older record with its path", older + std::string(256, 'p'), false, 0},
      {"the older record of the other byte order", olderOther, true, 1},
      {"the older record of the other byte order with its path", olderOther + std::string(256, 'p'), true, 0},
  };
  for (const OlderCase& c : olderCases) {
    ResetEnv3D();
    ASSERT_EQ(Read({{kSect3DEnvironment, c.body}}, c.swap), 0) << c.what;
    EnvSettings back{};
    GetEnvSettings(&back);
    EXPECT_EQ(back.picWidth, 3000) << c.what;
    EXPECT_EQ(back.picHeight, 1500) << c.what;
    EXPECT_EQ(back.bkgPict, c.picture) << c.what;
    EXPECT_EQ(GetView3DMethod(), method) << c.what;
  }

  std::string wrongTag = env;
  wrongTag[3] = '4';
  const std::vector<std::string> others = {wrongTag, env.substr(0, 380), env + "x", std::string()};
  for (const std::string& body : others) {
    SetEnvSettings(s);
    SetView3DMethod(method);
    ASSERT_EQ(Read({{kSect3DEnvironment, body}}, false), 0) << body.size();
    EXPECT_EQ(GetView3DMethod(), freshMethod) << body.size();
    EnvSettings after{};
    GetEnvSettings(&after);
    EXPECT_EQ(after.picWidth, fresh.picWidth) << body.size();
    EXPECT_NE(after.picWidth, s.picWidth) << body.size();
  }
  ResetEnv3D();
}


// The background picture's reference names a folder by an id that holds only for the run that made
// it: the section carries the picture's full path, and the reader finds the folder again by it.
TEST_F(SettingsSects, TheBackgroundPictureIsFoundAgainByItsPath) {
  const std::string folder = TestOutputPath("envpath_pictures");
  std::filesystem::create_directories(folder);
  int16_t volume = 0;
  int32_t folderId = 0;
  ASSERT_EQ(tb::HostPathToDirID(folder, &volume, &folderId), tb::noErr);
  char folderText[emu::kMaxPathText] = {};
  ASSERT_TRUE(emu::GetDirectory(volume, folderId, folderText));
  const unsigned char name[] = "\x07sky.bmp";
  ResetEnv3D();
  EnvSettings s{};
  GetEnvSettings(&s);
  s.bkgPict = s.oldBkgPict = 1;
  SetEnvSettings(s);
  SetBackgroundSpec(volume, folderId, name);
  std::string env;
  for (const Sect& sect : Write(false)) {
    if (sect.id == kSect3DEnvironment) env = sect.body;
  }
  ASSERT_EQ(env.size(), static_cast<size_t>(kEnvSectionSize));
  const size_t pathAt = 4 + kEnv3DRecSize;
  const std::string path = std::string(folderText) + "\\sky.bmp";
  EXPECT_EQ(env.substr(pathAt, path.size() + 1), path + std::string(1, '\0'));

  // The stored folder id as another run could have it: the path decides.
  std::string otherRun = env;
  const int32_t stale = folderId + 1000;
  std::memcpy(otherRun.data() + 4 + 296 + offsetof(EnvSettings, bkgPictRef) + offsetof(EnvFileRef, folderId),
              &stale, 4);
  struct Case {
    const char* what;
    std::string field;  // the path field, 256 bytes
    int32_t folder;     // the folder id the reference ends with
  };
  const std::string noEnd(256, 'a');
  const std::string longName = std::string(folderText) + "\\" + std::string(40, 'n') + ".bmp";
  const std::string noFolder = std::string(folderText) + "\\gone\\sky.bmp";
  const std::vector<Case> cases = {
      {"the path", otherRun.substr(pathAt), folderId},
      {"an empty field keeps the stored reference", std::string(256, '\0'), stale},
      {"a path without its end", noEnd, stale},
      {"a name longer than the reference holds", longName + std::string(256 - longName.size(), '\0'), stale},
      {"a folder that is not there", noFolder + std::string(256 - noFolder.size(), '\0'), stale},
  };
  for (const Case& c : cases) {
    ResetEnv3D();
    const std::string body = otherRun.substr(0, pathAt) + c.field;
    ASSERT_EQ(Read({{kSect3DEnvironment, body}}, false), 0) << c.what;
    EnvSettings back{};
    GetEnvSettings(&back);
    EXPECT_EQ(back.bkgPict, 1) << c.what;
    int16_t v = 0;
    int32_t d = 0;
    unsigned char n[32] = {};
    GetBackgroundSpec(&v, &d, n);
    EXPECT_EQ(d, c.folder) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(n + 1), n[0]), "sky.bmp") << c.what;
  }
  ResetEnv3D();
}

// The element listing's settings travel with the plan (section 460, the listing's record installed
// as the program installs it): written from the settings in force, taken when a plan is read, in
// either byte order, unless the area limit is no finite number of 0 or more.
TEST_F(SettingsSects, TheListingSettingsTravelWithThePlanAndABadAreaLimitIsRefused) {
  SetListSettingsSectHooks(ListSettingsSectHooks{PutListSettingsRec, TakeListSettingsRec, nullptr, nullptr});
  const ListSettings saved = ListSets();
  ResetListSettings();
  SetListFlag(&ListSets(), 54, true);
  SetListFlag(&ListSets(), 20, true);
  ListSets().areaLimit = 2.5f;
  ListSets().firstStory = -1;
  ListSets().lastStory = 3;
  const ListSettings written = ListSets();
  std::string s460;
  for (const Sect& s : Write(false)) {
    if (s.id == 460) s460 = s.body;
  }
  ASSERT_EQ(s460.size(), sizeof(ListSettings));
  EXPECT_EQ(std::memcmp(s460.data(), &written, sizeof written), 0);

  ResetListSettings();
  ASSERT_EQ(Read({{460, s460}}, false), 0);
  EXPECT_EQ(std::memcmp(&ListSets(), &written, sizeof written), 0);

  // The same record as the other byte order writes it.
  std::string swapped = s460;
  SwapLong(swapped.data());
  SwapShort(swapped.data() + 4);
  SwapShort(swapped.data() + 6);
  ResetListSettings();
  ASSERT_EQ(Read({{460, swapped}}, true), 0);
  EXPECT_EQ(std::memcmp(&ListSets(), &written, sizeof written), 0);

  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    std::string damaged = s460;
    std::memcpy(damaged.data(), &bad, sizeof bad);
    ResetListSettings();
    const ListSettings before = ListSets();
    ASSERT_EQ(Read({{460, damaged}}, false), 0);
    EXPECT_EQ(std::memcmp(&ListSets(), &before, sizeof before), 0) << bad;
  }
  SetListSettingsSectHooks(ListSettingsSectHooks{});
  ListSets() = saved;
}

// The room listing's settings travel with the plan in the first record of section 458: written
// from the settings in force, taken when a plan is read, the story range in either byte order; the
// second record is kept as read.
TEST_F(SettingsSects, TheRoomListSettingsTravelWithThePlanInSection458) {
  SetListSettingsSectHooks(
      ListSettingsSectHooks{PutListSettingsRec, TakeListSettingsRec, PutRoomListOptsRec, TakeRoomListOptsRec});
  const RoomListOpts saved = RoomListSets();
  ResetListSettings();
  SetRoomListFlag(&RoomListSets(), 19, true);
  SetRoomListFlag(&RoomListSets(), 11, true);
  SetRoomListFlag(&RoomListSets(), 5, false);  // on after a reset
  RoomListSets().firstStory = -2;
  RoomListSets().lastStory = 5;
  const RoomListOpts written = RoomListSets();
  std::string s458;
  for (const Sect& s : Write(false)) {
    if (s.id == 458) s458 = s.body;
  }
  ASSERT_EQ(s458.size(), 96u);
  EXPECT_EQ(std::memcmp(s458.data(), &written, sizeof written), 0);

  ResetListSettings();
  ASSERT_EQ(Read({{458, s458}}, false), 0);
  EXPECT_EQ(std::memcmp(&RoomListSets(), &written, sizeof written), 0);

  std::string swapped = s458;
  SwapShort(swapped.data());
  SwapShort(swapped.data() + 2);
  ResetListSettings();
  ASSERT_EQ(Read({{458, swapped}}, true), 0);
  EXPECT_EQ(RoomListSets().firstStory, -2);
  EXPECT_EQ(RoomListSets().lastStory, 5);
  EXPECT_TRUE(GetRoomListFlag(RoomListSets(), 19));
  EXPECT_TRUE(GetRoomListFlag(RoomListSets(), 11));
  EXPECT_FALSE(GetRoomListFlag(RoomListSets(), 5));
  SetListSettingsSectHooks(ListSettingsSectHooks{});
  RoomListSets() = saved;
}

}  // namespace

}  // namespace settings_sects_test
