// The DXF/DWG save service against a recording exchange add-on: Cancel of the options calls nothing
// of the add-on; an empty plan gives the header, the tables' default entries and empty block and
// entity sections; DWG puts the entities before the blocks; the layer modes' layer tables; a missing
// name of a type layer stops the save. The save's and the reading's progress and user breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/dxf_exchange.h"
#include "addons/exchange_options.h"
#include "base/core_hooks.h"
#include "base/user_break.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "support/undo_fixture.h"

namespace dxf_services_test {

namespace {

std::vector<std::string> gCalls;  // what the add-on was asked, in order
int gExported = 0;
int16_t gFormat = 0;

void NewEntity(DXFEntity* e, int16_t kind) {
  std::memset(e, 0, sizeof *e);
  e->kind = kind;
}
void NewTableEntry(DXFTableEntry* e, int16_t kind) {
  std::memset(e, 0, sizeof *e);
  e->kind = kind;
}
int16_t Begin(int16_t, int16_t, int16_t format, int16_t, double) {
  gFormat = format;
  gCalls.emplace_back("begin");
  return 0;
}
int16_t End() {
  gCalls.emplace_back("end");
  return 0;
}
int16_t BeginSection(int16_t code) {
  gCalls.push_back("section " + std::to_string(code));
  return 0;
}
int16_t EndSection() {
  gCalls.emplace_back("endsec");
  return 0;
}
int16_t WriteHeader(const DXFHeaderRec*) {
  gCalls.emplace_back("header");
  return 0;
}
int16_t AddTableEntry(const DXFTableEntry* e, int16_t* number) {
  static int16_t next = 1;
  *number = next++;
  gCalls.push_back("entry " + std::to_string(e->kind) + " " + std::string(e->name, strnlen(e->name, sizeof e->name)));
  return 0;
}
int16_t BeginBlock(const DXFEntity*, int32_t* number) {
  *number = 1;
  gCalls.emplace_back("block");
  return 0;
}
int16_t EndBlock(const DXFEntity*) { return 0; }
// Not 0: the user breaks the save once the add-on has this many entities.
int gBreakAfter = 0;
int gEntities = 0;
int16_t AddEntity(const DXFEntity* e) {
  gCalls.push_back("entity " + std::to_string(e->kind));
  if (++gEntities == gBreakAfter) SetInterrupted();
  return 0;
}
int16_t Finish(int16_t, int16_t, int16_t result) {
  gCalls.push_back("finish " + std::to_string(result));
  return result;
}
bool gWithFinish = false;

int16_t GetExported(void* table) {
  ++gExported;
  auto* f = static_cast<DXFExchFuncs*>(table);
  f->ExchBegin = Begin;
  f->ExchEnd = End;
  f->ExchBeginSection = BeginSection;
  f->ExchEndSection = EndSection;
  f->ExchWriteHeader = WriteHeader;
  f->ExchNewTableEntry = NewTableEntry;
  f->ExchNewEntity = NewEntity;
  f->ExchAddTableEntry = AddTableEntry;
  f->ExchBeginBlock = BeginBlock;
  f->ExchEndBlock = EndBlock;
  f->ExchAddEntity = AddEntity;
  if (gWithFinish) f->ExchFinish = Finish;
  return 0;
}
int16_t SetImported(const void*) { return 0; }

class DxfServices : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    InitExchangeOptions();
    gCalls.clear();
    gExported = 0;
    gFormat = 0;
    gBreakAfter = 0;
    gEntities = 0;
    gWithFinish = false;
    tb::ClearModalLog();
  }
  void TearDown() override {
    InitExchangeOptions();
    UndoFixture::TearDown();
  }
  static int16_t Export(int16_t kind, const std::vector<tb::ModalStep>& answer) {
    tb::AnswerModal(kDXFExportDlg, answer);
    ExchAddOnCall call;
    std::memset(&call, 0, sizeof call);
    call.getExported = GetExported;
    call.setImported = SetImported;
    call.kind = kind;
    call.document = 0;
    return ExportDXFDWG(&call);
  }
  // The calls between "section code" and its end.
  static std::vector<std::string> Section(int code) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& c : gCalls) {
      if (c == "section " + std::to_string(code)) {
        in = true;
      } else if (in && c == "endsec") {
        break;
      } else if (in) {
        out.push_back(c);
      }
    }
    return out;
  }
  static std::vector<std::string> Sections() {
    std::vector<std::string> out;
    for (const std::string& c : gCalls) {
      if (c.rfind("section ", 0) == 0) out.push_back(c.substr(8));
    }
    return out;
  }
};

