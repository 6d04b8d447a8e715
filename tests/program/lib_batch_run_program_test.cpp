// The Special menu's resave of the library parts (item 26) through the real program, with a copy of
// the test library as the library: dialog 819 answered for objects and lamps only saves those two
// again (the report window names them as saved, their files keep every section and gain a 3D
// preview, 128 by 128 pixels, decoded with giflib) and leaves the door
// and window files untouched; the parameter-description option writes one block a part into a list
// file named in the Save dialog, reads an edited list back into the parts (a part without a block is
// reported and keeps its descriptions), and written again gives the edited list; the script option
// writes every part's scripts, then the library's loose script files, as texts into one list file,
// opens no window and saves no part.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "library/lib_part_file.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "windows/window_list.h"

namespace lib_batch_run_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kSpecialMenu = 144, kResaveItem = 26;
constexpr int16_t kBatchDlg = 819, kSaveDlg = 174, kOpenDlg = 172;
constexpr int16_t kFileNameItem = 2003, kFileListItem = 1120;
constexpr int16_t kOpeningsBox = 6, kObjectsBox = 7, kKeepPictureBox = 8, kDescListBox = 10, kDescReadRadio = 12, kScriptListBox = 14,
                kPreview2DBox = 15;
constexpr uint32_t kSpecialMenuValue = 32001;
constexpr int16_t kReportWinKind = 42;
constexpr int16_t kBatchListKind = 38;

const char* const kPartFiles[] = {"Test Door.mpd", "Test Window.mpw", "Test Table.mpo", "Test Lamp.mpl"};

std::string gLibrary;
std::string gListName;

void SetTheValue() {
  Then([] {
    Finding("value", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1)));
    e2e::QuitByMenu();
  });
}

// The tags and sub-indices of a part file's sections, in order of their names.
std::string SectionsOf(const std::string& fileName) {
  tb::FSSpec spec{};
  if (tb::HostPathToFSSpec(gLibrary + "/" + fileName, &spec) != tb::noErr) return "<no file>";
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref) != tb::noErr) return "<no open>";
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  const int16_t err = ReadLibSectDirCopy(ref, &header, &dir);
  tb::FSClose(ref);
  if (err != 0) return "<dir error " + std::to_string(err) + ">";
  std::set<std::string> names;
  const int32_t n = dir != nullptr ? tb::GetHandleSize(dir) / kLibDirEntrySize : 0;
  for (int32_t i = 0; i < n; ++i) {
    LibSectDirEntry e{};
    std::memcpy(&e, *dir + i * kLibDirEntrySize, sizeof e);
    if (e.tag == 0) continue;
    const char t[5] = {static_cast<char>(e.tag >> 24), static_cast<char>(e.tag >> 16), static_cast<char>(e.tag >> 8),
                       static_cast<char>(e.tag), 0};
    names.insert(std::string(t) + "/" + std::to_string(e.subIndex));
  }
  if (dir != nullptr) tb::DisposeHandle(dir);
  std::string out;
  for (const std::string& s : names) out += s + " ";
  return out;
}

// The part file's GIF preview decoded: "width x height, colours, used n", or what is missing.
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

std::string PreviewOf(const std::string& fileName) {
  tb::FSSpec spec{};
  if (tb::HostPathToFSSpec(gLibrary + "/" + fileName, &spec) != tb::noErr) return "<no file>";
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
    // The pixels of the first image: how many different colours they use (a blank picture uses one).
    std::set<int> used;
    if (gif->ImageCount > 0) {
      const SavedImage& image = gif->SavedImages[0];
      const size_t n = static_cast<size_t>(image.ImageDesc.Width) * static_cast<size_t>(image.ImageDesc.Height);
      for (size_t i = 0; i < n; ++i) used.insert(image.RasterBits[i]);
    }
    out = std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight) + ", " +
          std::to_string(map != nullptr ? map->ColorCount : 0) + ", used " + std::to_string(used.size());
  }
  DGifCloseFile(gif, &gifErr);
  return out;
}

