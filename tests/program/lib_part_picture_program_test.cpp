// The library part editor's picture window through the real program: a copy of the test library
// whose door has a GIF preview of 2 x 1 pixels; a door placed in a wall, wall and door selected
// with the arrow tool's Select All and copied, the door alone selected by the door tool's Select
// All, File > Open Library Part... opens the door's editor with its picture window (hidden until
// the subwindow pop-up's "Preview Picture" brings it), which shows the stored preview. Edit > Paste
// puts the copied plan drawing in its place, and File > Save writes it as the part's new GIF preview:
// the file's GIFF section, decoded with giflib directly, is a picture of at most 128 x 128 pixels in
// at most 256 colours that uses more than one colour.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/windows.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace lib_part_picture_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using part_editor_steps::Editor;
using part_editor_steps::PickSubWin;

constexpr int16_t kArrowTool = 1, kDoorTool = 6;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveItem = 6, kOpenLibPartItem = 10;
constexpr int16_t kPictureWinKind = 31;

// A GIF of 2 x 1 pixels, red then blue.
const std::string kGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                       ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
                       35);

std::string gLibrary;

bool Shown(tb::WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w)->visible != 0; }

struct GifBytes {
  const std::string* data;
  size_t at;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifBytes*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(n), src->data->size() - src->at);
  std::memcpy(out, src->data->data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

// The door file's GIF preview as giflib reads it: "width x height, colours in the map, used N".
std::string DoorPreview(const std::string& key) {
  tb::FSSpec spec{};
  if (tb::HostPathToFSSpec(gLibrary + "/Test Door.mpd", &spec) != tb::noErr) return "<no file>";
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref) != tb::noErr) return "<no open>";
  tb::Handle data = nullptr;
  const int16_t err = ReadLibSectData(ref, kSectGIFF, &data, 0);
  tb::FSClose(ref);
  if (err != 0 || data == nullptr) return "<no preview>";
  const std::string bytes(*data, static_cast<size_t>(tb::GetHandleSize(data)));
  tb::DisposeHandle(data);
  GifBytes src{&bytes, 0};
  int gifErr = 0;
  GifFileType* gif = DGifOpen(&src, ReadGifBytes, &gifErr);
  if (gif == nullptr) return "<not a GIF>";
  std::string out = "<unreadable>";
  if (DGifSlurp(gif) == GIF_OK) {
    const ColorMapObject* map = gif->SColorMap != nullptr ? gif->SColorMap
                                : gif->ImageCount > 0 ? gif->SavedImages[0].ImageDesc.ColorMap : nullptr;
    std::set<int> used;
    if (gif->ImageCount > 0) {
      const SavedImage& image = gif->SavedImages[0];
      const size_t n = static_cast<size_t>(image.ImageDesc.Width) * static_cast<size_t>(image.ImageDesc.Height);
      for (size_t i = 0; i < n; ++i) used.insert(image.RasterBits[i]);
    }
    Finding(key + " gif width", gif->SWidth);
    Finding(key + " gif height", gif->SHeight);
    Finding(key + " gif colours", map != nullptr ? map->ColorCount : 0);
    Finding(key + " gif used", static_cast<int64_t>(used.size()));
    out = std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight);
  }
  DGifCloseFile(gif, &gifErr);
  return out;
}

// The frame of the picture window's image: "width x height" ("<none>" without window or image).
std::string PictureFrame() {
  tb::WindowPtr w = Editor() != nullptr ? FindWinOfOwner(kPictureWinKind, Editor()) : nullptr;
  tb::Handle image = w != nullptr ? GetWinImage(w) : nullptr;
  if (image == nullptr || tb::GetHandleSize(image) < static_cast<tb::Size>(sizeof(tb::Picture))) return "<none>";
  const tb::Rect f = (*reinterpret_cast<tb::PicHandle>(image))->picFrame;
  return std::to_string(f.right - f.left) + " x " + std::to_string(f.bottom - f.top);
}

// A picture drawn at its frame's size on white: the pixels that are not white (-1 when it cannot be
// drawn).
int64_t PictureInk(tb::Handle h) {
  if (h == nullptr || tb::GetHandleSize(h) < static_cast<tb::Size>(sizeof(tb::Picture))) return -1;
  auto pict = reinterpret_cast<tb::PicHandle>(h);
  const tb::Rect f = (*pict)->picFrame;
  const tb::Rect box{0, 0, static_cast<int16_t>(f.bottom - f.top), static_cast<int16_t>(f.right - f.left)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &box, nullptr, nullptr, 0) != 0 || world == nullptr) return -1;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&box);
  tb::DrawPicture(pict, &box);
  const tb::PixMap& m = **tb::GetGWorldPixMap(world);
  int64_t ink = 0;
  for (int16_t v = 0; v < box.bottom; ++v) {
    for (int16_t x = 0; x < box.right; ++x) {
      uint32_t p = 0;
      std::memcpy(&p, reinterpret_cast<const uint8_t*>(m.baseAddr) + v * (m.rowBytes & tb::kRowBytesMask) + x * 4, 4);
      if ((p & 0xFFFFFF00u) != 0xFFFFFF00u) ++ink;
    }
  }
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  return ink;
}

