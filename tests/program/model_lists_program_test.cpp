// The materials as the 3D model keeps them, through the real program: a partner asks for them over
// the link ('gmat') after a material was deleted in Options > Materials, and receives each material
// index's 100-byte model material record, the deleted one's bytes zero; and the model built from
// four walls and a slab lists their material once, however often it is built again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "platform/win32/dde.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace model_lists_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kMaterialsItem = 12;
constexpr int16_t kMaterialsDlg = 750;
constexpr int16_t kMatPopupItem = 4;
constexpr int16_t kDeleteItem = 7;
constexpr int16_t kDeletedIndex = 3;
constexpr int32_t kRecordBytes = 100;

std::string gReplyFile;

std::string MaterialName(int16_t index) {
  char name[32] = {};
  if (GetAttrName(kAttrMaterial, index, name) != 0) return "";
  return std::string(name, strnlen(name, 31));
}

// Whether a reply block shows material index as its model record: its name, type and surface colour
// (offsets 0, 32 and 34), its ambient factor (40), no origin (66), its fill (68) and a zero tail (84).
bool ShowsMaterial(const std::string& block, int16_t index) {
  const char* rec = GetAttrRec(kAttrMaterial, index);
  if (rec == nullptr || block.size() != kRecordBytes) return false;
  MaterialRec m{};
  std::memcpy(&m, rec, sizeof m);
  char name[32] = {};
  std::memcpy(name, m.head.name, strnlen(m.head.name, 31));
  const int16_t noOrigin = 0;
  const struct {
    size_t at;
    const void* bytes;
    size_t size;
  } fields[] = {{0, name, 32}, {32, &m.mtype, 2}, {34, m.surfaceRGB, 6}, {40, &m.ambientPc, 2},
                {66, &noOrigin, 2}, {68, &m.ifill, 2}};
  for (const auto& f : fields) {
    if (std::memcmp(block.data() + f.at, f.bytes, f.size) != 0) return false;
  }
  return block.substr(84) == std::string(16, '\0');
}

