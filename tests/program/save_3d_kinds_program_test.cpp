// The 3D window's File > Save As through the real program: a wall drawn with the wall tool, the 3D
// window opened (left as it starts, shaded by bands, or turned into a perspective through
// 3D > Projection), then the Save dialog. Its type list is read as the user sees it: the picture
// formats, the plan of lines and the layout drawing (not from a shaded image), the library part
// kinds, the file add-ons' formats and the program's model formats. From a perspective the object
// kind is refused with a message and the type goes back to the bitmap, in which OK then saves. The
// other runs save through the recording sample add-on (installed in the user's add-on folder), whose
// file records the calls of the 3D model interface. A triangular slab whose texture frame runs along
// its askew longest edge is saved with the box of its own corners.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "M/store/view3d_access.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/host_windows.h"
#include "program/program_rig.h"

namespace save_3d_kinds_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t k3DMenu = 132, kProjectionItem = 1, kSettingsItem = 3, kShadedItem = 11;
constexpr int16_t kSettingsDlg = 232, kShadingPopup = 21, kColoursPopup = 22, kByBands = 2, kSurfaceShades = 1;
constexpr int16_t kParallelDlg = 30300, kPerspDlg = 1205, kToPerspItem = 23;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;
constexpr int16_t kNoPartsMsg = 163;

enum class View { asStarted, shaded, perspective };
View gView = View::asStarted;

w32::HWND FrontDialogWindow() {
  tb::WindowPtr w = tb::FrontWindow();
  return w != nullptr && tb::IsDialog(w) ? w32::GetWindowHWND(w) : nullptr;
}

// The type list's rows, each name up to the blank before " (", joined by "|".
std::string TypeRows() {
  w32::HWND combo = w32::GetDlgItem(FrontDialogWindow(), kTypeList);
  if (combo == nullptr) return "no type list";
  const auto count = w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0);
  std::string rows;
  for (w32::LRESULT i = 0; i < count; ++i) {
    char text[256] = "";
    w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(i), reinterpret_cast<w32::LPARAM>(text));
    std::string row = text;
    if (const size_t open = row.find(" ("); open != std::string::npos) row.resize(open);
    rows += row + "|";
  }
  return rows;
}

std::string ChosenRow() {
  w32::HWND combo = w32::GetDlgItem(FrontDialogWindow(), kTypeList);
  const auto row = combo != nullptr ? w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0) : w32::CB_ERR;
  if (row == w32::CB_ERR) return "none";
  char text[256] = "";
  w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(row), reinterpret_cast<w32::LPARAM>(text));
  return text;
}

// The Save dialog in front answered: the recorder's kind and a name.
void SaveAsRecording() {
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Recorder (*.rec)"), tb::TypeIntoItem(kNameItem, "model"),
                             tb::ClickItem(1)});
  e2e::AfterModal(kSaveDlg, 0, [] {
    e2e::AfterDialogs([] {
      e2e::NoteModals();
      Then([] { e2e::QuitByMenu(); });
    });
  });
}

// File > Save As: the rows noted; from a perspective the object kind is tried first.
void OpenSaveDialog() {
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    tb::SetModalWaits(false);
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::WhenModalInFront(kSaveDlg, [] {
    Finding("rows", TypeRows());
    Finding("first chosen", ChosenRow());
    if (gView != View::perspective) {
      tb::SetModalWaits(false);
      return SaveAsRecording();
    }
    // The object kind, the message answered; the type went back, and OK saves in that kind.
    tb::AnswerModal(kNoPartsMsg, {tb::ClickItem(1)});
    tb::SetModalWaits(false);
    tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Object (*.mpo)"), tb::TypeIntoItem(kNameItem, "model"),
                               tb::ClickItem(1)});
    e2e::AfterModal(kSaveDlg, 0, [] { e2e::AfterDialogs([] { Then([] { e2e::QuitByMenu(); }); }); });
  });
}