void Saved() {
  e2e::NoteModals();
  Finding("saved preview", DoorPreview("saved"));
  e2e::QuitByMenu();
}

void Pasted() {
  Finding("pasted frame", PictureFrame());
  tb::WindowPtr w = FindWinOfOwner(kPictureWinKind, Editor());
  Finding("pasted ink", PictureInk(w != nullptr ? GetWinImage(w) : nullptr));
  tb::Handle scrap = tb::NewHandle(0);
  if (scrap != nullptr && tb::GetScrap(scrap, tb::FourCC("PICT"), nullptr) > 0) {
    Finding("copied ink", PictureInk(scrap));
  }
  if (scrap != nullptr) tb::DisposeHandle(scrap);
  Finding("changed after paste", w != nullptr && IsWinChanged(w) ? 1 : 0);
  e2e::NoteModals();
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
  e2e::AfterDialogs(Saved);
}

void EditorOpen() {
  if (Editor() == nullptr) {
    Finding("no editor", "");
    return e2e::QuitByMenu();
  }
  tb::WindowPtr w = FindWinOfOwner(kPictureWinKind, Editor());
  Finding("picture window", w != nullptr ? 1 : 0);
  Finding("shown at open", w != nullptr && Shown(w) ? 1 : 0);
  Finding("opened frame", PictureFrame());
  PickSubWin("Preview Picture");
  Then([] {
    Finding("front kind", GetWinKind(GetFrontDocWin(true)));
    tb::WindowPtr shown = FindWinOfOwner(kPictureWinKind, Editor());
    Finding("shown after pick", shown != nullptr && Shown(shown) ? 1 : 0);
    e2e::CommandKey('v');
    e2e::AfterDialogs([] { e2e::AfterUpdates(Pasted); });
  });
}

void Start() {
  Finding("picture added", AddTestPartSection(gLibrary, "Test Door.mpd", kSectGIFF, kGif) ? 1 : 0);
  Finding("preview before", DoorPreview("before"));
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    // The arrow tool's Select All takes the wall and the door.
    if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
    e2e::CommandKey('a');
    Then([] {
      e2e::CommandKey('c');
      // The door tool's Select All takes the door alone, whose part the command opens.
      Then([] {
        if (!e2e::ClickTool(kDoorTool)) return e2e::QuitByMenu();
        e2e::CommandKey('a');
        Then([] {
          if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
          e2e::AfterDialogs([] { e2e::AfterUpdates(EditorOpen); });
        });
      });
    });
  });
}

class LibPartPictureProgramTest : public e2e::ProgramTest {};

TEST_F(LibPartPictureProgramTest, APastedPlanDrawingBecomesThePartsSavedPreview) {
  gLibrary = e2e::CopyTestLibrary("mxpartpict");
  ASSERT_FALSE(gLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(Start, options);
  std::filesystem::remove_all(gLibrary);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("picture added"), 1) << r.Describe();
  EXPECT_EQ(r.Get("preview before"), "2 x 1") << r.Describe();
  // The editor made its picture window over the stored preview, hidden until it is asked for.
  ASSERT_EQ(r.Int("picture window"), 1) << r.Describe();
  EXPECT_EQ(r.Get("opened frame"), "2 x 1") << r.Describe();
  EXPECT_EQ(r.Int("shown after pick"), 1) << r.Describe();
  EXPECT_EQ(r.Int("front kind"), kPictureWinKind) << r.Describe();
  ASSERT_GT(r.Int("copied ink"), 0) << "the copied plan drawing shows nothing\n" << r.Describe();
  // The pasted drawing replaced the picture: a preview-sized image with ink, the window changed.
  EXPECT_NE(r.Get("pasted frame"), "2 x 1") << r.Describe();
  EXPECT_NE(r.Get("pasted frame"), "<none>") << r.Describe();
  EXPECT_GT(r.Int("pasted ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("changed after paste"), 1) << r.Describe();
  // The saved part's preview is the new picture.
  EXPECT_EQ(r.Get("saved preview"), r.Get("pasted frame")) << r.Describe();
  EXPECT_LE(r.Int("saved gif width"), 128);
  EXPECT_LE(r.Int("saved gif height"), 128);
  EXPECT_LE(r.Int("saved gif colours"), 256);
  EXPECT_GT(r.Int("saved gif used"), 1) << "the saved preview is blank\n" << r.Describe();
}

}  // namespace

}  // namespace lib_part_picture_program_test