// The first image of the part file's GIF preview: its width, height and colour indices, row by
// row (empty when there is none).
struct PreviewPixels {
  int width = 0, height = 0;
  std::vector<int> index;
  int At(int x, int y) const { return index[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

PreviewPixels PixelsOf(const std::string& fileName) {
  PreviewPixels out;
  tb::FSSpec spec{};
  if (tb::HostPathToFSSpec(gLibrary + "/" + fileName, &spec) != tb::noErr) return out;
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref) != tb::noErr) return out;
  tb::Handle data = nullptr;
  const int16_t err = ReadLibSectData(ref, kSectGIFF, &data, 0);
  tb::FSClose(ref);
  if (err != 0 || data == nullptr) return out;
  const std::string bytes(*data, static_cast<size_t>(tb::GetHandleSize(data)));
  tb::DisposeHandle(data);
  GifBytes src{&bytes, 0};
  int gifErr = 0;
  GifFileType* gif = DGifOpen(&src, ReadGifBytes, &gifErr);
  if (gif == nullptr) return out;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    out.width = image.ImageDesc.Width;
    out.height = image.ImageDesc.Height;
    const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    out.index.assign(image.RasterBits, image.RasterBits + n);
  }
  DGifCloseFile(gif, &gifErr);
  return out;
}

// How a preview shows a figure about its middle: whether the middle pixel has the background's
// colour (the corner's), and the distances from the middle to the first other colour going left,
// right, up and down ("-" where there is none): "open 40 41 40 41" for a ring about the middle.
std::string MiddleOf(const PreviewPixels& p) {
  if (p.width < 8 || p.height < 8) return "<no pixels>";
  const int bg = p.At(0, 0), cx = p.width / 2, cy = p.height / 2;
  std::string out = p.At(cx, cy) == bg ? "open" : "filled";
  const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : steps) {
    int x = cx, y = cy, n = 0;
    // From the middle past its own colour, to the first pixel of another colour.
    const int own = p.At(cx, cy);
    while (x >= 0 && y >= 0 && x < p.width && y < p.height && p.At(x, y) == own) {
      x += d[0];
      y += d[1];
      ++n;
    }
    out += x >= 0 && y >= 0 && x < p.width && y < p.height ? " " + std::to_string(n) : " -";
  }
  return out;
}

// Whether MiddleOf's description is a figure about the middle: open there, with another colour on
// all four sides, left and right (and up and down) within a few pixels of the same distance.
bool AboutTheMiddle(const std::string& middle) {
  if (middle.rfind("open ", 0) != 0) return false;
  std::vector<int> d;
  size_t at = 5;
  while (at < middle.size() && d.size() < 4) {
    const size_t next = middle.find(' ', at);
    const std::string part = middle.substr(at, next == std::string::npos ? std::string::npos : next - at);
    d.push_back(part == "-" ? -1 : std::stoi(part));
    at = next == std::string::npos ? middle.size() : next + 1;
  }
  if (d.size() != 4) return false;
  for (const int v : d) {
    if (v <= 4) return false;
  }
  return std::abs(d[0] - d[1]) <= 4 && std::abs(d[2] - d[3]) <= 4;
}

// A loose QZL script file (file kind 28) written into the copied library beside its parts.
bool AddLooseScript(const std::string& fileName, const std::string& text) {
  tb::FSSpec spec{};
  const tb::OSErr made = tb::HostPathToFSSpec(gLibrary + "/" + fileName, &spec);
  if (made != tb::noErr && made != tb::fnfErr) return false;
  int32_t creator = 0, type = 0;
  if (!GetFileKindInfo(28, nullptr, nullptr, &creator, &type, nullptr)) return false;
  if (tb::HCreate(spec.vRefNum, spec.parID, spec.name, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type)) !=
      tb::noErr) {
    return false;
  }
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdWrPerm, &ref) != tb::noErr) return false;
  int32_t n = static_cast<int32_t>(text.size());
  const bool written = tb::FSWrite(ref, &n, text.data()) == tb::noErr && n == static_cast<int32_t>(text.size());
  tb::FSClose(ref);
  return written;
}

void NoteSections(const std::string& key) {
  for (const char* f : kPartFiles) Finding(key + " " + f, SectionsOf(f));
}

// The host path of the batch list folder's file of that name.
std::string ListFilePath(const std::string& name) {
  int16_t volume = 0;
  int32_t folder = 0;
  GetDirRefLoc(kBatchListKind, &volume, &folder);
  char path[emu::kMaxPathText] = "";
  std::string host;
  if (!emu::GetDirectory(volume, folder, path) || !emu::WinPathToHost(path, &host)) return "";
  return host + "/" + name;
}

