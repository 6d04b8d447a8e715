// The previews of the object dialog through the real program, with the test library as the user's
// library folder. Options > the default object settings: a click on a corner of the table in the
// 2D preview makes that hotspot the object tool's insertion point (its square moves there; clicked
// back, the preview's pixels are as they were), and the next table placed has that corner at the
// click. The "Picture" view shows the part's stored GIF preview at its own size in the middle of
// the box.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/lib_part_file.h"
#include "library/lib_preview.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "shell/loop_tool_state.h"
#include "support/test_library.h"

namespace lib_preview_program_test {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kObjectTool = 7;
constexpr int16_t kObjectDlg = 1200;
constexpr int16_t kPreviewItem = 26;
constexpr int16_t kPreviewModeItem = 44;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kObjectDefaultsItem = 14;

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left ||
      global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v,
              reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                  (global.h - m.bounds.left) * 4,
              4);
  return v & 0xFFFFFF00u;
}

tb::DialogPtr FrontDialog(int16_t id) {
  tb::WindowPtr front = tb::FrontWindow();
  if (front == nullptr || !tb::IsDialog(front) || reinterpret_cast<tb::DialogPeek>(front)->resID != id) return nullptr;
  return reinterpret_cast<tb::DialogPtr>(front);
}

tb::Rect ItemRect(tb::DialogPtr dialog, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(dialog, item, &type, &h, &box);
  return box;
}

// The preview box without its frame.
tb::Rect Inside(tb::DialogPtr dialog) {
  tb::Rect box = ItemRect(dialog, kPreviewItem);
  tb::InsetRect(&box, 3, 3);
  return box;
}

// The pixels of a rectangle of the dialog (local coordinates) as one text.
std::string DialogPixels(tb::DialogPtr dialog, const tb::Rect& local) {
  const tb::Point tl = e2e::GlobalOf(reinterpret_cast<tb::WindowPtr>(dialog), tb::Point{local.top, local.left});
  std::string pixels;
  char b[12];
  for (int16_t v = 0; v < local.bottom - local.top; ++v) {
    for (int16_t h = 0; h < local.right - local.left; ++h) {
      std::snprintf(b, sizeof b, "%08x", ScreenPixel(tb::Point{static_cast<int16_t>(tl.v + v), static_cast<int16_t>(tl.h + h)}));
      pixels += b;
    }
  }
  return pixels;
}

// Every pixel of the preview box of the dialog in front, as one text (equal texts: equal pictures).
std::string PreviewPixels(tb::DialogPtr dialog) { return DialogPixels(dialog, ItemRect(dialog, kPreviewItem)); }

// fn once the object dialog is in front with its answers played and its preview drawn.
void WhenDialogUp(std::function<void(tb::DialogPtr)> fn, int tries = 0) {
  Then([=] {
    tb::DialogPtr dialog = FrontDialog(kObjectDlg);
    if (dialog != nullptr && tb::CountModalAnswers() == 0 && tries > 3) return fn(dialog);
    if (tries > 400) {
      tb::SetModalWaits(false);
      Finding("dialog never up", 1);
      return;
    }
    e2e::Pause(1);
    WhenDialogUp(fn, tries + 1);
  });
}

// A click where the last preview drew a model point of the symbol.
bool ClickPreviewAt(tb::DialogPtr dialog, Coord c) {
  tb::Point local{};
  if (!PreviewPixelOf(c, &local)) return false;
  e2e::ClickAt(e2e::GlobalOf(reinterpret_cast<tb::WindowPtr>(dialog), local));
  return true;
}