TEST_F(DxfServices, CancellingTheOptionsCallsNothingOfTheAddOn) {
  EXPECT_EQ(Export(60, {tb::ClickItem(13), tb::ClickItem(kExchCancel)}), -2222);
  EXPECT_EQ(gExported, 0);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(ExchExportOptions().layerMode, 1) << "nothing of the dialog kept";
}

TEST_F(DxfServices, AnEmptyPlanGivesTheHeaderTheDefaultEntriesAndEmptySections) {
  ASSERT_EQ(Export(60, {tb::ClickItem(kExchOK)}), 0);
  EXPECT_EQ(gExported, 1);
  EXPECT_EQ(gFormat, MX_DXF_TEXT);
  EXPECT_EQ(Sections(), (std::vector<std::string>{"3", "5", "6", "7"})) << "DXF: blocks before entities";
  EXPECT_EQ(Section(3), (std::vector<std::string>{"header"}));
  const std::vector<std::string> tables = Section(5);
  ASSERT_GE(tables.size(), 4u);
  EXPECT_EQ(tables[0].rfind("entry 30 ", 0), 0u) << "the viewport first";
  EXPECT_EQ(tables[1].rfind("entry 31 ", 0), 0u) << "then the solid line type";
  EXPECT_EQ(tables[2], "entry 32 0") << "layer 0 first";
  EXPECT_TRUE(Section(6).empty());
  EXPECT_TRUE(Section(7).empty());
  EXPECT_EQ(gCalls.back(), "end");

  // DWG: the entities before the blocks, never binary.
  gCalls.clear();
  ExchExportOptions().binary = 1;
  ASSERT_EQ(Export(61, {tb::ClickItem(kExchOK)}), 0);
  EXPECT_EQ(gFormat, MX_DWG);
  EXPECT_EQ(Sections(), (std::vector<std::string>{"3", "5", "7", "6"}));
  EXPECT_EQ(ExchExportOptions().binary, 0) << "the DWG save reads the binary item as off";
  // Binary DXF when the dialog's item 9 is switched on.
  gCalls.clear();
  ASSERT_EQ(Export(60, {tb::ClickItem(9), tb::ClickItem(kExchOK)}), 0);
  EXPECT_EQ(gFormat, MX_DXF_BINARY);
}

TEST_F(DxfServices, TheLayerModesGiveTheirLayerTables) {
  auto layers = [] {
    std::vector<std::string> names;
    for (const std::string& c : Section(5)) {
      if (c.rfind("entry 32 ", 0) == 0) names.push_back(c.substr(9));
    }
    return names;
  };
  // One layer per element type: layer 0 and the 25 names of the types.
  ASSERT_EQ(Export(60, {tb::ClickItem(13), tb::ClickItem(kExchOK)}), 0);
  std::vector<std::string> names = layers();
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(names[0], "0");
  EXPECT_EQ(names[1], "WALLS");
  EXPECT_EQ(names[18], "FILLS");
  EXPECT_EQ(names[25], "EXTERNALSYMBOLS");
  // One layer per pen: layer 0 and the 99 pens.
  gCalls.clear();
  ASSERT_EQ(Export(60, {tb::ClickItem(12), tb::ClickItem(kExchOK)}), 0);
  names = layers();
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names[1], "PEN_1");
  EXPECT_EQ(names[99], "PEN_99");
}

// A layer per element type needs every one of the 25 names: a resource file of the test's own, open
// while the save runs, holds list 10040 without its last item (it is searched before the program's).
// The save stops with -192 before any layer of the types is written, and ends the add-on's run.
TEST_F(DxfServices, AMissingTypeLayerNameStopsTheSaveWithMinus192) {
  char templ[] = "/tmp/mxdxflistXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string root = templ;
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(root, &vol, &dir), tb::noErr);
  const unsigned char name[] = "\x05texts";
  tb::HCreateResFile(vol, dir, name);
  const int16_t res = tb::HOpenResFile(vol, dir, name, tb::fsRdWrPerm);
  ASSERT_GT(res, 0);
  std::string list(2, '\0');
  list[1] = 24;
  for (int item = 1; item <= 24; ++item) {
    const std::string text = "TYPE_" + std::to_string(item);
    list += static_cast<char>(text.size()) + text;
  }
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(list.size()));
  std::memcpy(*h, list.data(), list.size());
  tb::AddResource(h, tb::FourCC("STR#"), 10040, nullptr);

  EXPECT_EQ(Export(60, {tb::ClickItem(13), tb::ClickItem(kExchOK)}), -192);
  std::vector<std::string> layers;
  for (const std::string& c : gCalls) {
    if (c.rfind("entry 32 ", 0) == 0) layers.push_back(c.substr(9));
  }
  EXPECT_EQ(layers, (std::vector<std::string>{"0"})) << "no type layer written";
  EXPECT_EQ(Section(6), std::vector<std::string>{}) << "no block pass";
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "section 7"), 0) << "no entity pass";
  ASSERT_FALSE(gCalls.empty());
  EXPECT_EQ(gCalls.back(), "end") << "the add-on's run is ended";

  // With the program's own list again the same save runs through.
  tb::CloseResFile(res);
  emu::RemoveHostTree(root);
  gCalls.clear();
  EXPECT_EQ(Export(60, {tb::ClickItem(13), tb::ClickItem(kExchOK)}), 0);
}