// Item 26 with its dialog (and the list file's dialog) answered; next runs when the run is over.
void Resave(std::vector<tb::ModalStep> answers, std::function<void()> next) {
  e2e::NoteModals();
  Finding("run begins", 1);
  tb::AnswerModal(kBatchDlg, std::move(answers));
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kResaveItem)) Finding("no item 26", "");
  e2e::AfterModal(kBatchDlg, 0, [next = std::move(next)] { e2e::AfterDialogs(next); });
}

void Ended() {
  Finding("report", e2e::TextWinText(kReportWinKind));
  e2e::NoteModals();
  e2e::QuitByMenu();
}

// The table given a GIF preview of 2 x 1 pixels in the run, then objects and lamps resaved with or
// without the box that keeps the new preview in the picture window.
const std::string kTwoPixelGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                               ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
                               35);
bool gKeepPicture = false;

void ResaveWithATablePicture() {
  Then([] {
    Finding("picture added", AddTestPartSection(gLibrary, "Test Table.mpo", kSectGIFF, kTwoPixelGif) ? 1 : 0);
    Finding("preview before", PreviewOf("Test Table.mpo"));
    std::vector<tb::ModalStep> answers{tb::ClickItem(kObjectsBox)};
    if (gKeepPicture) answers.push_back(tb::ClickItem(kKeepPictureBox));
    answers.push_back(tb::ClickItem(1));
    Resave(std::move(answers), [] {
      for (const char* f : kPartFiles) Finding(std::string("preview ") + f, PreviewOf(f));
      Ended();
    });
  });
}

void ResaveObjectsAndLamps() {
  Then([] {
    NoteSections("before");
    Resave({tb::ClickItem(kObjectsBox), tb::ClickItem(1)}, [] {
      NoteSections("after");
      for (const char* f : kPartFiles) Finding(std::string("preview ") + f, PreviewOf(f));
      Ended();
    });
  });
}

// Objects and lamps resaved, with the box that takes the previews from the 2D drawings or without.
bool gFrom2D = false;

void ResaveObjectsWithPreviews() {
  Then([] {
    std::vector<tb::ModalStep> answers{tb::ClickItem(kObjectsBox)};
    if (gFrom2D) answers.push_back(tb::ClickItem(kPreview2DBox));
    answers.push_back(tb::ClickItem(1));
    Resave(std::move(answers), [] {
      for (const char* f : kPartFiles) {
        Finding(std::string("preview ") + f, PreviewOf(f));
        Finding(std::string("middle ") + f, MiddleOf(PixelsOf(f)));
      }
      Ended();
    });
  });
}

void WriteDescList() {
  Then([] {
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, gListName), tb::ClickItem(1)});
    Resave({tb::ClickItem(kDescListBox), tb::ClickItem(1)}, [] {
      Finding("list path", ListFilePath(gListName + ".txt"));
      Ended();
    });
  });
}

// The script list: box 7 then box 14 (which turns 7 off again).
void WriteScriptList() {
  Then([] {
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, gListName), tb::ClickItem(1)});
    Resave({tb::ClickItem(kObjectsBox), tb::ClickItem(kScriptListBox), tb::ClickItem(1)}, [] {
      Finding("list path", ListFilePath(gListName + ".txt"));
      Finding("editors", FindWin(50) != nullptr || FindWin(44) != nullptr ? 1 : 0);
      Ended();
    });
  });
}

void ReadDescList() {
  Then([] {
    tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, gListName + ".txt"), tb::ClickItem(1)});
    Resave({tb::ClickItem(kDescListBox), tb::ClickItem(kDescReadRadio), tb::ClickItem(1)}, Ended);
  });
}

void ResaveDoorsAndWindows() {
  Then([] {
    NoteSections("before");
    Resave({tb::ClickItem(kOpeningsBox), tb::ClickItem(1)}, [] {
      NoteSections("after");
      for (const char* f : kPartFiles) Finding(std::string("preview ") + f, PreviewOf(f));
      Ended();
    });
  });
}

struct FileMark {
  ino_t inode = 0;
  std::string bytes;
};