// Ends the dialog in front with a click on one of its items.
void ClickDlgItem(tb::DialogPtr dialog, int16_t item) {
  tb::Rect r{};
  tb::SetModalWaits(false);
  if (!tb::GetDialogItemGlobalRect(dialog, item, &r)) return;
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// The table's corners: its 2D script draws RECT2 0, 0, A, B at its own size of 1 by 0.6.
constexpr Coord kOrigin{0.0, 0.0};
constexpr Coord kFarCorner{1.0, 0.6};

// The object tool's defaults: the preview as it opens, after a click on the far corner, after a
// click back on the origin's corner, then the far corner once more and OK; then a table placed with
// the object tool at (2, 2).
void PickAnchorThenPlace() {
  FindingReal("before anchor x", ToolDefaults().obj[0].anchorOffs.x);
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
  WhenDialogUp([](tb::DialogPtr dialog) {
    Finding("opened", PreviewPixels(dialog));
    if (!ClickPreviewAt(dialog, kFarCorner)) Finding("no preview mapping", 1);
    e2e::Pause(3);
    Then([] {
      tb::DialogPtr d = FrontDialog(kObjectDlg);
      if (d == nullptr) return Finding("dialog gone", 1);
      Finding("moved", PreviewPixels(d));
      ClickPreviewAt(d, kOrigin);
      e2e::Pause(3);
      Then([] {
        tb::DialogPtr d2 = FrontDialog(kObjectDlg);
        if (d2 == nullptr) return Finding("dialog gone", 1);
        Finding("back", PreviewPixels(d2));
        ClickPreviewAt(d2, kFarCorner);
        e2e::Pause(3);
        Then([] {
          tb::DialogPtr d3 = FrontDialog(kObjectDlg);
          if (d3 == nullptr) return Finding("dialog gone", 1);
          ClickDlgItem(d3, 1);
        });
      });
    });
  });
  e2e::AfterModal(kObjectDlg, 0, [] {
    FindingReal("after anchor x", ToolDefaults().obj[0].anchorOffs.x);
    FindingReal("after anchor y", ToolDefaults().obj[0].anchorOffs.y);
    if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
    Then([] {
      tb::Point at{};
      if (!e2e::PlanPoint(Coord{2.0, 2.0}, &at)) return e2e::QuitByMenu();
      e2e::MoveTo(at);
      e2e::Pause(2);
      if (!e2e::ClickPlan(Coord{2.0, 2.0})) return e2e::QuitByMenu();
      Then([] {
        const int32_t ind = e2e::FirstLiveElem(kSymbType);
        Finding("placed objects", e2e::CountLiveElems(kSymbType));
        if (ind > 0) {
          Symb s;
          std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
          FindingReal("placed x", s.pos.x);
          FindingReal("placed y", s.pos.y);
        }
        e2e::QuitByMenu();
      });
    });
  });
}

class LibPreviewProgram : public e2e::ProgramTest {};

TEST_F(LibPreviewProgram, AClickOnAHotspotOfThePreviewMakesItTheObjectToolsInsertionPoint) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(PickAnchorThenPlace, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no preview mapping")) << r.Describe();
  EXPECT_FALSE(r.Has("dialog gone")) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("before anchor x"), 0.0);
  // The square moved off the origin's corner, and back there the box is as it opened.
  ASSERT_FALSE(r.Get("opened").empty()) << r.Describe();
  EXPECT_NE(r.Get("moved"), r.Get("opened"));
  EXPECT_EQ(r.Get("back"), r.Get("opened"));
  // OK keeps the far corner as the insertion point: the table placed by a click at (2, 2) has it
  // there.
  EXPECT_NEAR(r.Real("after anchor x"), kFarCorner.x, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("after anchor y"), kFarCorner.y, 1e-9);
  ASSERT_EQ(r.Int("placed objects"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("placed x"), 2.0 - kFarCorner.x, 1e-6);
  EXPECT_NEAR(r.Real("placed y"), 2.0 - kFarCorner.y, 1e-6);
}

// A click in the preview of a selected object (not the tool's defaults) picks nothing: Cancel and
// OK leave the tool's insertion point at the origin.
void ClickPreviewOfSelection() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point at{};
    if (!e2e::PlanPoint(Coord{2.0, 2.0}, &at)) return e2e::QuitByMenu();
    e2e::MoveTo(at);
    e2e::Pause(2);
    if (!e2e::ClickPlan(Coord{2.0, 2.0})) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickPlan(Coord{2.0, 2.0})) return e2e::QuitByMenu();
        Then([] {
          tb::SetModalWaits(true);
          if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
          WhenDialogUp([](tb::DialogPtr dialog) {
            Finding("opened", PreviewPixels(dialog));
            const bool mapped = ClickPreviewAt(dialog, kFarCorner);
            Finding("mapped", mapped ? 1 : 0);
            e2e::Pause(3);
            Then([] {
              tb::DialogPtr d = FrontDialog(kObjectDlg);
              if (d == nullptr) return Finding("dialog gone", 1);
              Finding("clicked", PreviewPixels(d));
              ClickDlgItem(d, 1);
            });
          });
          e2e::AfterModal(kObjectDlg, 0, [] {
            FindingReal("after anchor x", ToolDefaults().obj[0].anchorOffs.x);
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

TEST_F(LibPreviewProgram, ThePreviewOfASelectedObjectHasNoInsertionPoint) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(ClickPreviewOfSelection, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("mapped"), 1) << r.Describe();
  ASSERT_FALSE(r.Get("opened").empty()) << r.Describe();
  EXPECT_EQ(r.Get("clicked"), r.Get("opened")) << "no square is drawn for a selection";
  EXPECT_DOUBLE_EQ(r.Real("after anchor x"), 0.0);
}

// ---- The 3D views ----

// The object tool's defaults with the preview pop-up on each 3D view in turn (the table's 3D script
// is a block of its size), each noted, then Cancel; the next opening keeps the last view.
void Preview3DViews() {
  tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(kPreviewModeItem, 2)});
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
  WhenDialogUp([](tb::DialogPtr dialog) {
    Finding("view 2", PreviewPixels(dialog));
    Finding("view 2 ink", e2e::InkInWindow(reinterpret_cast<tb::WindowPtr>(dialog), Inside(dialog)));
    ClickDlgItem(dialog, 2);
  });
  e2e::AfterModal(kObjectDlg, 0, [] {
    tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(kPreviewModeItem, 3)});
    tb::SetModalWaits(true);
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
    WhenDialogUp([](tb::DialogPtr dialog) {
      Finding("view 3", PreviewPixels(dialog));
      Finding("view 3 ink", e2e::InkInWindow(reinterpret_cast<tb::WindowPtr>(dialog), Inside(dialog)));
      ClickDlgItem(dialog, 2);
    });
    e2e::AfterModal(kObjectDlg, 1, [] {
      tb::SetModalWaits(true);
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
      WhenDialogUp([](tb::DialogPtr dialog) {
        Finding("kept", PreviewPixels(dialog));
        ClickDlgItem(dialog, 2);
      });
      e2e::AfterModal(kObjectDlg, 2, [] { e2e::QuitByMenu(); });
    });
  });
}