// A user break during the save (here as the add-on takes the first insert) stops the element writers
// at once: no further entity is written, the add-on's run is ended and told the interrupted run's
// result, which the save returns; the next save runs through.
TEST_F(DxfServices, AUserBreakStopsTheSaveAfterTheElementItBrokeIn) {
  // Three walls: each a block of its own, inserted in the entity pass.
  for (int i = 0; i < 3; ++i) {
    ElemHead* w = GetElemRec(kWallType, AddWall());
    w->layer = 1;
    w->story = UndoCurStory();
  }
  gWithFinish = true;
  gBreakAfter = 1;
  EXPECT_EQ(Export(60, {tb::ClickItem(kExchOK)}), -5057);
  EXPECT_EQ(gEntities, 1) << "nothing after the insert it broke in";
  ASSERT_GE(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[gCalls.size() - 2], "end");
  EXPECT_EQ(gCalls.back(), "finish -5057");
  EXPECT_FALSE(IsInterrupted()) << "the break is the save's alone";

  gCalls.clear();
  gBreakAfter = 0;
  gEntities = 0;
  EXPECT_EQ(Export(60, {tb::ClickItem(kExchOK)}), 0);
  EXPECT_EQ(gEntities, 3);
  EXPECT_EQ(gCalls.back(), "finish 0");
}

// A reading add-on that hands over three lines, the user breaking the reading as the first comes.
const DXFReadTable* gReadTable = nullptr;
std::vector<int16_t> gLineAnswers;
int16_t ReadBegin(int16_t, int16_t) { return 0; }
int16_t ReadSetTable(const DXFReadTable* t) {
  gReadTable = t;
  return 0;
}
int16_t ReadConvert() {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  SetInterrupted();
  for (int i = 0; i < 3; ++i) {
    const int16_t r = gReadTable->ReadLine("0", 7, a, b);
    gLineAnswers.push_back(r);
    if (r != 0) return r;
  }
  return 0;
}
int16_t ReadEnd() {
  gCalls.emplace_back("read end");
  return 0;
}
int16_t GetReading(void* table) {
  auto* f = static_cast<DXFExchFuncs*>(table);
  f->ExchReadBegin = ReadBegin;
  f->ExchReadSetTable = ReadSetTable;
  f->ExchReadConvert = ReadConvert;
  f->ExchReadEnd = ReadEnd;
  return 0;
}

// The drawing read as a model by the reading add-on below, dialog 426 confirmed.
int16_t ReadModel() {
  gLineAnswers.clear();
  tb::AnswerModal(kDXFModelDlg, {tb::ClickItem(kExchOK)});
  ExchAddOnCall call;
  std::memset(&call, 0, sizeof call);
  call.getExported = GetReading;
  call.setImported = SetImported;
  call.kind = 60;
  return ReadDXFDWGModel(&call);
}

// A user break while a drawing is read stops the reading at the entity it came in: the add-on is
// told so by the receiver's answer, its run is ended, and the reading ends as a cancel does; the
// break does not outlive the reading.
TEST_F(DxfServices, AUserBreakStopsTheReadingAtTheEntityItCameIn) {
  EXPECT_EQ(ReadModel(), -2222);
  EXPECT_EQ(gLineAnswers, std::vector<int16_t>{-2222}) << "no line after the break";
  EXPECT_EQ(gCalls, std::vector<std::string>{"read end"});
  EXPECT_FALSE(IsInterrupted());
  EXPECT_EQ(GetInterruptibleNesting(), 0) << "the break section is closed";
}

