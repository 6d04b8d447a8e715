// Plotter driver files: the folder scan sorting models by maker and model over several files, the
// 'info' checks that refuse a model, and the installed reference driver file read field by field.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/keyed_record_file.h"
#include "base/system_utils.h"
#include "output/driver_files.h"
#include "output/plot_models.h"
#include "output/plotter_setup_dialog.h"
#include "output/switch_panel.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace driver_files_test {

namespace {

constexpr int32_t kKind = tb::FourCC("CVPD");
constexpr int32_t kCreator = tb::FourCC("Pldt");

void PutBE16(std::string* s, int16_t v) {
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
  s->push_back(static_cast<char>(v & 0xFF));
}
void PutBE32(std::string* s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s->push_back(static_cast<char>((v >> shift) & 0xFF));
}
void PutText(std::string* s, const std::string& text, size_t room) {
  std::string t = text.substr(0, room);
  t.resize(room, '\0');
  *s += t;
}

// An 'info' record as a driver file holds it.
std::string Info(const std::string& maker, const std::string& model, int16_t version, int16_t ids, int16_t id) {
  std::string s;
  PutText(&s, maker, 32);
  PutText(&s, model, 32);
  PutText(&s, "A test plotter", 32);
  PutBE16(&s, version);
  PutBE16(&s, ids);
  for (int16_t i = 0; i < ids; ++i) PutBE16(&s, id);
  return s;
}

// A plotter description: pens per carousel, 40 units per mm, flags, 841 x 594 mm, margins of 5 mm.
std::string Plds(int16_t pens, uint32_t flags) {
  std::string s;
  PutBE16(&s, pens);
  PutBE16(&s, 0);
  float units = 40.0f, maxLong = 841.0f, maxShort = 594.0f, margin = 5.0f;
  uint32_t bits = 0;
  std::memcpy(&bits, &units, 4);
  PutBE32(&s, bits);
  PutBE32(&s, flags);
  PutBE32(&s, 7);
  std::memcpy(&bits, &maxLong, 4);
  PutBE32(&s, bits);
  std::memcpy(&bits, &maxShort, 4);
  PutBE32(&s, bits);
  std::memcpy(&bits, &margin, 4);
  for (int i = 0; i < 8; ++i) PutBE32(&s, bits);
  PutBE16(&s, 0x43);
  PutBE16(&s, 254);
  PutBE32(&s, 0);
  s.push_back(3);
  s.push_back(0);
  PutBE16(&s, 0);
  PutText(&s, "IN;", 128);
  PutText(&s, "PG;", 32);
  PutText(&s, "", 32);
  // The last text fills its field with no terminator: it is ended inside the field.
  s += std::string(32, 'H');
  return s;
}

struct Rec {
  const char* type;
  int16_t id;
  std::string bytes;
};

class DriverFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxdrvXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void WriteDriver(const char* name, const std::vector<Rec>& recs, int32_t kind = kKind, int32_t creator = kCreator) {
    ASSERT_EQ(CreateFileC(vol_, dir_, name, creator, kind), 0);
    ASSERT_EQ(CreateRecFile(vol_, dir_, name, kind, creator), 0);
    int16_t ref = 0;
    ASSERT_EQ(OpenRecFile(vol_, dir_, name, kind, creator, 3, &ref), 0);
    for (const Rec& r : recs) {
      tb::Handle h = tb::NewHandle(static_cast<tb::Size>(r.bytes.size()));
      std::memcpy(*h, r.bytes.data(), r.bytes.size());
      int32_t type = 0;
      for (int i = 0; i < 4; ++i) type = (type << 8) | static_cast<unsigned char>(r.type[i]);
      EXPECT_EQ(WriteRec(ref, type, r.id, h), 0);
      tb::DisposeHandle(h);
    }
    CloseRecFile(ref);
  }

  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

const std::string kCode = std::string("hpglplot.drv") + '\0';

TEST_F(DriverFolder, TwoFilesOfOneMakerGiveOneGroupSortedByModel) {
  WriteDriver("b driver", {{"info", 128, Info("Maker", "Zeta", 401, 11, 128)},
                           {"Plds", 128, Plds(8, 0x1000)},
                           {"Plcd", 4, kCode}});
  WriteDriver("a driver", {{"info", 128, Info("Maker", "Mid", 401, 11, 128)},
                           {"info", 129, Info("Maker", "Alpha", 401, 11, 129)},
                           {"Plds", 128, Plds(8, 0)},
                           {"Plds", 129, Plds(4, 0)},
                           {"Plcd", 4, kCode}});
  mkdir((root_ + "/a folder").c_str(), 0755);
  std::vector<PlotterModel> models;
  ASSERT_EQ(ScanDrivers(root_, &models), 3);
  EXPECT_STREQ(models[0].model, "Alpha");
  EXPECT_STREQ(models[1].model, "Mid");
  EXPECT_STREQ(models[2].model, "Zeta");
  EXPECT_STREQ(models[0].fileName, "a driver");
  EXPECT_STREQ(models[2].fileName, "b driver");
  EXPECT_EQ(models[0].plds.pensPerCarousel, 4);
  EXPECT_EQ(models[2].plds.flags, 0x1000);
  EXPECT_STREQ(models[2].settingsName, "Zeta .Prf");
  EXPECT_STREQ(models[2].driverName, "hpglplot.drv");
  EXPECT_EQ(std::strlen(models[0].plds.hwStr), 31u);
  // A model without port settings or paper records gets COM1 and the first paper of kind 1.
  EXPECT_EQ(models[0].pldt.port, 1);
  EXPECT_EQ(models[0].plpa.kind, 1);
}

TEST_F(DriverFolder, InfoRecordsAndModelsThatDoNotHoldTogetherAreRefused) {
  std::string longer = Info("Maker", "Extra bytes", 401, 11, 128);
  longer += "xx";
  WriteDriver("driver", {{"info", 128, Info("Maker", "Good", 401, 11, 128)},
                         {"info", 129, Info("Maker", "Ten ids", 401, 10, 128)},
                         {"info", 130, Info("Maker", "Old version", 400, 11, 128)},
                         {"info", 131, longer},
                         {"info", 132, Info("Maker", "No pens", 401, 11, 129)},
                         {"info", 133, Info("Maker", "Too many pens", 401, 11, 130)},
                         {"info", 134, Info("Maker", "No description", 401, 11, 131)},
                         {"info", 135, Info("Maker", "a/b", 401, 11, 128)},
                         {"info", 136, Info("Maker", "Short", 401, 0, 128).substr(0, 60)},
                         {"Plds", 128, Plds(8, 0)},
                         {"Plds", 129, Plds(0, 0)},
                         {"Plds", 130, Plds(257, 0)},
                         {"Plds", 131, Plds(8, 0).substr(0, 100)},
                         {"Plcd", 4, kCode}});
  // A file without its code record serves no model.
  WriteDriver("no code", {{"info", 128, Info("Maker", "Codeless", 401, 11, 128)}, {"Plds", 128, Plds(8, 0)}});
  std::vector<PlotterModel> models;
  ASSERT_EQ(ScanDrivers(root_, &models), 1);
  EXPECT_STREQ(models[0].model, "Good");
}

// The code record only names a driver linked into the program: a name that fits is taken, anything
// else (no record, an empty or over-long name, bytes without an end) gives -2 and no name.
TEST_F(DriverFolder, TheCodeRecordNamesALinkedDriverOrNone) {
  const struct {
    const char* file;
    bool hasRecord;
    std::string bytes;
    int16_t result;
    const char* name;
  } cases[] = {
      {"named", true, kCode, 0, "hpglplot.drv"},
      {"no record", false, "", -2, ""},
      {"empty name", true, std::string(1, '\0'), -2, ""},
      {"too long", true, std::string(40, 'x') + '\0', -2, ""},
      {"no end", true, std::string(200, '\x90'), -2, ""},
  };
  for (const auto& c : cases) {
    std::vector<Rec> recs;
    if (c.hasRecord) recs.push_back({"Plcd", 4, c.bytes});
    WriteDriver(c.file, recs);
    int16_t ref = 0;
    ASSERT_EQ(OpenRecFile(vol_, dir_, c.file, kKind, kCreator, 1, &ref), 0) << c.file;
    char name[32] = "left over";
    EXPECT_EQ(CopyDriverCode(ref, name, sizeof name), c.result) << c.file;
    EXPECT_STREQ(name, c.name) << c.file;
    CloseRecFile(ref);
  }
}

// A switch panel record: the blocks (kind, count, state), masks per setting and value bytes by
// offset, then the texts.
struct PanelSpec {
  int16_t blocks[4][3];
  std::vector<std::pair<int32_t, uint16_t>> masks;  // offset, mask
  std::vector<std::pair<int32_t, uint8_t>> values;  // offset, value byte
  std::vector<std::string> texts;
};
std::string Panel(const PanelSpec& p) {
  std::string s(108, '\0');
  auto be16 = [&](int32_t at, uint16_t v) {
    s[static_cast<size_t>(at)] = static_cast<char>(v >> 8);
    s[static_cast<size_t>(at) + 1] = static_cast<char>(v & 0xFF);
  };
  for (int b = 0; b < 4; ++b) {
    for (int f = 0; f < 3; ++f) be16(6 * b + 2 * f, static_cast<uint16_t>(p.blocks[b][f]));
  }
  for (const auto& [at, m] : p.masks) be16(at, m);
  for (const auto& [at, v] : p.values) s[static_cast<size_t>(at)] = static_cast<char>(v);
  for (const std::string& t : p.texts) s += static_cast<char>(t.size()) + t;
  return s;
}
bool PanelOk(const std::string& rec) {
  return CheckSwitchPanel(reinterpret_cast<const uint8_t*>(rec.data()), static_cast<int32_t>(rec.size()));
}

// Records that cannot be drawn are refused: short, an unknown kind, more than 16 switches, a text
// the drawing reads that runs past the end.
TEST(SwitchPanel, ARecordIsShownOnlyWhenEverythingTheDrawingReadsLiesInsideIt) {
  const PanelSpec bank{{{1, 2, 0}, {2, 0, 5}, {0, 0, 0}, {0, 0, 0}}, {}, {}, {"Bank", "a", "b", "Wheel"}};
  EXPECT_TRUE(PanelOk(Panel(bank)));
  const std::string good = Panel(bank);
  const struct {
    const char* what;
    std::string rec;
  } bad[] = {
      {"short", good.substr(0, 107)},
      {"a text cut", good.substr(0, good.size() - 1)},
      {"a text missing", Panel(PanelSpec{{{1, 2, 0}, {2, 0, 5}, {0, 0, 0}, {0, 0, 0}}, {}, {}, {"Bank", "a", "b"}})},
      {"kind 3", Panel(PanelSpec{{{3, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}, {}, {}})},
      {"17 switches", Panel(PanelSpec{{{1, 17, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}, {}, std::vector<std::string>(18, "x")})},
      {"a negative count", Panel(PanelSpec{{{1, -1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}, {}, {"t"}})},
      {"too long", good + std::string(kSwitchPanelMax, 'x')},
  };
  for (const auto& b : bad) EXPECT_FALSE(PanelOk(b.rec)) << b.what;
  EXPECT_TRUE(PanelOk(Panel(PanelSpec{{{1, 16, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}, {}, std::vector<std::string>(17, "x")})));
}

// A setting's value bits go, lowest first, to the switches its masks name: the fourth block's first,
// then the third's ... the first's, each from switch 0 upward. Other switches keep their state.
TEST(SwitchPanel, TheValueBitsFillTheMaskedSwitchesFromTheFourthBlockDown) {
  // Baud masks at 24 (blocks 1..4), its value for choice i at 31 + i; parity masks at 42, values 49 + i.
  const PanelSpec spec{{{1, 8, 0x80}, {1, 4, 0}, {0, 0, 0}, {2, 0, 0}},
                       {{24, 0x0006}, {30, 0x0001}, {42 + 2, 0x0009}},
                       {{31 + 3, 0x05}, {49 + 2, 0x03}, {49 + 1, 0x00}},
                       {"A", "1", "2", "3", "4", "5", "6", "7", "8", "B", "1", "2", "3", "4", "W"}};
  const std::string rec = Panel(spec);
  ASSERT_TRUE(PanelOk(rec));
  const auto* bytes = reinterpret_cast<const uint8_t*>(rec.data());
  const struct {
    int16_t baud, parity;
    uint16_t first, second, wheel;
  } cases[] = {
      // 5 = 101b: bit 0 to the wheel's switch 0, bits 1 and 2 to block 1's switches 1 and 2.
      {3, 2, 0x80 | 0x04, 0x09, 1},
      {3, 1, 0x80 | 0x04, 0x00, 1},
      // A choice whose value byte is 0 clears the masked switches; the unmasked switch 7 stays on.
      {4, 2, 0x80, 0x09, 0},
      // A choice beyond the record's end counts as 0.
      {30000, 2, 0x80, 0x09, 0},
  };
  for (const auto& c : cases) {
    SwitchBlock blocks[4];
    SetSwitches(bytes, static_cast<int32_t>(rec.size()), SwitchChoices{{c.baud, c.parity, 0, 0, 0, 0, 0}}, blocks);
    EXPECT_EQ(blocks[0].state, c.first) << c.baud << "/" << c.parity;
    EXPECT_EQ(blocks[1].state, c.second) << c.baud << "/" << c.parity;
    EXPECT_EQ(blocks[3].state, c.wheel) << c.baud << "/" << c.parity;
  }
}

// A model whose switch panel record does not hold together is still a model, shown without panel.
TEST_F(DriverFolder, ABrokenSwitchPanelLeavesTheModelWithoutOne) {
  const std::string good = Panel(PanelSpec{{{1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}, {}, {"T", "1"}});
  WriteDriver("driver", {{"info", 128, Info("Maker", "Broken panel", 401, 11, 128)},
                         {"info", 129, Info("Maker", "Good panel", 401, 11, 129)},
                         {"Plds", 128, Plds(8, 0)},
                         {"Plds", 129, Plds(8, 0)},
                         {"swtc", 128, good.substr(0, good.size() - 1)},
                         {"swtc", 129, good},
                         {"Plcd", 4, kCode}});
  std::vector<PlotterModel> models;
  ASSERT_EQ(ScanDrivers(root_, &models), 2);
  for (const PlotterModel& m : models) {
    EXPECT_EQ(m.swtcSize, std::strcmp(m.model, "Good panel") == 0 ? static_cast<int16_t>(good.size()) : 0) << m.model;
  }
}

// A 'str#' record as a driver file holds it: the count and the zero-terminated items.
std::string Strs(const std::vector<std::string>& items) {
  std::string s;
  PutBE16(&s, static_cast<int16_t>(items.size()));
  for (const std::string& i : items) s += i + '\0';
  return s;
}

// A media option is set by a choice whose value text is a number; an empty text, one that is no
// number or a list that lacks the item leaves it off.
TEST_F(DriverFolder, MediaOptionChoicesAreSetOnlyByNumbers) {
  std::string info = Info("Maker", "Media", 401, 11, 128);
  // Data ids 7 and 8 (the two option lists) at 100 + 2 * 6 and 100 + 2 * 7.
  info[112] = 0;
  info[113] = static_cast<char>(200);
  info[114] = 0;
  info[115] = static_cast<char>(201);
  WriteDriver("driver", {{"info", 128, info},
                         {"Plds", 128, Plds(8, 0)},
                         {"str#", 200, Strs({"7", "Seven", "", "abc", "Letters", "", "", "Empty", "", "-3", "Minus", "", "4x"})},
                         {"str#", 201, Strs({"99999999999", "Too big", "", "12"})},
                         {"Plcd", 4, kCode}});
  std::vector<PlotterModel> models;
  ASSERT_EQ(ScanDrivers(root_, &models), 1);
  EXPECT_EQ(models[0].mediaSet[0], 0x9);
  EXPECT_EQ(models[0].mediaValue[0][0], 7);
  EXPECT_EQ(models[0].mediaValue[0][3], -3);
  EXPECT_EQ(models[0].mediaSet[1], 0x2);
  EXPECT_EQ(models[0].mediaValue[1][1], 12);
}

// A digitizer's port settings as a driver file holds them (big-endian): baud index 7, framing and
// packet length as given, divisor 4, start text "GO".
std::string Dgdt(int16_t framing, uint8_t length) {
  std::string s;
  for (int16_t v : {0, 7, 0, 1, 0, 1, 0, 2}) PutBE16(&s, v);
  PutBE16(&s, 0x3);
  PutBE16(&s, framing);
  PutBE16(&s, 4);
  PutBE16(&s, 0);
  for (int i = 0; i < 6; ++i) PutBE32(&s, static_cast<uint32_t>(i == 2 ? 0x01020304 : 0));
  PutText(&s, "GO", 40);
  PutText(&s, "", 40);
  s.push_back(static_cast<char>(0x80));
  s.push_back(static_cast<char>(length));
  s += std::string(2, '\0');
  return s;
}

TEST_F(DriverFolder, DigitizerFilesGiveTheirModelsWithSwappedPortSettingsAndRefuseBrokenOnes) {
  const int32_t kind = tb::FourCC("CVDD"), creator = tb::FourCC("Dgdt");
  const std::string code = std::string("dgdref.drv") + '\0';
  WriteDriver("Tablets", {{"info", 128, Info("Tab", "Zeta", 400, 2, 128)},
                          {"info", 129, Info("Tab", "Alpha", 400, 2, 129)},
                          {"info", 130, Info("Tab", "No packets", 400, 2, 130)},
                          {"info", 131, Info("Tab", "Framing 3", 400, 2, 131)},
                          {"info", 132, Info("Tab", "Plotter version", 401, 2, 128)},
                          {"info", 133, Info("Tab", "Eleven ids", 400, 11, 128)},
                          {"info", 134, Info("Tab", "No Dgdt", 400, 2, 140)},
                          {"Dgdt", 128, Dgdt(2, 5)},
                          {"Dgdt", 129, Dgdt(1, 7)},
                          {"Dgdt", 130, Dgdt(2, 0)},
                          {"Dgdt", 131, Dgdt(3, 5)},
                          {"Dgdt", 140, Dgdt(2, 5).substr(0, 131)},
                          {"Dgcd", 4, code}},
              kind, creator);
  // A plotter driver file in the folder serves no digitizer.
  WriteDriver("Plotters", {{"info", 128, Info("Tab", "Plotter", 401, 11, 128)}, {"Plds", 128, Plds(8, 0)},
                           {"Plcd", 4, code}});
  std::vector<PlotterModel> models;
  std::vector<DgdtRec> settings;
  ASSERT_EQ(ScanDigitizerDrivers(root_, &models, &settings), 2);
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_STREQ(models[0].model, "Alpha");
  EXPECT_STREQ(models[1].model, "Zeta");
  EXPECT_STREQ(models[0].driverName, "dgdref.drv");
  EXPECT_EQ(settings[0].framing, 1);
  EXPECT_EQ(settings[0].packetLength, 7);
  EXPECT_EQ(settings[1].framing, 2);
  EXPECT_EQ(settings[1].baud, 7);
  EXPECT_EQ(settings[1].divisor, 4);
  EXPECT_EQ(settings[1].framingMask, 0x3);
  EXPECT_EQ(settings[1].values[2], 0x01020304);
  EXPECT_EQ(settings[1].sync, 0x80);
  EXPECT_STREQ(reinterpret_cast<const char*>(settings[1].data), "GO");
  // No switch panel record: the dialog shows none.
  EXPECT_EQ(models[0].swtcSize, 0);
  EXPECT_EQ(models[1].swtcSize, 0);
}

TEST(ReferenceDriver, TheInstalledDigitizerFileGivesTheFiveByteTablet) {
  std::vector<PlotterModel> models;
  std::vector<DgdtRec> settings;
  ASSERT_EQ(ScanDigitizerDrivers(FindDriverFolder(false), &models, &settings), 1);
  EXPECT_STREQ(models[0].driverName, "dgdref.drv");
  EXPECT_EQ(settings[0].framing, 2);
  EXPECT_EQ(settings[0].sync, 0x80);
  EXPECT_EQ(settings[0].packetLength, 5);
  EXPECT_EQ(settings[0].divisor, 1);
  EXPECT_EQ(settings[0].baud, 6);
  // Its switch panel: the line bank and the framing switch.
  ASSERT_GT(models[0].swtcSize, 0);
  EXPECT_TRUE(CheckSwitchPanel(models[0].swtc, models[0].swtcSize));
  SwitchBlock blocks[4];
  SetSwitches(models[0].swtc, models[0].swtcSize, SwitchChoices{{7, 1, 2, 1, 0, 0, 1}}, blocks);
  EXPECT_EQ(blocks[0].state, 0x47);
  EXPECT_EQ(blocks[1].count, 1);
  EXPECT_EQ(blocks[1].state, 0);
  SetSwitches(models[0].swtc, models[0].swtcSize, SwitchChoices{{6, 3, 1, 3, 0, 0, 2}}, blocks);
  EXPECT_EQ(blocks[0].state, 0xB6);
  EXPECT_EQ(blocks[1].state, 1);
}

TEST(ReferenceDriver, TheInstalledFileGivesTwoModelsOfOneMaker) {
  ASSERT_FALSE(FindDriverFolder().empty());
  ASSERT_EQ(LoadPlotterModels(), 2);
  const PlotterModel* fixed = GetPlotterModel(0);
  const PlotterModel* prog = GetPlotterModel(1);
  EXPECT_STREQ(fixed->maker, prog->maker);
  EXPECT_STREQ(fixed->model, "Fixed pens");
  EXPECT_STREQ(prog->model, "Programmable pens");
  EXPECT_EQ(fixed->plds.pensPerCarousel, 8);
  EXPECT_EQ(fixed->plds.unitsPerMM, 40.0f);
  EXPECT_EQ(fixed->plds.maxLong, 841.0f);
  EXPECT_EQ(fixed->plds.margin4[1], 17.0f);
  EXPECT_EQ(fixed->plds.paperKinds, 0x43);
  EXPECT_EQ(fixed->plds.labelTerm, 3);
  EXPECT_STREQ(fixed->plds.initStr, "IN;");
  EXPECT_NE(prog->plds.flags & 0x40, 0);
  EXPECT_EQ(fixed->plds.flags & 0x40, 0);
  EXPECT_EQ(fixed->pldt.baud, 6);
  EXPECT_EQ(fixed->pldt.dataBits, 2);
  EXPECT_EQ(fixed->plpa.index, 3);
  EXPECT_EQ(fixed->plpa.orientation, 1);
  EXPECT_FLOAT_EQ(fixed->plpn.width, 0.35f);
  EXPECT_STREQ(fixed->plcr.names[7], "Carousel 8");
  EXPECT_GT(fixed->swtcSize, 0) << "the fixed-pen model has a switch panel";
  EXPECT_EQ(prog->swtcSize, 0);
  EXPECT_EQ(CurPlotter(), nullptr) << "no model is in use until one is chosen";
  std::vector<int16_t> order;
  std::vector<MakerGroup> groups;
  SortPlotterModels(&order, &groups);
  EXPECT_EQ(groups.size(), 1u);
}

}  // namespace

}  // namespace driver_files_test
