// The rendering settings dialog answered as a user would: sizes kept in the 3D window's proportions,
// centimetres turned into pixels, the rendered range and brightness stored, the options' rules,
// Cancel that changes nothing, the continue item that needs the renderer's scratch file; and the
// pieces below it (the brightness scale, the fitted rectangle, the settings read from a file made safe).
#include "dialogs/settings/render_settings_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/standin_calls.h"
#include "base/string_lists.h"
#include "base/temp_names.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "windows/window_records.h"
#include "M/store/view3d_access.h"

namespace render_settings_dlg_test {

namespace {

constexpr int16_t kDlg = 751;

class RenderSettingsDialog : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    StartAlertRig();
    ResetRenderSettingsSources();
    ResetEnv3D();
    NewWinPlaces();
    // The plan's 3D window twice as wide as high: its proportion is 0.5.
    const tb::Rect place{40, 40, 240, 440};
    StoreWinPlace(27, &place);
  }
  void TearDown() override {
    ResetRenderSettingsSources();
    ResetEnv3D();
    DisposeWinPlaces();
    StopAlertRig();
    UndoFixture::TearDown();
  }
  static EnvSettings Stored() {
    EnvSettings s{};
    GetEnvSettings(&s);
    return s;
  }
  // The answer to the next opening of the dialog; a moment passes before each step, so that no two
  // clicks count as a double click.
  static void Answer(const std::vector<tb::ModalStep>& steps) {
    std::vector<tb::ModalStep> paced;
    for (const tb::ModalStep& s : steps) {
      paced.push_back(tb::PauseModal(60));
      paced.push_back(s);
    }
    tb::AnswerModal(kDlg, paced);
  }
  static void KeepProportions(bool on) {
    EnvSettings s = Stored();
    s.keepProportions = on ? 1 : 0;
    SetEnvSettings(s);
  }
};