TEST_F(LibPreviewProgram, TheThreeDViewsDrawThePartsModel) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(Preview3DViews, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Get("view 2").empty()) << r.Describe();
  // The block's twelve edges are drawn, and the two views see it from different sides.
  EXPECT_GT(r.Int("view 2 ink"), 150) << r.Describe();
  EXPECT_GT(r.Int("view 3 ink"), 150);
  EXPECT_NE(r.Get("view 2"), r.Get("view 3"));
  EXPECT_EQ(r.Get("kept"), r.Get("view 3")) << "the view is kept for the next opening, drawn alike";
}

// ---- The stored preview picture ----

// A GIF of 2 x 1 pixels, red then blue.
const std::string kGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                       ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
                       35);

std::string gPictureLibrary;  // the copy of the test library whose table has a preview picture

// The preview pixels at the box's centre row: "R G B" of the two pixels left and right of the middle.
void NoteMiddle(const std::string& key, tb::DialogPtr dialog) {
  const tb::Rect box = ItemRect(dialog, kPreviewItem);
  tb::Rect area = box;
  tb::InsetRect(&area, 2, 2);
  // The picture of 2 x 1 pixels lies at the area's centre (its left pixel at half the spare width).
  const int16_t left = static_cast<int16_t>(area.left + (area.right - area.left - 2) / 2);
  const int16_t top = static_cast<int16_t>(area.top + (area.bottom - area.top - 1) / 2);
  char b[40];
  for (int k = 0; k < 2; ++k) {
    const uint32_t p = ScreenPixel(
        e2e::GlobalOf(reinterpret_cast<tb::WindowPtr>(dialog), tb::Point{top, static_cast<int16_t>(left + k)}));
    // The screen's pixels are blue, green, red from the high byte down.
    std::snprintf(b, sizeof b, "%u %u %u", (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24);
    Finding(key + " pixel " + std::to_string(k), std::string(b));
  }
  Finding(key + " ink", e2e::InkInWindow(reinterpret_cast<tb::WindowPtr>(dialog), area));
}

// The table's dialog with "Picture" chosen in the preview pop-up, then Cancel.
void PreviewPicture() {
  Finding("picture added", AddTestPartSection(gPictureLibrary, "Test Table.mpo", kSectGIFF, kGif) ? 1 : 0);
  tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(kPreviewModeItem, 5)});
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
  WhenDialogUp([](tb::DialogPtr dialog) {
    NoteMiddle("picture", dialog);
    ClickDlgItem(dialog, 2);
  });
  e2e::AfterModal(kObjectDlg, 0, [] { e2e::QuitByMenu(); });
}

TEST_F(LibPreviewProgram, ThePictureViewShowsThePartsStoredGIFAtItsOwnSize) {
  gPictureLibrary = e2e::CopyTestLibrary("mxgifprev");
  ASSERT_FALSE(gPictureLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gPictureLibrary};
  const e2e::RunResult r = Run(PreviewPicture, options);
  std::filesystem::remove_all(gPictureLibrary);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("picture added"), 1) << r.Describe();
  EXPECT_EQ(r.Get("picture pixel 0"), "255 0 0") << r.Describe();
  EXPECT_EQ(r.Get("picture pixel 1"), "0 0 255");
  // Never enlarged: the two pixels are all the ink the box holds.
  EXPECT_EQ(r.Int("picture ink"), 2);
}

