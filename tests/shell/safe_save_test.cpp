// The safe save of the File menu's writers: the file appears under its name only when the writer
// succeeded; a failure leaves no temporary file and the old file as it was, and is reported unless the
// writer was cancelled. Picture files go through the same save with the bitmap writer: its pixels at
// each depth, and an error (the old file kept) for a picture or depth code it cannot write. The
// model's QZL export (Special item 6) over an older file: a model the writer refuses leaves the
// older file and no temporary file, and is told once; a sound model's text replaces it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "dialogs/files/file_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/registry.h"
#include "shell/app/commands/model_export.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "render/picture_files.h"
#include "dialogs/alerts.h"
#include "platform/emulation/paths.h"
#include "shell/app/commands/file_menu.h"
#include "windows/save_contents.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace safe_save_test {

namespace {

constexpr int16_t kKind = 28;

int16_t gWriterResult = 0;

int16_t Writer(int16_t, int16_t ref) {
  const char text[] = "new contents\r\n";
  if (OpenFileRef(ref, 3) != 0 || WriteFileRef(ref, sizeof text - 1, text) != 0) return -1;
  CloseFileRef(ref);
  return gWriterResult;
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("safesave");
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    folder_ = home_->Root() + "/out";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    int16_t vol = 0;
    int32_t dir = 0;
    ASSERT_TRUE(emu::InsertDirectory(emu::HostPathToWin(folder_).c_str(), &vol, nullptr, &dir));
    SetDirRefLoc(kKind, vol, dir);
    ClearShownAlerts();
  }
  void TearDown() override {
    DisposeFileRefs();
    StopAlertRig();
    home_.reset();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n.compare(0, 2, "._") != 0) names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::unique_ptr<FreshHome> home_;
  std::string folder_;
};

const unsigned char kName[] = "\x07out.qzl";

