// The materials as the 3D model keeps them, through the real program: a partner asks for them over
// the link ('gmat') after a material was deleted in Options > Materials, and receives each material
// index's 100-byte model material record, the deleted one's bytes zero.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "platform/backend/headless.h"
#include "platform/win32/dde.h"
#include "program/program_rig.h"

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

}  // namespace

}  // namespace model_lists_program_test