FileMark MarkOf(const std::string& path) {
  FileMark m;
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) m.inode = st.st_ino;
  std::ifstream in(path, std::ios::binary);
  m.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return m;
}

std::string ReadFile(const std::string& path) { return MarkOf(path).bytes; }

// The dialogs and alerts that came up after item 26 was chosen, "id item" each.
std::string ModalsOfRun(const e2e::RunResult& r) {
  std::string out;
  bool in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "run begins") in = true;
    if (in && key == "modal") out += value.substr(2) + "; ";
  }
  return out;
}

class LibBatchRunProgram : public e2e::ProgramTest {
 protected:
  e2e::RunOptions Options() {
    const e2e::RunResult first = Run(SetTheValue);
    EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    e2e::RunOptions options;
    options.home = first.home;
    options.libraryFolders = {gLibrary};
    return options;
  }
};

TEST_F(LibBatchRunProgram, ObjectsAndLampsOnlyAreSavedAgainWithTheirSections) {
  gLibrary = e2e::CopyTestLibrary("mxbatchobj");
  ASSERT_FALSE(gLibrary.empty());
  FileMark before[4];
  for (int i = 0; i < 4; ++i) before[i] = MarkOf(gLibrary + "/" + kPartFiles[i]);
  const e2e::RunResult r = Run(ResaveObjectsAndLamps, Options());
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_FALSE(r.Has("no item 26")) << r.Describe();
  EXPECT_EQ(ModalsOfRun(r), "819 item 1; ") << "no question or alert during the run\n" << r.Describe();
  const std::string report = r.Get("report");
  EXPECT_NE(report.find("Resaving the library parts"), std::string::npos) << r.Describe();
  EXPECT_NE(report.find(". Saved:  Test Table.mpo"), std::string::npos) << r.Describe();
  EXPECT_NE(report.find(". Saved:  Test Lamp.mpl"), std::string::npos) << r.Describe();
  EXPECT_EQ(report.find("Test Door"), std::string::npos) << r.Describe();
  EXPECT_EQ(report.find("Test Window"), std::string::npos) << r.Describe();
  for (int i = 0; i < 4; ++i) {
    const std::string f = kPartFiles[i];
    const FileMark after = MarkOf(gLibrary + "/" + f);
    EXPECT_EQ(r.Get("after " + f).find('<'), std::string::npos) << f << "\n" << r.Describe();
    if (i < 2) {
      EXPECT_EQ(r.Get("after " + f), r.Get("before " + f)) << f << "\n" << r.Describe();
      EXPECT_EQ(r.Get("preview " + f), "<no preview>") << r.Describe();
      // The door and the window are not touched: the same file, byte for byte.
      EXPECT_EQ(after.inode, before[i].inode) << f;
      EXPECT_EQ(after.bytes, before[i].bytes) << f;
    } else {
      // The object and the lamp were written anew (a new file put in the old one's place), with
      // every section they had and a 3D preview of 128 by 128 pixels of at most 256 colours.
      EXPECT_NE(after.inode, before[i].inode) << f;
      EXPECT_EQ(r.Get("after " + f), "2DDR/0 2DSC/0 3DSC/0 GIFF/0 PARD/0 ") << r.Describe();
      EXPECT_EQ(r.Get("before " + f).find("GIFF"), std::string::npos) << r.Describe();
      const std::string preview = r.Get("preview " + f);
      EXPECT_EQ(preview.substr(0, preview.find(',')), "128 x 128") << r.Describe();
      const int colours = preview.find(", ") != std::string::npos ? std::stoi(preview.substr(preview.find(", ") + 2)) : 0;
      EXPECT_GE(colours, 2) << r.Describe();
      EXPECT_LE(colours, 256) << r.Describe();
      // The part's model is drawn: more than the background's colour.
      const size_t used = preview.find("used ");
      EXPECT_GE(used != std::string::npos ? std::stoi(preview.substr(used + 5)) : 0, 2) << r.Describe();
    }
  }
  std::filesystem::remove_all(gLibrary);
}