// The save and the reading show their progress: the save's window (two phases with a template, one
// without) and its phase of the save's steps, the reading's window of its own title; each ends its
// window. A progress already running takes either as a part of its own.
std::vector<std::string> gProgress;
bool gProgressRunning = false;

TEST_F(DxfServices, TheSaveAndTheReadingEachShowAProgressOfTheirOwn) {
  const CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.startProgress = [](int16_t title, int16_t phases, int32_t delay) {
    gProgress.push_back("start " + std::to_string(title) + " " + std::to_string(phases) + " " + std::to_string(delay));
  };
  hooks.nextProgressPhase = [](int16_t text, int32_t) { gProgress.push_back("phase " + std::to_string(text)); };
  hooks.stopProgress = [] { gProgress.emplace_back("stop"); };
  hooks.beginProgressSub = [](int16_t title, int32_t phases) {
    gProgress.push_back("sub " + std::to_string(title) + " " + std::to_string(phases));
  };
  hooks.endProgressSub = [] { gProgress.emplace_back("end sub"); };
  hooks.isProgressRunning = [] { return gProgressRunning; };
  SetCoreHooks(hooks);
  struct Case {
    bool running;
    std::vector<std::string> save, read;
  };
  const Case cases[] = {
      {false, {"start 75 1 600", "phase 77", "stop"}, {"start 78 2 600", "phase 78", "stop"}},
      {true, {"sub 75 1", "phase 77", "end sub"}, {"sub 78 2", "phase 78", "end sub"}},
  };
  for (const Case& c : cases) {
    gProgressRunning = c.running;
    gProgress.clear();
    EXPECT_EQ(Export(60, {tb::ClickItem(kExchOK)}), 0);
    EXPECT_EQ(gProgress, c.save) << "running " << c.running;
    gProgress.clear();
    EXPECT_EQ(ReadModel(), -2222) << "the reading add-on breaks itself";
    EXPECT_EQ(gProgress, c.read) << "running " << c.running;
  }
  gProgressRunning = false;
  SetCoreHooks(saved);
}

// A group's information block is read from the plan file: only a whole, finite placement followed by
// a terminated, non-empty path makes the group an external reference; scales of 0 count as 1 and the
// mirror factor keeps only its sign.
TEST(DxfGroupRef, OnlyAWholeBlockWithAPathIsAReference) {
  auto block = [](std::vector<double> values, const std::string& text, size_t size) {
    std::string b(size, '\0');
    std::memcpy(b.data(), values.data(), std::min(values.size() * sizeof(double), size));
    if (size > static_cast<size_t>(kDXFGroupRefBytes)) {
      std::memcpy(b.data() + kDXFGroupRefBytes, text.data(), std::min(text.size(), size - kDXFGroupRefBytes));
    }
    return b;
  };
  const std::vector<double> good = {2.0, 3.0, 0.5, -2.0, 1.5, 0.0, 2.0};
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {"whole, with a path", block(good, "floor.dxf", 312), true},
      {"no path", block(good, "", 312), false},
      {"too short for the placement", block(good, "", 40), false},
      {"the placement only", block(good, "", static_cast<size_t>(kDXFGroupRefBytes)), false},
      {"a path without its end", block(good, std::string(300, 'a'), 312), false},
      {"a value not a number", block({2.0, nan, 0.0, 1.0, 0.0, 1.0, 1.0}, "floor.dxf", 312), false},
      {"an infinite scale", block({2.0, 3.0, 0.0, 1.0, 0.0, HUGE_VAL, 1.0}, "floor.dxf", 312), false},
  };
  for (const Case& c : cases) {
    DXFGroupRef ref;
    char path[256] = "unchanged";
    EXPECT_EQ(ReadDXFGroupRef(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &ref, path), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_STREQ(path, "floor.dxf");
    EXPECT_EQ(ref.x, 2.0);
    EXPECT_EQ(ref.y, 3.0);
    EXPECT_EQ(ref.elevation, 0.5);
    EXPECT_EQ(ref.mirror, -1.0) << "only the sign counts";
    EXPECT_EQ(ref.rotation, 1.5);
    EXPECT_EQ(ref.scaleX, 1.0) << "a scale of 0 is 1";
    EXPECT_EQ(ref.scaleY, 2.0);
  }
  EXPECT_FALSE(IsInExtSymbolGroup(1)) << "no save runs";
}

}  // namespace

}  // namespace dxf_services_test