void SetUpView() {
  if (gView == View::shaded) {
    // 3D > Shaded, then 3D > 3D Window Settings: shading by bands in the surface's shades.
    if (!e2e::ScriptMenuChoice(k3DMenu, kShadedItem)) Finding("no shaded item", "");
    return e2e::AfterUpdates([] {
      tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(kShadingPopup, kByBands),
                                     tb::PickPopupEntry(kColoursPopup, kSurfaceShades), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(k3DMenu, kSettingsItem)) Finding("no settings item", "");
      e2e::AfterModal(kSettingsDlg, 0, [] {
        e2e::AfterUpdates([] {
          Finding("method", GetView3DMethod());
          // The band pass's report came forward: the 3D window is brought back in front.
          if (!e2e::Open3DWindowInFront([] { Then(OpenSaveDialog); })) Finding("no 3D window", "");
        });
      });
    });
  }
  if (gView == View::perspective) {
    tb::AnswerModal(kParallelDlg, {tb::ClickItem(kToPerspItem)});
    tb::AnswerModal(kPerspDlg, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) Finding("no projection item", "");
    return e2e::AfterModal(kPerspDlg, 0, [] { e2e::AfterUpdates([] { Then(OpenSaveDialog); }); });
  }
  OpenSaveDialog();
}

// One wall from (0, 0) to (5, 0); the 3D window; its view; File > Save As.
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
              Then(SetUpView);
            })) {
          Finding("no 3D window", "");
          e2e::QuitByMenu();
        }
      });
    });
  });
}

// The rows without the JPEG row (offered only while the JPEG library is loaded) and without the
// rows of add-ons the program's own add-on folder holds (the recorder is the user's).
std::string WithoutOptionalRows(const std::string& rows, const std::vector<std::string>& optional) {
  std::string out;
  size_t at = 0;
  while (at < rows.size()) {
    const size_t bar = rows.find('|', at);
    const std::string row = rows.substr(at, bar - at);
    bool skip = row == "JPEG picture";
    for (const std::string& o : optional) skip = skip || row == o;
    if (!skip) out += row + "|";
    at = bar == std::string::npos ? rows.size() : bar + 1;
  }
  return out;
}

// A triangular slab drawn with the slab tool, its longest edge askew: (0, 0), (4, 3), (0, 3), closed
// on the first point; the 3D window; File > Save As in the recorder's kind.
constexpr int16_t kSlabTool = 9;
void DrawTriangularSlabThenSave() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{0, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}}) {
      if (!e2e::ClickPlan(p)) return e2e::QuitByMenu();
    }
    Then([] {
      e2e::PressKey(27);
      Then([] {
        Finding("slabs", e2e::CountLiveElems(kCeilType));
        if (!e2e::Open3DWindowInFront([] {
              e2e::Pause(2);
              Then(OpenSaveDialog);
            })) {
          Finding("no 3D window", "");
          e2e::QuitByMenu();
        }
      });
    });
  });
}

// The recorder installed in a new home's add-on folder, writing body by body.
std::string HomeWithRecorder() {
  const std::string home = e2e::NewHome("save-3d-kinds");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_recorder.so", folder + "/Recorder.so");
  std::filesystem::copy_file(from + "._sample_recorder.so", folder + "/._Recorder.so");
  std::ofstream(folder + "/Recorder.so.fixture") << "options 0x100\n";
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  return home;
}

class Save3DKindsProgram : public e2e::ProgramTest {};