// Doors and windows alone: each gets a 3D preview of its model stood up as in a wall; the object
// and the lamp are not touched.
// A part with a picture of its own keeps it unless the run is told to keep the new preview in the
// picture window; the lamp, without one, gets its 3D preview either way.
TEST_F(LibBatchRunProgram, APartsOwnPictureStaysUnlessTheNewPreviewIsKept) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep the preview" : "own picture");
    gKeepPicture = keep;
    gLibrary = e2e::CopyTestLibrary("mxbatchpict");
    ASSERT_FALSE(gLibrary.empty());
    const e2e::RunResult r = Run(ResaveWithATablePicture, Options());
    std::filesystem::remove_all(gLibrary);
    ASSERT_TRUE(r.exited) << r.Describe();
    ASSERT_EQ(r.Int("picture added"), 1) << r.Describe();
    EXPECT_EQ(r.Get("preview before").substr(0, 5), "2 x 1") << r.Describe();
    EXPECT_EQ(ModalsOfRun(r), "819 item 1; ") << r.Describe();
    const std::string table = r.Get("preview Test Table.mpo");
    const std::string lamp = r.Get("preview Test Lamp.mpl");
    EXPECT_EQ(table.substr(0, table.find(',')), keep ? "128 x 128" : "2 x 1") << r.Describe();
    EXPECT_EQ(lamp.substr(0, lamp.find(',')), "128 x 128") << r.Describe();
  }
}

// Objects and lamps resaved: their previews come from their 3D models (seen from aside) or, with
// "Previews from the 2D drawing", from their 2D scripts' drawings: the lamp's circle about its
// origin and the table's rectangle, each centred in the preview with ink as far from the middle on
// either side.
TEST_F(LibBatchRunProgram, PreviewsComeFromThe3DModelOrWithTheBoxFromThe2DDrawing) {
  std::string middles[2];
  for (const bool from2D : {false, true}) {
    SCOPED_TRACE(from2D ? "from the 2D drawing" : "from the 3D model");
    gFrom2D = from2D;
    gLibrary = e2e::CopyTestLibrary(from2D ? "mxbatch2d" : "mxbatch3d");
    ASSERT_FALSE(gLibrary.empty());
    const std::string doorBefore = ReadFile(gLibrary + "/" + kPartFiles[0]);
    const e2e::RunResult r = Run(ResaveObjectsWithPreviews, Options());
    const std::string doorAfter = ReadFile(gLibrary + "/" + kPartFiles[0]);
    std::filesystem::remove_all(gLibrary);
    ASSERT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(ModalsOfRun(r), "819 item 1; ") << "no question or alert during the run\n" << r.Describe();
    EXPECT_NE(r.Get("report").find(". Saved:  Test Lamp.mpl"), std::string::npos) << r.Describe();
    EXPECT_EQ(r.Get("report").find("Test Door"), std::string::npos) << r.Describe();
    EXPECT_EQ(doorAfter, doorBefore) << "the door is not in the run";
    for (const char* f : {"Test Table.mpo", "Test Lamp.mpl"}) {
      const std::string preview = r.Get(std::string("preview ") + f);
      EXPECT_EQ(preview.substr(0, preview.find(',')), "128 x 128") << f << "\n" << r.Describe();
    }
    const std::string lamp = r.Get("middle Test Lamp.mpl");
    const std::string table = r.Get("middle Test Table.mpo");
    middles[from2D ? 1 : 0] = lamp;
    // The lamp's model is drawn in the 3D preview (more than the background's colour), seen from aside:
    // no figure about the middle. From the 2D drawing: its circle, and the table's rectangle (1 by
    // 0.6), wider than high.
    const std::string lampPreview = r.Get("preview Test Lamp.mpl");
    const size_t used = lampPreview.find("used ");
    EXPECT_GE(used != std::string::npos ? std::stoi(lampPreview.substr(used + 5)) : 0, 2) << r.Describe();
    EXPECT_EQ(AboutTheMiddle(lamp), from2D) << lamp << "\n" << r.Describe();
    EXPECT_EQ(AboutTheMiddle(table), from2D) << table << "\n" << r.Describe();
    if (from2D && AboutTheMiddle(table)) {
      const int across = std::stoi(table.substr(5));
      const int down = std::stoi(table.substr(table.rfind(' ') + 1));
      EXPECT_NEAR(static_cast<double>(down) / across, 0.6, 0.1) << table;
    }
  }
  EXPECT_NE(middles[0], middles[1]);
}

