// The add-on log through the real program: a file add-on's save from the 3D window's File > Save As
// writes the operation's report into the log and shows it; the log starts empty with each session
// (what an earlier session left is gone); a failed operation is told in a stop alert with its log
// line. The recording sample add-on, installed in the user's add-on folder, writes every call of
// the 3D model interface into the saved file, and answers the options word and the close result its
// fixture file gives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"

namespace addon_log_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;
constexpr int16_t kTextAlert = 697;
constexpr int16_t kLogWin = 40;

void SaveAsRecording() {
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Recorder (*.rec)"), tb::TypeIntoItem(kNameItem, "model"),
                             tb::ClickItem(1)});
  // A failed save is told twice: by the add-on log and by the save.
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kSaveDlg, 0, [] {
    e2e::AfterDialogs([] {
      e2e::NoteModals();
      std::string log = e2e::TextWinText(kLogWin);
      for (char& c : log) {
        if (c == '\r' || c == '\n') c = '|';
      }
      Finding("log window", log);
      Then([] { e2e::QuitByMenu(); });
    });
  });
}

// One wall from (0, 0) to (5, 0); the 3D window; File > Save As in the recorder's kind.
void DrawWallThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!e2e::Open3DWindowInFront([] {
              e2e::Pause(2);
              Then(SaveAsRecording);
            })) {
          Finding("no 3D window", "");
          e2e::QuitByMenu();
        }
      });
    });
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AddOnLogProgram : public e2e::ProgramTest {};

// Each case: the fixture beside the recorder, and what the saved file, the log and the alerts show.
TEST_F(AddOnLogProgram, AFileAddOnsSaveIsLoggedAndAFailedOneIsToldInAStopAlert) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  struct Case {
    const char* what;
    const char* fixture;
    bool fails;
    const char* calls;  // the recorded calls, in order, each name followed by "|"
  };
  const Case cases[] = {
      {"body by body", "options 0x100\n", false,
       "Open|Options|BeginWrite|PutViews|PutLights|PutMaterials|PutPenColours|PutModelBox|BeginBodies|PutBody|"
       "EndPass|EndWrite|Close|"},
      {"options 0: the settings only", "options 0\n", false,
       "Open|Options|BeginWrite|PutViews|PutLights|PutMaterials|PutPenColours|EndWrite|Close|"},
      {"a close that fails", "options 0x100\nclose -39\n", true,
       "Open|Options|BeginWrite|PutViews|PutLights|PutMaterials|PutPenColours|PutModelBox|BeginBodies|PutBody|"
       "EndPass|EndWrite|Close|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = e2e::NewHome("addon-log");
    const std::string folder = home + "/.local/share/murvidax/Add-Ons";
    std::filesystem::create_directories(folder);
    const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
    std::filesystem::copy_file(from + "sample_recorder.so", folder + "/Recorder.so");
    std::filesystem::copy_file(from + "._sample_recorder.so", folder + "/._Recorder.so");
    std::ofstream(folder + "/Recorder.so.fixture") << c.fixture;
    for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
    // What an earlier session left in the log.
    const std::string logPath = home + "/config/murvidax/Add-On Log.txt";
    std::filesystem::create_directories(home + "/config/murvidax");
    std::ofstream(logPath) << "An earlier session's report.\r\n";
    e2e::RunOptions options;
    options.home = home;
    const e2e::RunResult r = Run(DrawWallThenSave, options);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
    ASSERT_FALSE(r.Has("no 3D window")) << r.Describe();

    const std::string logFile = ReadFile(logPath);
    EXPECT_EQ(logFile.find("An earlier session's report."), std::string::npos)
        << "the log starts empty with the session\n" << logFile;
    EXPECT_NE(logFile.find("Add-on operation: model.rec\r\n"), std::string::npos) << logFile;
    const std::string shown = r.Get("log window");
    EXPECT_NE(shown.find("Add-on operation: model.rec"), std::string::npos) << shown;
    std::string stopAlerts;
    for (const std::string& m : r.All("modal")) {
      if (m.rfind("S ", 0) == 0) stopAlerts += m + "\n";  // a stop alert: kind S, its id, its item, its text
    }
    const std::string failure = "Recorder: the recording ends with -39.";
    if (c.fails) {
      // The add-on's error line and the operation's failure line, in the log and in its window; the
      // failure line also in a stop alert.
      EXPECT_NE(logFile.find(failure + "\r\n"), std::string::npos) << logFile;
      EXPECT_EQ(shown.find("Finished without errors."), std::string::npos) << shown;
      const size_t failed = shown.find("Writing failed: Recorder");
      ASSERT_NE(failed, std::string::npos) << shown;
      const std::string line = shown.substr(failed, shown.find('|', failed) - failed);
      EXPECT_NE(stopAlerts.find(line), std::string::npos) << "the failure line is shown in a stop alert\n"
                                                          << line << "\n" << stopAlerts;
      EXPECT_FALSE(std::filesystem::exists(home + "/model.rec")) << "a failed save leaves no file";
      continue;
    }
    EXPECT_EQ(stopAlerts, "") << r.Describe();
    EXPECT_NE(shown.find("Finished without errors."), std::string::npos) << shown;
    EXPECT_EQ(logFile.find(failure), std::string::npos) << logFile;
    // The calls the recorder wrote into the saved file: their names in order.
    std::ifstream in(home + "/model.rec");
    ASSERT_TRUE(in.good()) << r.Describe();
    std::string names, line, body;
    while (std::getline(in, line)) {
      names += line.substr(0, line.find(' ')) + "|";
      if (line.rfind("PutBody", 0) == 0) body = line;
    }
    EXPECT_EQ(names, c.calls);
    if (!body.empty()) {
      // The wall's box: six polygons, twelve edges, eight vertices; its first polygon starts at its
      // first edge (1-based).
      EXPECT_NE(body.find("pgons 6 edges 12 verts 8 first 1"), std::string::npos) << body;
    }
  }
}

}  // namespace

}  // namespace addon_log_program_test