// With the proportions kept, a width typed sets the height; a height that would need a width beyond
// 4048 pixels gives 4048 and the height that fits it.
TEST_F(RenderSettingsDialog, KeptProportionsFollowTheThreeDWindow) {
  KeepProportions(true);
  Answer({tb::TypeIntoItem(44, "3000"), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_EQ(Stored().picWidth, 3000);
  EXPECT_EQ(Stored().picHeight, 1500);

  Answer({tb::TypeIntoItem(45, "3000"), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_EQ(Stored().picWidth, 4048);
  EXPECT_EQ(Stored().picHeight, 2024);
  EXPECT_EQ(Stored().scanMode, 1);
}

// 10 cm at 72 dots per inch is round(10 * 72 / 2.54) = 283 pixels; the page is reached through the
// page pop-up and the unit pop-up shows the centimetre fields.
TEST_F(RenderSettingsDialog, CentimetresBecomePixelsAtTheResolution) {
  Answer({tb::PickPopupEntry(3, 2), tb::PickPopupEntry(67, 2), tb::TypeIntoItem(40, "10"),
                         tb::ClickItem(1)});
  DoRenderSettingsDlg(1);
  EXPECT_EQ(Stored().picWidth, 283);
  EXPECT_EQ(Stored().picHeight, 200);
  EXPECT_EQ(Stored().picResolution, 72);
}

// Cancel after changes on several pages writes nothing back, the view's colour included.
TEST_F(RenderSettingsDialog, CancelChangesNothing) {
  EnvSettings before = Stored();
  uint16_t colourBefore[3];
  GetView3DBackColor(colourBefore);
  Answer({tb::ClickItem(6), tb::PickPopupEntry(3, 2), tb::TypeIntoItem(44, "1234"),
                         tb::PickPopupEntry(3, 3), tb::TypeIntoItem(103, "50"), tb::ClickItem(2)});
  DoRenderSettingsDlg(1);
  EnvSettings after = Stored();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  uint16_t colourAfter[3];
  GetView3DBackColor(colourAfter);
  EXPECT_EQ(std::memcmp(colourBefore, colourAfter, sizeof colourAfter), 0);
}

// The brightness scale: 100 is neutral (255), 0 the darkest (105), 200 the brightest (1023); the
// stored word carries the colour mode in its low bits.
TEST_F(RenderSettingsDialog, BrightnessIsStoredWithTheColourMode) {
  struct Case {
    const char* typed;
    int16_t modeItem;
    uint16_t stored;
  };
  const Case cases[] = {{"100", 110, 255 * 4 + 2}, {"0", 109, 105 * 4 + 1}, {"200", 111, 1023 * 4 + 3}};
  for (const Case& c : cases) {
    Answer({tb::TypeIntoItem(103, c.typed), tb::ClickItem(c.modeItem), tb::ClickItem(1)});
    DoRenderSettingsDlg(3);
    EXPECT_EQ(Stored().outCode, c.stored) << c.typed;
  }
  EXPECT_EQ(BrightnessItemOf(255), 100);
  EXPECT_EQ(BrightnessItemOf(105), 0);
  EXPECT_EQ(BrightnessItemOf(1023), 200);
}

// A whole-picture range loads as radio 104; moving a range field selects 105 and stores the part.
TEST_F(RenderSettingsDialog, ARangeEditSelectsThePart) {
  Answer({tb::ClickItem(1)});
  DoRenderSettingsDlg(3);
  EXPECT_EQ(Stored().firstRow, 1);
  EXPECT_EQ(Stored().lastRow, 200);

  Answer({tb::TypeIntoItem(98, "20"), tb::TypeIntoItem(101, "250"), tb::ClickItem(1)});
  DoRenderSettingsDlg(3);
  const EnvSettings s = Stored();
  EXPECT_EQ(s.firstRow, 20);
  EXPECT_EQ(s.lastRow, 200);
  EXPECT_EQ(s.firstCol, 1);
  EXPECT_EQ(s.lastCol, 250);

  // A range that is not the whole picture loads as the part: OK keeps it.
  Answer({tb::ClickItem(1)});
  DoRenderSettingsDlg(3);
  EXPECT_EQ(Stored().firstRow, 20);
  EXPECT_EQ(Stored().lastCol, 250);
}

// The sources: with radio 6 on, source A cannot be turned off; without it, turning A off turns B on;
// with neither source's option the option kind is stored as 2.
TEST_F(RenderSettingsDialog, OneLightSourceStaysOn) {
  Answer({tb::ClickItem(6), tb::ClickItem(22), tb::ClickItem(1)});
  DoRenderSettingsDlg(1);
  EXPECT_EQ(Stored().colourCacheRun, 0);
  EXPECT_EQ(Stored().lightFlags & 5, 1);
  EXPECT_EQ(Stored().shadowMode, 2);

  Answer({tb::ClickItem(9), tb::ClickItem(22), tb::ClickItem(1)});
  DoRenderSettingsDlg(1);
  EXPECT_EQ(Stored().colourCacheRun, 1);
  EXPECT_EQ(Stored().lightFlags & 5, 4);
}

// Turning source A's option on and off: without it the 3D view's shadows are switched off.
TEST_F(RenderSettingsDialog, WithoutTheSunsShadowsTheViewShowsNone) {
  static int32_t flags = 0x80 | 0x01;
  GetRenderSettingsSources().getView3DFlags = [] { return flags; };
  GetRenderSettingsSources().setView3DFlags = [](int32_t f) { flags = f; };
  Answer({tb::ClickItem(24), tb::ClickItem(1)});
  DoRenderSettingsDlg(1);
  EXPECT_EQ(Stored().lightFlags & 3, 3);
  EXPECT_EQ(Stored().shadowOn, 1);
  EXPECT_EQ(flags, 0x81);

  Answer({tb::ClickItem(24), tb::ClickItem(1)});
  DoRenderSettingsDlg(1);
  EXPECT_EQ(Stored().lightFlags & 2, 0);
  EXPECT_EQ(flags, 0x01);
}

// Item 112 is dimmed without the renderer's scratch file: clicking it does nothing. With the file it
// commits like OK and continues the rendering.
TEST_F(RenderSettingsDialog, ContinueNeedsTheScratchFile) {
  static int continued = 0;
  continued = 0;
  GetRenderSettingsSources().showLastRenderImage = [] { ++continued; };
  Answer({tb::TypeIntoItem(98, "5"), tb::ClickItem(112), tb::ClickItem(2)});
  DoRenderSettingsDlg(3);
  EXPECT_EQ(continued, 0);
  EXPECT_EQ(Stored().firstRow, 1);

  ASSERT_NE(UseTempFolderAsScratch(), 0);
  char name[256] = {};
  ASSERT_TRUE(GetIndStr(name, 10000, 5));
  int16_t ref = 0;
  ASSERT_EQ(CreateTempFileRef(GetScratchRef(0), 5, &ref), 0);
  CloseFileRef(ref);
  Answer({tb::TypeIntoItem(98, "5"), tb::ClickItem(112)});
  DoRenderSettingsDlg(3);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(Stored().firstRow, 5);
  DeleteFileRef(&ref);
}

// A picture file that cannot be read is reported when the user chose it, and dropped silently when
// the settings name it.
TEST_F(RenderSettingsDialog, AnUnreadablePictureIsReportedAndDropped) {
  EnvFileRef ref{};
  GetDirRefLoc(kDefaultDirRef, &ref.volume, &ref.folderId);
  const char* name = "nopicture.bmp";
  ref.name[0] = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(ref.name + 1, name, ref.name[0]);
  EXPECT_FALSE(ReadBgPicture(ref, 0, true));
  EXPECT_NE(LastAlertText().find("cannot be read"), std::string::npos) << LastAlertText();

  // A stored picture that no longer reads: the page shows colours and OK stores no picture.
  EnvSettings s = Stored();
  s.bkgPict = 1;
  s.oldBkgPict = 1;
  s.bkgPictRef = ref;
  SetEnvSettings(s);
  ClearShownAlerts();
  Answer({tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_EQ(Stored().bkgPict, 0);
  EXPECT_EQ(std::memcmp(Stored().bkgPictRef.name, ref.name, 14), 0) << "the reference is kept";
  EXPECT_EQ(ShownAlerts().size(), 1u) << "only the dialog itself";
}

// A picture reader that gives every bitmap file a picture of 200 x 100 pixels.
int16_t FakeBitmapReader(int16_t, tb::Handle* picture) {
  tb::Handle h = tb::NewHandleClear(sizeof(tb::Picture));
  if (h == nullptr) return -108;
  reinterpret_cast<tb::Picture*>(*h)->picSize = sizeof(tb::Picture);
  reinterpret_cast<tb::Picture*>(*h)->picFrame = tb::Rect{0, 0, 100, 200};
  *picture = h;
  return 0;
}

// With a background picture in use the page places it; a zoom of 0 % cannot place it and beeps,
// and the zoom field takes its old value back. Colours chosen again store no picture but keep its
// reference.
// The fake reader installed and a bitmap file of that name written in the default folder.
void MakeFakePictureFile(char* name, int16_t* file) {
  PictFileProcs procs{};
  procs.read['2' - '0'] = FakeBitmapReader;
  SetPictFileProcs(procs);
  // A file left by an interrupted run goes first.
  if (MakeFileRef(kDefaultDirRef, name, file) == 0) DeleteFileRef(file);
  FreeFileRef(file);
  ASSERT_EQ(CreateFileRef(kDefaultDirRef, name, tb::FourCC("BMPf"), tb::FourCC("????"), file), 0);
  ASSERT_EQ(OpenFileRef(*file, tb::fsRdWrPerm), 0);
  const std::string bytes = std::string("BM") + std::string(30, '\0');
  ASSERT_EQ(WriteFileRef(*file, static_cast<int32_t>(bytes.size()), bytes.data()), 0);
  CloseFileRef(*file);
}

TEST_F(RenderSettingsDialog, AZoomOfNothingIsRefused) {
  char name[32] = "background.bmp";
  int16_t file = 0;
  MakeFakePictureFile(name, &file);

  EnvSettings s = Stored();
  s.bkgPict = 1;
  s.oldBkgPict = 1;
  GetDirRefLoc(kDefaultDirRef, &s.bkgPictRef.volume, &s.bkgPictRef.folderId);
  s.bkgPictRef.name[0] = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(s.bkgPictRef.name + 1, name, s.bkgPictRef.name[0]);
  const int16_t placed[4] = {0, 0, 100, 200};
  std::memcpy(s.bkgPictRect, placed, sizeof placed);
  SetEnvSettings(s);

  tb::ResetSysBeepCount();
  Answer({tb::TypeIntoItem(51, "0"), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(Stored().bkgPict, 1);
  EXPECT_EQ(Stored().bkgPictRect[2], 100) << "the placed picture keeps its size";
  EXPECT_EQ(Stored().bkgPictRect[3], 200);

  Answer({tb::TypeIntoItem(51, "50"), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_EQ(Stored().bkgPictRect[2], 50) << "half the size";
  EXPECT_EQ(Stored().bkgPictRect[3], 100);

  Answer({tb::ClickItem(53), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_EQ(Stored().bkgPict, 0);
  EXPECT_EQ(Stored().bkgPictRef.name[0], std::strlen(name));
  SetPictFileProcs(PictFileProcs{});
  DeleteFileRef(&file);
}

TEST(RenderSettingsPieces, FitRectInRectCentresTheProportions) {
  struct Case {
    double w, h;
    tb::Rect box, want;
  };
  const Case cases[] = {
      {300, 200, {0, 0, 100, 300}, {0, 75, 100, 225}},    // the box is wider: centred horizontally
      {300, 100, {0, 0, 300, 300}, {100, 0, 200, 300}},   // the box is taller: centred vertically
      {100, 100, {10, 10, 10, 50}, {0, 0, 0, 0}},         // an empty box
      {0, 100, {0, 0, 100, 100}, {0, 0, 0, 0}},           // a size below 1
  };
  for (const Case& c : cases) {
    const tb::Rect r = FitRectInRect(c.w, c.h, c.box);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.bottom, c.want.bottom);
    EXPECT_EQ(r.right, c.want.right);
  }
}

// Settings read from a file are made safe before they drive the dialog.
TEST(RenderSettingsPieces, SettingsFromAFileAreMadeSafe) {
  EnvSettings f{};
  InitRenderSettings(&f);
  EnvSettings s = f;
  EXPECT_TRUE(SanitizeEnvSettings(&s));
  s.picWidth = 0;
  s.picHeight = -5;
  s.firstRow = 900;
  s.lastCol = 30000;
  s.picResolution = 0;
  s.bkgPictRef.name[0] = 200;
  s.bkgPict = 7;
  EXPECT_FALSE(SanitizeEnvSettings(&s));
  EXPECT_EQ(s.picWidth, 300);
  EXPECT_EQ(s.picHeight, 200);
  EXPECT_EQ(s.firstRow, 200);
  EXPECT_EQ(s.lastRow, 200);
  EXPECT_EQ(s.lastCol, 300);
  EXPECT_EQ(s.picResolution, 72);
  EXPECT_EQ(s.bkgPictRef.name[0], 0);
  EXPECT_EQ(s.bkgPict, 1);
  EXPECT_EQ(s.oldBkgPict, 1);
}

TEST(RenderSettingsPieces, TheProcessMemoryComesFromTheSystem) {
  uint32_t partition = 0, freeBytes = 0, disk = 0;
  EXPECT_TRUE(GetMemoryInfo(&partition, &freeBytes, &disk, true));
  EXPECT_GT(partition, 0u);
  EXPECT_FALSE(GetMemoryInfo(&partition, &freeBytes, &disk, false));
}

// The frame of the rendered picture dragged in the preview moves the picture the other way under it:
// in zoom mode by the drag in picture pixels (the preview shows 238 pixels for the picture's 200), in
// fit mode by the drag in rendered pixels (the preview box shows the 300 x 200 picture 135 pixels
// wide). A drag far off the preview moves the frame only to its edge.
TEST_F(RenderSettingsDialog, DraggingTheFrameMovesThePictureUnderIt) {
  char name[32] = "dragged.bmp";
  int16_t file = 0;
  MakeFakePictureFile(name, &file);
  EnvSettings s = Stored();
  s.bkgPict = 1;
  s.oldBkgPict = 1;
  GetDirRefLoc(kDefaultDirRef, &s.bkgPictRef.volume, &s.bkgPictRef.folderId);
  s.bkgPictRef.name[0] = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(s.bkgPictRef.name + 1, name, s.bkgPictRef.name[0]);
  const int16_t placed[4] = {0, 0, 100, 200};
  std::memcpy(s.bkgPictRect, placed, sizeof placed);
  SetEnvSettings(s);

  Answer({tb::ClickItem(57), tb::DragInItem(49, 60, 40, 84, 52), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  auto placedNow = [] {
    const EnvSettings e = Stored();
    return std::vector<int16_t>(e.bkgPictRect, e.bkgPictRect + 4);
  };
  EXPECT_EQ(placedNow(), (std::vector<int16_t>{-10, -20, 90, 180}))
      << "24 and 12 preview pixels are 20 and 10 picture pixels";

  // Fit mode: the box of 300 x 200 in 238 x 90 is 135 pixels wide, 0.45 per rendered pixel.
  Answer({tb::DragInItem(49, 100, 40, 109, 49), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_EQ(placedNow(), (std::vector<int16_t>{-30, -40, 70, 160}));

  // Without a picture a press in the preview changes nothing.
  s = Stored();
  s.bkgPict = 0;
  SetEnvSettings(s);
  Answer({tb::DragInItem(49, 100, 40, 140, 60), tb::ClickItem(1)});
  DoRenderSettingsDlg(2);
  EXPECT_EQ(placedNow(), (std::vector<int16_t>{-30, -40, 70, 160}));
  SetPictFileProcs(PictFileProcs{});
  DeleteFileRef(&file);
}

// The sizes the renderer's estimate was asked with (width x 100000 + height).
std::vector<int32_t> gEstimates;

// The estimate asks the renderer: with a light source's option on the user is told first that the
// model lacks what it needs (note alert 1950), and the renderer is asked with the picture's size;
// with both options off it is asked without the note.
TEST_F(RenderSettingsDialog, TheEstimateAsksTheRendererAndTellsFirst) {
  // A model whose shadows are not built: ready only when no shadow option is on.
  GetRenderSettingsSources().modelReadyForOptions = [](bool sun, bool lamps) { return !sun && !lamps; };
  gEstimates.clear();
  GetRenderSettingsSources().estimateMemory = [](int16_t width, int16_t height, int16_t, int16_t, int16_t, int16_t,
                                                 int16_t, bool, bool, bool, int32_t* further) -> int32_t {
    gEstimates.push_back(int32_t{width} * 100000 + height);
    if (further != nullptr) *further = 0;
    return -1111;
  };
  tb::ClearModalLog();
  // Source A with its option on.
  EnvSettings s = Stored();
  s.lightFlags = 0x3;
  s.shadowOn = 1;
  SetEnvSettings(s);
  tb::AnswerModal(1950, {tb::ClickItem(1)});
  Answer({tb::ClickItem(76), tb::ClickItem(2)});
  DoRenderSettingsDlg(4);
  std::string shown;
  for (const tb::ModalRecord& m : tb::GetModalLog()) shown += std::to_string(m.id) + " ";
  EXPECT_EQ(shown, "751 1950 ") << "the note comes up over the dialog";
  ASSERT_EQ(gEstimates.size(), 1u);
  EXPECT_EQ(gEstimates.back(), 300 * 100000 + 200) << "the picture's width and height";

  tb::ClearModalLog();
  s.lightFlags = 0x1;
  s.shadowOn = 0;
  SetEnvSettings(s);
  Answer({tb::ClickItem(76), tb::ClickItem(2)});
  DoRenderSettingsDlg(4);
  shown.clear();
  for (const tb::ModalRecord& m : tb::GetModalLog()) shown += std::to_string(m.id) + " ";
  EXPECT_EQ(shown, "751 ") << "no option on: no note";
  EXPECT_EQ(gEstimates.size(), 2u);
}

// The memory lines a report window begins with: the program's folder and name, then the memory of
// the program, the free memory and the scratch disk's free space.
TEST(RenderSettingsPieces, TheMemoryReportWritesFourLines) {
  static std::vector<std::string> lines;
  lines.clear();
  const ReportProcs saved = GetReportProcs();
  SetReportProcs(nullptr, nullptr, [](const char* text) { lines.emplace_back(text); }, nullptr);
  ReportMemory();
  SetReportProcs(saved.errorMsg, saved.statusLine, saved.reportLine, saved.continueTest);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[1].rfind("Memory of the program: ", 0), 0u) << lines[1];
  EXPECT_GT(std::atol(lines[1].c_str() + 23), 0) << lines[1];
  EXPECT_EQ(lines[2].rfind("Free memory: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("Free space of the scratch disk: ", 0), 0u) << lines[3];

  // Without the report nothing is written.
  lines.clear();
  SetReportProcs(nullptr, nullptr, [](const char* text) { lines.emplace_back(text); }, nullptr);
  uint32_t partition = 0, freeBytes = 0, disk = 0;
  GetMemoryInfo(&partition, &freeBytes, &disk, true);
  SetReportProcs(saved.errorMsg, saved.statusLine, saved.reportLine, saved.continueTest);
  EXPECT_TRUE(lines.empty());
}

}  // namespace

}  // namespace render_settings_dlg_test