TEST_F(LibBatchRunProgram, DoorsAndWindowsOnlyAreSavedAgainWithPreviewsOfTheirModels) {
  gLibrary = e2e::CopyTestLibrary("mxbatchdoor");
  ASSERT_FALSE(gLibrary.empty());
  FileMark before[4];
  for (int i = 0; i < 4; ++i) before[i] = MarkOf(gLibrary + "/" + kPartFiles[i]);
  const e2e::RunResult r = Run(ResaveDoorsAndWindows, Options());
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(ModalsOfRun(r), "819 item 1; ") << "no question or alert during the run\n" << r.Describe();
  const std::string report = r.Get("report");
  EXPECT_NE(report.find(". Saved:  Test Door.mpd"), std::string::npos) << r.Describe();
  EXPECT_NE(report.find(". Saved:  Test Window.mpw"), std::string::npos) << r.Describe();
  EXPECT_EQ(report.find("Test Table"), std::string::npos) << r.Describe();
  for (int i = 0; i < 4; ++i) {
    const std::string f = kPartFiles[i];
    const FileMark after = MarkOf(gLibrary + "/" + f);
    const std::string preview = r.Get("preview " + f);
    if (i >= 2) {
      EXPECT_EQ(after.bytes, before[i].bytes) << f;
      EXPECT_EQ(preview, "<no preview>") << r.Describe();
      continue;
    }
    EXPECT_NE(after.inode, before[i].inode) << f;
    EXPECT_NE(r.Get("after " + f).find("GIFF/0"), std::string::npos) << r.Describe();
    EXPECT_EQ(preview.substr(0, preview.find(',')), "128 x 128") << r.Describe();
    const size_t used = preview.find("used ");
    EXPECT_GE(used != std::string::npos ? std::stoi(preview.substr(used + 5)) : 0, 2) << "the model is drawn: " << r.Describe();
  }
  std::filesystem::remove_all(gLibrary);
}

TEST_F(LibBatchRunProgram, TheScriptListTakesEveryPartsScriptsAndSavesNothing) {
  gLibrary = e2e::CopyTestLibrary("mxbatchqzl");
  ASSERT_FALSE(gLibrary.empty());
  FileMark before[4];
  for (int i = 0; i < 4; ++i) before[i] = MarkOf(gLibrary + "/" + kPartFiles[i]);
  // A loose script file of the library is listed after the parts.
  ASSERT_TRUE(AddLooseScript("Loose Steps.qzl", "LINE2 0, 0, 1, 1\r\nLINE2 1, 1, 2, 0\r\n"));
  const std::string looseBefore = ReadFile(gLibrary + "/Loose Steps.qzl");
  gListName = "ScriptList";
  const e2e::RunResult r = Run(WriteScriptList, Options());
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(ModalsOfRun(r), "819 item 1; 174 item 1; ") << r.Describe();
  EXPECT_EQ(r.Int("editors"), 0) << "no window opens for the parts\n" << r.Describe();
  const std::string list = ReadFile(r.Get("list path"));
  size_t ends = 0;
  for (size_t at = list.find("! ---- End of part ----\r\n"); at != std::string::npos;
       at = list.find("! ---- End of part ----\r\n", at + 1)) {
    ++ends;
  }
  EXPECT_EQ(ends, 5u) << list;
  const size_t loose = list.find("! Loose Steps.qzl\r\n");
  EXPECT_NE(loose, std::string::npos) << list;
  EXPECT_NE(list.find("LINE2 1, 1, 2, 0", loose), std::string::npos) << list;
  EXPECT_GT(loose, list.find("! Test Lamp.mpl\r\n")) << "after the parts\n" << list;
  EXPECT_NE(r.Get("report").find(". Opened: Loose Steps.qzl"), std::string::npos) << r.Describe();
  EXPECT_EQ(ReadFile(gLibrary + "/Loose Steps.qzl"), looseBefore);
  // Each part under its name line, its scripts in the text; reported as opened, its file as it was.
  const char* const kScriptLines[] = {"LINE2 0, 0, 0, frameW", "LINE2 0, sashW, A, sashW", "RECT2 0, 0, A, B",
                                      "CYLIND 0.2, A / 2"};
  for (int i = 0; i < 4; ++i) {
    const std::string f = kPartFiles[i];
    const size_t head = list.find("! " + f + "\r\n");
    EXPECT_NE(head, std::string::npos) << f << "\n" << list;
    EXPECT_NE(list.find(kScriptLines[i], head), std::string::npos) << f << "\n" << list;
    EXPECT_NE(r.Get("report").find(". Opened: " + f), std::string::npos) << r.Describe();
    const FileMark after = MarkOf(gLibrary + "/" + f);
    EXPECT_EQ(after.inode, before[i].inode) << f;
    EXPECT_EQ(after.bytes, before[i].bytes) << f;
  }
  EXPECT_EQ(r.Get("report").find("Saved"), std::string::npos) << r.Describe();
  std::filesystem::remove(r.Get("list path"));
  std::filesystem::remove_all(gLibrary);
}