// ---- A 2D script that fails ----

std::string gBrokenLibrary;  // the copy of the test library whose table's 2D script fails

constexpr int16_t kMirrorItem = 38;
constexpr int16_t kPreviewNotes = 539;
constexpr int16_t kNoteHeight = 12;

// A note of the preview notes list as the preview writes it (the application font at 9 points,
// black on white) into a box of the size of the note strip, as the same text of pixels.
std::string NotePixels(int16_t index, int16_t width) {
  const tb::Rect box{0, 0, kNoteHeight, width};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &box, nullptr, nullptr, 0) != 0 || world == nullptr) return "";
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&box);
  tb::Str255 text{};
  tb::GetIndString(text, kPreviewNotes, index);
  tb::TextFont(tb::applFont);
  tb::TextSize(9);
  tb::TextFace(0);
  tb::ForeColor(tb::blackColor);
  tb::TETextBox(text + 1, text[0], &box, tb::teJustLeft);
  const tb::PixMap& m = **tb::GetGWorldPixMap(world);
  std::string pixels;
  char b[12];
  for (int16_t v = 0; v < kNoteHeight; ++v) {
    for (int16_t h = 0; h < width; ++h) {
      uint32_t p = 0;
      std::memcpy(&p, reinterpret_cast<const uint8_t*>(m.baseAddr) + v * (m.rowBytes & tb::kRowBytesMask) + h * 4, 4);
      std::snprintf(b, sizeof b, "%08x", p & 0xFFFFFF00u);
      pixels += b;
    }
  }
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  return pixels;
}

// The object tool's dialog opens on the table whose 2D script cannot run; its "Mirrored" box is
// clicked (the preview is drawn again), then Cancel.
void BrokenScriptPreview() {
  static int32_t beeps = 0;
  beeps = tb::GetSysBeepCount();
  tb::AnswerModal(kObjectDlg, {tb::ClickItem(kMirrorItem)});
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
  WhenDialogUp([](tb::DialogPtr dialog) {
    e2e::Pause(5);
    Then([dialog] {
      Finding("beeps", tb::GetSysBeepCount() - beeps);
      tb::Rect area = ItemRect(dialog, kPreviewItem);
      tb::InsetRect(&area, 2, 2);
      const tb::Rect strip{area.top, area.left, static_cast<int16_t>(area.top + kNoteHeight), area.right};
      const int16_t width = static_cast<int16_t>(strip.right - strip.left);
      const std::string shown = DialogPixels(dialog, strip);
      Finding("note 1", shown == NotePixels(1, width) ? 1 : 0);
      Finding("note 2", shown == NotePixels(2, width) ? 1 : 0);
      Finding("note ink", e2e::InkInWindow(reinterpret_cast<tb::WindowPtr>(dialog), strip));
      // The stored symbol is drawn below the note.
      tb::Rect below = area;
      below.top = strip.bottom;
      Finding("symbol ink", e2e::InkInWindow(reinterpret_cast<tb::WindowPtr>(dialog), below));
      ClickDlgItem(dialog, 2);
    });
  });
  e2e::AfterModal(kObjectDlg, 0, [] { e2e::QuitByMenu(); });
}

TEST_F(LibPreviewProgram, AFailed2DRunBeepsOnceAndSaysTheStoredSymbolIsShown) {
  gBrokenLibrary = e2e::CopyTestLibrary("mxbroken2d");
  ASSERT_FALSE(gBrokenLibrary.empty());
  // The table's 2D script, "RECT2 0, 0, A, B", made one that does not parse (same length, so the
  // file's sections stay where its directory says).
  const std::string file = gBrokenLibrary + "/Test Table.mpo";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string script = "RECT2 0, 0, A, B\n";
  const size_t at = bytes.find(script);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, script.size(), "RECT2 0, 0, A, (\n");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  e2e::RunOptions options;
  options.libraryFolders = {gBrokenLibrary};
  const e2e::RunResult r = Run(BrokenScriptPreview, options);
  std::filesystem::remove_all(gBrokenLibrary);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("beeps"), 1) << "one beep for the failed run, none when the preview is drawn again\n" << r.Describe();
  EXPECT_GT(r.Int("note ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("note 1"), 1) << "the note of the failed 2D run at the top of the preview\n" << r.Describe();
  EXPECT_EQ(r.Int("note 2"), 0);
  EXPECT_GT(r.Int("symbol ink"), 0) << "the stored symbol is shown instead";
}

}  // namespace lib_preview_program_test