TEST_F(SafeSave, ASuccessfulWriterPutsTheFileInPlace) {
  gWriterResult = 0;
  EXPECT_EQ(SafeSaveKind(kKind, kName, Writer), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.qzl"}) << "no temporary name is left";
  EXPECT_EQ(Contents("out.qzl"), "new contents\r\n");
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(SafeSave, AFailingWriterLeavesTheOldFileAndNoTemporaryOne) {
  std::ofstream(folder_ + "/out.qzl") << "old";
  const struct {
    int16_t err;
    bool alert;
  } cases[] = {{-2222, false}, {-36, true}, {-1, true}};
  for (const auto& c : cases) {
    ClearShownAlerts();
    ClearAlertShown();  // one alert per pass of the main loop: each case is a pass of its own
    gWriterResult = c.err;
    EXPECT_EQ(SafeSaveKind(kKind, kName, Writer), c.err);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.qzl"}) << c.err;
    EXPECT_EQ(Contents("out.qzl"), "old") << c.err;
    EXPECT_EQ(!ShownAlerts().empty(), c.alert) << c.err << ": a cancel is silent, any other error is told";
  }
}

// A 2 x 2 bitmap picture of 32 bits a pixel: top-left red, top-right green, bottom-left blue,
// bottom-right a grey of 0x80 (rows stored bottom-up, bytes blue, green, red, 0).
tb::Handle TwoByTwo() {
  constexpr int32_t kW = 2, kH = 2;
  tb::Handle h = tb::NewHandleClear(emu::kDIBPictValue + kW * kH * 4);
  w32::BITMAPINFOHEADER info{40, kW, kH, 1, 32, w32::BI_RGB, kW * kH * 4, 0, 0, 0, 0};
  std::memcpy(*h + emu::kPictHeaderSize, &info, sizeof info);
  const uint8_t pixels[16] = {0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0,  // bottom row: blue, grey
                              0, 0, 0xFF, 0, 0, 0xFF, 0, 0};       // top row: red, green
  std::memcpy(*h + emu::kDIBPictValue, pixels, sizeof pixels);
  EXPECT_TRUE(emu::SetDIBPictureHeader(h, emu::kDIBPictValue));
  return h;
}

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

constexpr int16_t kBitmapKind = 50;
const unsigned char kPictName[] = "\x07out.bmp";

// The picture written through the file layer's bitmap writer at a depth code.
int16_t SaveBitmap(tb::Handle picture, int32_t depth) {
  SetPictExportSettings(depth, 0);
  return SafeSaveKind(kBitmapKind, kPictName, [picture](int16_t, int16_t ref) {
    return WritePictFile(ref, PictKindLetter(kBitmapKind), nullptr, picture);
  });
}

class PictureSave : public SafeSave {
 protected:
  void SetUp() override {
    SafeSave::SetUp();
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(kKind, &vol, &dir);
    SetDirRefLoc(kBitmapKind, vol, dir);
    InstallPictFileWriters();
  }
  void TearDown() override {
    SetPictFileProcs(PictFileProcs{});
    SafeSave::TearDown();
  }
};

// Pixel x of stored row y (from the bottom) of a bitmap file's pixels: the packed value or index.
uint32_t PixelAt(const std::string& b, uint32_t offset, uint32_t rowBytes, int bits, uint32_t x, uint32_t y) {
  const size_t row = offset + static_cast<size_t>(y) * rowBytes;
  if (bits >= 8) return Le(b, row + x * static_cast<uint32_t>(bits / 8), bits / 8);
  const uint32_t bit = x * static_cast<uint32_t>(bits);
  const auto byte = static_cast<uint8_t>(b[row + bit / 8]);
  return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

TEST_F(PictureSave, TheBitmapWriterKeepsThePixelsAtEachDepth) {
  tb::Handle picture = TwoByTwo();
  // The bottom-left pixel (blue) is the first of the file's first row; the top-right (green) the
  // second of the second row. Palette depths store the nearest entry of their table.
  const struct {
    int32_t depth;
    int bits;
    uint32_t blue, green;  // the two pixels as stored (little-endian values, or palette indexes)
    uint32_t colours;
  } cases[] = {
      {24, 24, 0x0000FF, 0x00FF00, 0},
      {0, 24, 0x0000FF, 0x00FF00, 0},
      {32, 32, 0x000000FF, 0x0000FF00, 0},
      {16, 16, 0x001F, 0x03E0, 0},
      {40, 8, 28, 150, 256},            // greys by luminance
      {36, 4, 2, 9, 16},                // 16 greys
      {8, 8, 15, 40, 256},              // the default table: its colour cube from entry 10
      {4, 4, 12, 10, 16},               // the VGA colours: bright blue and bright green
      {1, 1, 0, 1, 2},                  // black and white by luminance
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SaveBitmap(picture, c.depth), 0) << c.depth;
    const std::string b = Contents("out.bmp");
    ASSERT_GE(b.size(), 54u) << c.depth;
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le(b, 2, 4), b.size()) << c.depth;
    EXPECT_EQ(Le(b, 14, 4), 40u);
    EXPECT_EQ(Le(b, 18, 4), 2u);
    EXPECT_EQ(Le(b, 22, 4), 2u);
    EXPECT_EQ(Le(b, 28, 2), static_cast<uint32_t>(c.bits)) << c.depth;
    EXPECT_EQ(Le(b, 46, 4), c.colours) << c.depth;
    const uint32_t offset = Le(b, 10, 4);
    const uint32_t rowBytes = (2 * static_cast<uint32_t>(c.bits) + 31) / 32 * 4;
    ASSERT_EQ(offset, 54 + c.colours * 4) << c.depth;
    ASSERT_EQ(b.size(), offset + 2 * rowBytes) << c.depth;
    EXPECT_EQ(PixelAt(b, offset, rowBytes, c.bits, 0, 0), c.blue) << c.depth;
    EXPECT_EQ(PixelAt(b, offset, rowBytes, c.bits, 1, 1), c.green) << c.depth;
    if (c.colours > 0) {
      // The entries the two pixels name hold their colours (blue, green, red, 0) where exact.
      const uint32_t blueEntry = Le(b, 54 + 4 * c.blue, 4), greenEntry = Le(b, 54 + 4 * c.green, 4);
      if (c.depth == 8 || c.depth == 4) {
        EXPECT_EQ(blueEntry, 0x0000FFu) << c.depth;
        EXPECT_EQ(greenEntry, 0x00FF00u) << c.depth;
      } else {
        EXPECT_EQ(blueEntry % 0x010101u, 0u) << c.depth << ": a grey";
      }
    }
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"out.bmp"});
  EXPECT_TRUE(ShownAlerts().empty());
  tb::DisposeHandle(picture);
}