void AskForTheMaterials() {
  static pid_t client = -1;
  static int tries = 0;
  static std::function<void()> step;
  const std::string socketPath = w32::DdeBoundPath();
  client = fork();
  if (client == 0) _exit(e2e::LinkReplyToFile(socketPath, "gmat", 100000, gReplyFile));
  step = [] {
    int status = 0;
    if (client > 0 && waitpid(client, &status, WNOHANG) == client) {
      Finding("client status", WIFEXITED(status) ? WEXITSTATUS(status) : 100);
      client = -1;
    }
    if (client > 0 && ++tries < 3000) {
      e2e::Pause(1);
      return Then(step);
    }
    if (client > 0) {
      kill(client, SIGKILL);
      waitpid(client, nullptr, 0);
    }
    std::ifstream in(gReplyFile, std::ios::binary);
    const std::string reply((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int16_t max = 0;
    GetAttrMaxInd(kAttrMaterial, &max);
    Finding("highest", max);
    Finding("reply bytes", static_cast<int64_t>(reply.size()));
    int32_t matching = 0, zeroBlocks = 0;
    for (int16_t i = 1; i <= max && static_cast<size_t>(i) * kRecordBytes <= reply.size(); ++i) {
      const std::string block = reply.substr(static_cast<size_t>(i - 1) * kRecordBytes, kRecordBytes);
      if (block == std::string(kRecordBytes, '\0')) {
        zeroBlocks++;
        Finding("zero block", i);
      }
      if (ShowsMaterial(block, i)) matching++;
    }
    Finding("matching blocks", matching);
    Finding("zero blocks", zeroBlocks);
    Finding("first name", reply.substr(0, std::min<size_t>(reply.size(), 32)).c_str());
    e2e::QuitByMenu();
  };
  Then(step);
}

// The third material picked in the dialog's pop-up by its name, deleted, and the dialog closed with
// OK; then the partner asks.
void DeleteTheThirdAndAsk() {
  Then([] {
    const std::string third = MaterialName(kDeletedIndex);
    Finding("third", third);
    Finding("first", MaterialName(1));
    tb::AnswerModal(kMaterialsDlg, {tb::PickPopupEntryNamed(kMatPopupItem, third), tb::ClickItem(kDeleteItem),
                                    tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kMaterialsItem)) {
      Finding("no materials item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kMaterialsDlg, 0, [] {
      Finding("third left", GetAttrRec(kAttrMaterial, kDeletedIndex) != nullptr ? 1 : 0);
      AskForTheMaterials();
    });
  });
}

class ModelListsProgram : public e2e::ProgramTest {
 protected:
  void TearDown() override {
    if (!gReplyFile.empty()) std::filesystem::remove(gReplyFile);
    gReplyFile.clear();
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(ModelListsProgram, GmatGivesEachMaterialAsTheModelRecord) {
  gReplyFile = testing::TempDir() + "mxgmat_" + std::to_string(getpid()) + ".bin";
  const e2e::RunResult r = Run(DeleteTheThirdAndAsk);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_FALSE(r.Get("third").empty()) << "the program starts with at least three materials\n" << r.Describe();
  EXPECT_EQ(r.Int("third left"), 0) << "the dialog deleted the third material\n" << r.Describe();
  EXPECT_EQ(r.Int("client status"), 0) << r.Describe();
  const int64_t highest = r.Int("highest");
  ASSERT_GE(highest, 3);
  EXPECT_EQ(r.Int("reply bytes"), highest * kRecordBytes) << "100 bytes for each index up to the highest";
  EXPECT_EQ(r.Int("zero blocks"), 1) << r.Describe();
  EXPECT_EQ(r.Int("zero block"), kDeletedIndex) << "bytes 200 to 299 zero";
  EXPECT_EQ(r.Int("matching blocks"), highest - 1) << "every other index its model material record";
  EXPECT_EQ(r.Get("first name"), r.Get("first")) << "bytes 0 to 31 the first material's name";
}

constexpr int16_t kWallTool = 3, kSlabTool = 9;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t kSpecialMenu = 144, kListsItem = 4;
constexpr uint32_t kSpecialMenuValue = 32001;

// The Special menu's model items are offered once the machine value is set (a first run).
void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

// The material lines of the last material list in the report window, by name: how often each name
// is listed.
std::map<std::string, int> ListedMaterials(const std::string& report) {
  std::map<std::string, int> names;
  const size_t at = report.rfind("UMATS");
  if (at == std::string::npos) return names;
  const std::string list = report.substr(at);
  const std::regex line(R"(#\d+\s+R\s+\d+\s+G\s+\d+\s+B\s+\d+\s+<([^>]*)>)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it) {
    names[(*it)[1].str()]++;
  }
  return names;
}

void NoteLists(const std::string& key) {
  const std::string report = placed_door_steps::ReportWindowText();
  const size_t at = report.rfind("UMATS");
  Finding(key + " list", at != std::string::npos ? report.substr(at) : report);
  const std::map<std::string, int> names = ListedMaterials(report);
  int most = 0;
  for (const auto& [name, count] : names) most = std::max(most, count);
  Finding(key + " materials", static_cast<int64_t>(names.size()));
  Finding(key + " most listed", most);
}

void ListedThenRebuildTwice();

// The model built (View > Rebuild) and its lists written; built twice more and written again.
void ListThenRebuildTwice() {
  if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
  Then([] {
    if (!e2e::ScriptMenuChoice(kSpecialMenu, kListsItem)) {
      Finding("no lists item", "");
      return e2e::QuitByMenu();
    }
    Then(ListedThenRebuildTwice);
  });
}

void ListedThenRebuildTwice() {
  Then([] {
    NoteLists("first");
    if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
    Then([] {
      if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
      Then([] {
        if (!e2e::ScriptMenuChoice(kSpecialMenu, kListsItem)) Finding("no lists item", "");
        Then([] {
          NoteLists("rebuilt");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void OpenThe3DWindow() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    ListThenRebuildTwice();
  });
}

void DrawSlab() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{1, 1}, Coord{5, 1}, Coord{5, 3}, Coord{1, 3}, Coord{1, 1}}) e2e::ClickPlan(p);
    Then([] {
      e2e::PressKey(27);
      Then(OpenThe3DWindow);
    });
  });
}

// Four single walls around a 6 x 4 m rectangle, each its own two clicks.
void DrawWalls(int k) {
  static const Coord corners[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}};
  if (k == 4) return Then(DrawSlab);
  e2e::ClickPlan(corners[k]);
  e2e::ClickPlan(corners[k + 1]);
  e2e::Pause(tb::GetDblTime() + 1);
  Then([k] { DrawWalls(k + 1); });
}

void DrawWallsAndASlab() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] { DrawWalls(0); });
  });
}

TEST_F(ModelListsProgram, WallAndSlabMaterialsAreListedOnce) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawWallsAndASlab, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no lists item") || r.Has("no rebuild item")) << r.Describe();
  // A new plan's walls and slabs name no material attribute: they take the material of their pen
  // (pen 1), made once for all of them.
  EXPECT_EQ(r.Int("first materials"), 1) << r.Describe();
  EXPECT_NE(r.Get("first list").find("<PEN_MATERIAL1>"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("first most listed"), 1) << "each material once\n" << r.Describe();
  EXPECT_EQ(r.Int("rebuilt materials"), r.Int("first materials")) << "rebuilding adds none\n" << r.Describe();
  EXPECT_EQ(r.Int("rebuilt most listed"), 1) << r.Describe();
}

}  // namespace

}  // namespace model_lists_program_test