TEST_F(LibBatchRunProgram, DescriptionListsAreWrittenReadBackAndWrittenAgainAsEdited) {
  gLibrary = e2e::CopyTestLibrary("mxbatchdesc");
  ASSERT_FALSE(gLibrary.empty());
  const e2e::RunOptions options = Options();
  gListName = "ParList";
  const e2e::RunResult written = Run(WriteDescList, options);
  ASSERT_TRUE(written.exited) << written.Describe();
  const std::string listPath = written.Get("list path");
  const std::string list = ReadFile(listPath);
  ASSERT_FALSE(list.empty()) << listPath << "\n" << written.Describe();
  EXPECT_EQ(ModalsOfRun(written), "819 item 1; 174 item 1; ") << written.Describe();
  // One block a part, CR LF line ends; each part saved after its block was written.
  for (const char* f : kPartFiles) {
    EXPECT_NE(list.find(std::string("######") + f + "\r\n"), std::string::npos) << f << "\n" << list;
    EXPECT_NE(written.Get("report").find(std::string(". Saved:  ") + f), std::string::npos) << written.Describe();
  }
  size_t ends = 0;
  for (size_t at = list.find("###End###\r\n"); at != std::string::npos; at = list.find("###End###\r\n", at + 1)) ++ends;
  EXPECT_EQ(ends, 4u) << list;

  // The door's block gets new descriptions (a longer one is cut to 31 characters); the window's block
  // is dropped.
  const size_t door = list.find("######Test Door.mpd\r\n");
  const size_t doorEnd = list.find("###End###\r\n", door);
  const size_t win = list.find("######Test Window.mpw\r\n");
  const size_t winEnd = list.find("###End###\r\n", win);
  ASSERT_TRUE(door != std::string::npos && doorEnd != std::string::npos && win != std::string::npos &&
              winEnd != std::string::npos)
      << list;
  std::string edited = list.substr(0, door) + "######Test Door.mpd\r\nFrame of the door\r\n" +
                       "A handle described at great length beyond the limit\r\n" + list.substr(doorEnd);
  const size_t w2 = edited.find("######Test Window.mpw\r\n");
  edited.erase(w2, edited.find("###End###\r\n", w2) + 11 - w2);
  {
    std::ofstream out(listPath, std::ios::binary | std::ios::trunc);
    out << edited;
  }
  const e2e::RunResult read = Run(ReadDescList, options);
  ASSERT_TRUE(read.exited) << read.Describe();
  EXPECT_EQ(ModalsOfRun(read), "819 item 1; 172 item 1; ") << read.Describe();
  EXPECT_NE(read.Get("report").find("######Test Window.mpw  <-- Not found in parameter list."), std::string::npos)
      << read.Describe();
  EXPECT_NE(read.Get("report").find(". Saved:  Test Door.mpd"), std::string::npos) << read.Describe();

  // Written again from the saved parts: the door's new descriptions (cut), the window's old ones.
  gListName = "ParList2";
  const e2e::RunResult again = Run(WriteDescList, options);
  ASSERT_TRUE(again.exited) << again.Describe();
  const std::string second = ReadFile(again.Get("list path"));
  const std::string cut = std::string("A handle described at great length beyond the limit").substr(0, 31);
  EXPECT_EQ(second, list.substr(0, door) + "######Test Door.mpd\r\nFrame of the door\r\n" + cut + "\r\n" +
                        list.substr(doorEnd))
      << second;
  std::filesystem::remove(listPath);
  std::filesystem::remove(again.Get("list path"));
  std::filesystem::remove_all(gLibrary);
}

}  // namespace

}  // namespace lib_batch_run_program_test