TEST_F(PictureSave, APictureOrDepthItCannotWriteIsAnErrorAndLeavesTheOldFile) {
  std::ofstream(folder_ + "/out.bmp") << "old";
  tb::Handle picture = TwoByTwo();
  tb::Handle broken = tb::NewHandleClear(8);
  const struct {
    tb::Handle picture;
    int32_t depth;
    int16_t err;
  } cases[] = {{picture, 2, -1111}, {picture, 48, -1111}, {broken, 24, -1111}, {nullptr, 24, -50}};
  for (const auto& c : cases) {
    ClearShownAlerts();
    ClearAlertShown();
    EXPECT_EQ(SaveBitmap(c.picture, c.depth), c.err) << c.depth;
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bmp"}) << c.depth;
    EXPECT_EQ(Contents("out.bmp"), "old") << c.depth;
    EXPECT_EQ(ShownAlerts().size(), 1u) << c.depth;
  }
  tb::DisposeHandle(picture);
  tb::DisposeHandle(broken);
}

// The export's folder (kind 29) is the fixture's, where its Save dialog starts; the formats menu
// holds the six forms.
class ModelExportSave : public SafeSave {
 protected:
  void SetUp() override {
    SafeSave::SetUp();
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(kKind, &vol, &dir);
    SetDirRefLoc(kExportKind, vol, dir);
    const std::string win = emu::HostPathToWin(folder_);
    w32::HKEY key = nullptr;
    ASSERT_EQ(w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, "Software\\Murvidax\\File Dialogs", 0, nullptr, 0,
                                   w32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              w32::ERROR_SUCCESS);
    w32::RegSetValueExA(key, "Last Folder", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(win.c_str()),
                        static_cast<w32::DWORD>(win.size() + 1));
    w32::RegCloseKey(key);
    const unsigned char title[] = "\x0AQZL export";
    menu_ = tb::NewMenu(kFormatsMenuId, title);
    ASSERT_NE(menu_, nullptr);
    for (const char* item : {"\x09QZL model", "\x0DQZL materials"}) {
      tb::AppendMenu(menu_, reinterpret_cast<const unsigned char*>(item));
    }
    tb::InsertMenu(menu_, -1);
    ResetModel3D();
  }
  void TearDown() override {
    ResetModel3D();
    tb::DeleteMenu(kFormatsMenuId);
    tb::DisposeMenu(menu_);
    SafeSave::TearDown();
  }
  static constexpr int16_t kExportKind = 29;
  tb::MenuHandle menu_ = nullptr;
};

TEST_F(ModelExportSave, AnExportTheWriterRefusesKeepsTheOlderFile) {
  std::ofstream(folder_ + "/model.mve", std::ios::binary) << "older text";
  m3d::UmatRec material{};
  // Every quote character of the language in the name: no quote can frame it.
  std::snprintf(material.name, sizeof material.name, "a\"b'c`d%c", static_cast<char>(0xA5));
  ASSERT_EQ(m3d::AddUMAT(&material), 1);
  const auto exportModel = [] {
    tb::AnswerModal(175, {tb::PickComboRow(1136, "QZL model (*.mve)"), tb::TypeIntoItem(2003, "model"), tb::ClickItem(1)});
    tb::AnswerModal(158, {tb::ClickItem(6)});  // replace the older file: yes
    const bool asked = SaveModelExport(nullptr);
    EXPECT_EQ(tb::CountModalAnswers(), 0) << "the Save dialog and the replace question were both shown";
    return asked;
  };
  ClearShownAlerts();
  ClearAlertShown();
  EXPECT_TRUE(exportModel());
  EXPECT_EQ(Names(), std::vector<std::string>{"model.mve"}) << "no temporary file is left";
  EXPECT_EQ(Contents("model.mve"), "older text");
  int alerts = 0;
  for (const tb::ModalRecord& m : ShownAlerts()) alerts += m.id == kTextAlertId ? 1 : 0;
  EXPECT_EQ(alerts, 1) << "the error is told once";

  // A name a quote can frame: the model's text replaces the older file.
  std::snprintf(m3d::GetUMAT(nullptr, 1)->name, sizeof material.name, "%s", "Brick");
  ClearShownAlerts();
  ClearAlertShown();
  EXPECT_TRUE(exportModel());
  EXPECT_EQ(Names(), std::vector<std::string>{"model.mve"});
  const std::string text = Contents("model.mve");
  EXPECT_NE(text.find("DEFINE MATERIAL\t\"Brick\""), std::string::npos) << text;
  for (const tb::ModalRecord& m : ShownAlerts()) EXPECT_NE(m.id, kTextAlertId) << m.params[0];
}

}  // namespace

}  // namespace safe_save_test
