// View > Rebuild through the real program. An object part whose file changes on disk while the program
// runs: a plain rebuild redraws with the part data held in memory, the rebuild with the Alt (option)
// key held drops the data of every loaded part, so that the part's parameters are read from its new
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "database/par_records.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "platform/backend/headless.h"
#include "platform/backend/pc_keys.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"
#include "support/script_parts.h"

namespace lib_rebuild_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kViewMenu = 133;
constexpr int16_t kRebuildItem = 2;
constexpr char kPartTitle[] = "Rebuild Box";
constexpr char kPartFile[] = "Rebuild Box.mpo";

std::string gLibrary;  // the run's library folder

// An object part file whose own parameter "size" has the value.
std::string BoxFile(double size) {
  tb::Handle list = nullptr;
  AppendParRecord(&list, nullptr, "A", kParTypeLength, 1.0, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "B", kParTypeLength, 1.0, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "size", kParTypeLength, size, nullptr, nullptr);
  std::string params(*list, static_cast<size_t>(tb::GetHandleSize(list)));
  tb::DisposeHandle(list);
  return ScriptPartFileBytes(kPartTitle, tb::FourCC("GSYM"), {}, params);
}

void WriteBox(double size) {
  std::ofstream out(gLibrary + "/" + kPartFile, std::ios::binary | std::ios::trunc);
  out << BoxFile(size);
}

// The value of "size" in the part's parameters as the program holds them.
void NoteSize(const std::string& key) {
  const int32_t part = FindLibPartByName(kPartTitle, kLibKindObject, false);
  Finding(key + " part", part);
  if (part <= 0 || LoadLibPartData(part) != 0) return;
  tb::Handle records = nullptr;
  GetLibPartParList(part, nullptr, false, &records, nullptr, nullptr, false);
  double value = -1.0;
  if (records != nullptr) {
    GetParValue(records, static_cast<int32_t>(tb::GetHandleSize(records)), "size", nullptr, &value);
    tb::DisposeHandle(records);
  }
  e2e::FindingReal(key + " size", value);
}

void RebuildWithOption() {
  NoteSize("plain rebuild");
  tb::ScriptPCKeyDown(tb::PCKey::leftAlt);
  if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
  tb::ScriptPCKeyUp(tb::PCKey::leftAlt);
  Then([] {
    NoteSize("option rebuild");
    e2e::QuitByMenu();
  });
}

void ChangeTheFileAndRebuild() {
  NoteSize("start");
  // Another program (or the user) replaces the part's file while this one runs.
  WriteBox(2.5);
  if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
  Then(RebuildWithOption);
}

class LibRebuildProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxrebuild");
    ASSERT_FALSE(gLibrary.empty());
    WriteBox(1.5);
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(LibRebuildProgram, TheRebuildWithOptionReadsEveryPartFromItsFileAgain) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(ChangeTheFileAndRebuild, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_GT(r.Int("start part"), 0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("start size"), 1.5) << r.Describe();
  // A plain rebuild keeps the data in memory; with the option key the new file is read.
  EXPECT_DOUBLE_EQ(r.Real("plain rebuild size"), 1.5) << r.Describe();
  EXPECT_EQ(r.Int("option rebuild part"), r.Int("start part")) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("option rebuild size"), 2.5) << r.Describe();
}

}  // namespace

}  // namespace lib_rebuild_program_test