TEST_F(Save3DKindsProgram, TheTypeListFollowsTheViewAndTheRecorderSavesTheModel) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string pictures = "Windows bitmap|GIF picture|TIFF picture|Enhanced metafile|Placeable metafile|";
  const std::string vectors = "Plan module|Pagemonde drawing|";
  const std::string parts = "Object|Window|Door|";
  const std::string tail = "Recorder|3D model file|QZL script text|Part from a window|";
  struct Case {
    const char* what;
    View view;
    std::string rows;
    bool refused;  // the object kind was chosen, refused, and the save went on in the bitmap kind
  };
  const Case cases[] = {
      {"as the window starts", View::asStarted, pictures + vectors + parts + tail, false},
      {"shaded by bands: no vector kinds", View::shaded, pictures + parts + tail, false},
      {"a perspective: the parts are refused", View::perspective, pictures + vectors + parts + tail, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = HomeWithRecorder();
    e2e::RunOptions options;
    options.home = home;
    gView = c.view;
    const e2e::RunResult r = Run(DrawWallThenSave, options);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
    ASSERT_FALSE(r.Has("no 3D window")) << r.Describe();
    if (c.view == View::shaded) {
      ASSERT_EQ(r.Int("method"), 12) << r.Describe();
    }
    EXPECT_EQ(WithoutOptionalRows(r.Get("rows"), {"STL"}), c.rows) << r.Describe();
    EXPECT_EQ(r.Get("first chosen"), "Windows bitmap (*.bmp)") << r.Describe();
    int refusals = 0;
    for (const std::string& m : r.All("modal")) {
      if (e2e::ModalIs(m, 'D', kNoPartsMsg)) ++refusals;
    }
    EXPECT_EQ(refusals, c.refused ? 1 : 0) << r.Describe();
    if (c.refused) {
      EXPECT_FALSE(std::filesystem::exists(home + "/model.mpo")) << r.Describe();
      std::ifstream bitmap(home + "/model.bmp", std::ios::binary);
      char magic[2] = {};
      bitmap.read(magic, 2);
      EXPECT_TRUE(bitmap.good() && magic[0] == 'B' && magic[1] == 'M') << "the save went on as a bitmap\n" << r.Describe();
      continue;
    }
    // The recorder wrote the model body by body: its calls in order, the wall's box among them.
    std::ifstream in(home + "/model.rec");
    ASSERT_TRUE(in.good()) << r.Describe();
    std::string names, line, body;
    while (std::getline(in, line)) {
      names += line.substr(0, line.find(' ')) + "|";
      if (line.rfind("PutBody", 0) == 0) body = line;
    }
    EXPECT_EQ(names,
              "Open|Options|BeginWrite|PutViews|PutLights|PutMaterials|PutPenColours|PutModelBox|BeginBodies|"
              "PutBody|EndPass|EndWrite|Close|");
    EXPECT_NE(body.find("pgons 6 edges 12 verts 8 first 1"), std::string::npos) << body;
  }
}

// The model a file add-on saves carries the model's box: that of the slab's own corners. The slab's
// texture frame runs along its longest edge, so one corner of the frame, (-1.44, 1.92), lies off
// the slab and is kept as an extra vertex only for the texture axes; it stays out of the box.
TEST_F(Save3DKindsProgram, TheSavedModelsBoxIsTheSlabsOwnWhenItsTextureFrameIsAskew) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = HomeWithRecorder();
  e2e::RunOptions options;
  options.home = home;
  gView = View::asStarted;
  const e2e::RunResult r = Run(DrawTriangularSlabThenSave, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window")) << r.Describe();
  std::ifstream in(home + "/model.rec");
  ASSERT_TRUE(in.good()) << r.Describe();
  std::string line, boxLine;
  while (std::getline(in, line)) {
    if (line.rfind("PutModelBox", 0) == 0) boxLine = line;
  }
  float box[6] = {};
  ASSERT_EQ(std::sscanf(boxLine.c_str(), "PutModelBox %f %f %f %f %f %f", &box[0], &box[1], &box[2], &box[3], &box[4],
                        &box[5]),
            6)
      << boxLine;
  // Minimum x, y, z, then maximum x, y, z: the triangle spans 0..4 by 0..3.
  EXPECT_NEAR(box[0], 0.0, 0.001) << boxLine;
  EXPECT_NEAR(box[1], 0.0, 0.001) << boxLine;
  EXPECT_NEAR(box[3], 4.0, 0.001) << boxLine;
  EXPECT_NEAR(box[4], 3.0, 0.001) << boxLine;
  EXPECT_GT(box[5], box[2]) << boxLine;
}

}  // namespace

}  // namespace save_3d_kinds_program_test
