// Metafile picture files through the file layer (kinds '7' and '?', as File > Open and Save As reach
// them): placeable headers checked and mapped between their units and screen pixels, recorded
// pictures written and read back, their records converted between the two metafile forms, and what
// other readers (wmf2svg, LibreOffice Draw) make of the files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pictures/picture_rig.h"
#include "platform/emulation/meta_pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/win32/metafiles.h"
#include "render/metafile_pictures.h"

namespace metafile_files_test {

using picture_rig::Rgb;

void Put16(std::vector<uint8_t>* out, int v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, static_cast<int>(v & 0xFFFF));
  Put16(out, static_cast<int>(v >> 16));
}

// A Windows metafile record: its function and parameter words.
void WinRecord(std::vector<uint8_t>* out, int function, const std::vector<int>& words) {
  Put32(out, static_cast<uint32_t>(3 + words.size()));
  Put16(out, function);
  for (int w : words) Put16(out, w);
}

// A placeable file: the 22-byte header (box, units an inch, checksum) and a Windows metafile whose
// window is the box, with a rectangle, a line and the end record.
std::vector<uint8_t> Placeable(int l, int t, int r, int b, int unitsPerInch) {
  std::vector<uint8_t> records;
  WinRecord(&records, 0x020B, {t, l});              // window origin
  WinRecord(&records, 0x020C, {b - t, r - l});      // window extent
  WinRecord(&records, 0x041B, {b, r, t, l});        // rectangle
  WinRecord(&records, 0x0214, {t, l});              // move to
  WinRecord(&records, 0x0213, {b, r});              // line to
  WinRecord(&records, 0x0000, {});
  std::vector<uint8_t> f;
  Put32(&f, 0x9AC6CDD7);
  Put16(&f, 0);
  for (int v : {l, t, r, b, unitsPerInch}) Put16(&f, v);
  Put32(&f, 0);
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= f[2 * i] | f[2 * i + 1] << 8;
  Put16(&f, sum);
  Put16(&f, 1);
  Put16(&f, 9);
  Put16(&f, 0x0300);
  Put32(&f, static_cast<uint32_t>((18 + records.size()) / 2));
  Put16(&f, 0);
  Put32(&f, 5);
  Put16(&f, 0);
  f.insert(f.end(), records.begin(), records.end());
  return f;
}

tb::Rect FrameOf(tb::Handle p) {
  tb::Picture head;
  std::memcpy(&head, *p, sizeof head);
  return head.picFrame;
}

// A picture recorded of a line, a rectangle, an ellipse and a text on a 96 x 96 frame.
tb::Handle RecordedPicture() {
  const tb::Rect bounds{0, 0, 96, 96};
  tb::GWorldPtr world = nullptr;
  EXPECT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::CGrafPtr oldPort = nullptr;
  tb::GDHandle oldDevice = nullptr;
  tb::GetGWorld(&oldPort, &oldDevice);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle pict = tb::OpenPicture(&bounds);
  tb::MoveTo(5, 90);
  tb::LineTo(90, 90);
  const tb::Rect box{10, 10, 40, 50};
  tb::FrameRect(&box);
  const tb::Rect oval{50, 50, 80, 90};
  tb::FrameOval(&oval);
  tb::MoveTo(20, 70);
  tb::DrawText("Murvidax", 0, 8);
  tb::ClosePicture();
  tb::SetGWorld(oldPort, oldDevice);
  tb::DisposeGWorld(world);
  return reinterpret_cast<tb::Handle>(pict);
}

using MetafileFiles = picture_rig::PictureFolder;

TEST_F(MetafileFiles, PlaceableHeadersAreCheckedAndMappedToScreenPixels) {
  // 1440 units an inch, a box of one inch: 96 x 96 pixels on this 96-dpi screen.
  Put("inch.wmf", Placeable(0, 0, 1440, 1440, 1440));
  int16_t err = 0;
  tb::Handle p = ReadKind("inch.wmf", 0, &err);
  ASSERT_EQ(err, 0);
  const tb::Rect f = FrameOf(p);
  EXPECT_EQ(f.right - f.left, 96);
  EXPECT_EQ(f.bottom - f.top, 96);
  // The rectangle and the line came over, mapped onto the frame: the picture draws them.
  tb::GWorldPtr world = DrawPictIntoWorld(reinterpret_cast<tb::PicHandle>(p), 96, 96);
  ASSERT_NE(world, nullptr);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
  const int32_t stride = (**pm).rowBytes & tb::kRowBytesMask;
  auto dark = [&](int x, int y) { return base[y * stride + 4 * x + 1] < 128; };
  EXPECT_TRUE(dark(48, 48)) << "the diagonal line";
  EXPECT_TRUE(dark(0, 30)) << "the rectangle's left side";
  EXPECT_FALSE(dark(30, 60)) << "inside the rectangle, off the line";
  tb::DisposeGWorld(world);
  tb::DisposeHandle(p);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"checksum one bit off", Placeable(0, 0, 1440, 1440, 1440)});
  cases.back().bytes[20] ^= 0x04;
  cases.push_back({"no units an inch", Placeable(0, 0, 1440, 1440, 0)});
  cases.push_back({"size past the file", Placeable(0, 0, 100, 100, 1440)});
  cases.back().bytes[22 + 6] = 0xFF;
  cases.push_back({"a record past the end", Placeable(0, 0, 100, 100, 1440)});
  cases.back().bytes[22 + 18] = 0x70;
  cases.push_back({"a record of two words", Placeable(0, 0, 100, 100, 1440)});
  cases.back().bytes[22 + 18] = 2;
  const std::vector<uint8_t> whole = Placeable(0, 0, 100, 100, 1440);
  cases.push_back({"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 30)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("bad.wmf", c.bytes);
    EXPECT_EQ(ReadKind("bad.wmf", '?', &err), nullptr);
    EXPECT_EQ(err, -1111);
  }
}

TEST_F(MetafileFiles, RecordedPicturesGoToBothFormsAndComeBack) {
  tb::Handle pict = RecordedPicture();
  // Enhanced: the bytes unchanged, the frame from the metafile's own.
  ASSERT_EQ(WriteKind("pict.emf", '7', pict), 0);
  const std::string emf = Bytes("pict.emf");
  ASSERT_EQ(emf.size(), static_cast<size_t>(tb::GetHandleSize(pict) - 24));
  EXPECT_EQ(std::memcmp(emf.data(), *pict + 24, emf.size()), 0);
  int16_t err = 0;
  tb::Handle back = ReadKind("pict.emf", 0, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(FrameOf(back).right - FrameOf(back).left, 96);
  EXPECT_EQ(FrameOf(back).bottom - FrameOf(back).top, 96);
  tb::DisposeHandle(back);

  // Placeable: a box of 1000 units an inch for the 96-pixel frame, and the records converted.
  ASSERT_EQ(WriteKind("pict.wmf", '?', pict), 0);
  const std::string wmf = Bytes("pict.wmf");
  ASSERT_GT(wmf.size(), 40u);
  auto w16 = [&](size_t at) { return static_cast<int>(static_cast<uint8_t>(wmf[at]) | static_cast<uint8_t>(wmf[at + 1]) << 8); };
  EXPECT_EQ(w16(6), 0);
  EXPECT_EQ(w16(8), 0);
  EXPECT_EQ(w16(10), 1000);
  EXPECT_EQ(w16(12), 1000);
  EXPECT_EQ(w16(14), 1000);
  // The functions of the records written.
  std::vector<int> functions;
  for (size_t at = 22 + 18; at + 6 <= wmf.size();) {
    const size_t words = static_cast<size_t>(w16(at)) | static_cast<size_t>(w16(at + 2)) << 16;
    functions.push_back(w16(at + 4));
    if (words < 3) break;
    at += 2 * words;
  }
  auto has = [&](int f) { return std::find(functions.begin(), functions.end(), f) != functions.end(); };
  EXPECT_TRUE(has(0x0214) && has(0x0213)) << "move and line";
  EXPECT_TRUE(has(0x041B)) << "rectangle";
  EXPECT_TRUE(has(0x0418)) << "ellipse";
  EXPECT_TRUE(has(0x0521)) << "text";
  EXPECT_EQ(functions.back(), 0);
  EXPECT_GT(w32::GetDroppedMetaRecords(), 0) << "the drawing-state comments are dropped";
  back = ReadKind("pict.wmf", 0, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(FrameOf(back).right - FrameOf(back).left, 96);
  EXPECT_EQ(FrameOf(back).bottom - FrameOf(back).top, 96);
  tb::DisposeHandle(back);

  if (picture_rig::HaveTool("wmf2svg")) {
    const std::string svg = picture_rig::Run("wmf2svg -o '" + Host("pict.svg") + "' '" + Host("pict.wmf") + "' 2>&1; cat '" +
                                             Host("pict.svg") + "'");
    EXPECT_NE(svg.find("<rect"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<ellipse"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<line"), std::string::npos) << svg;
    EXPECT_NE(svg.find("Murvidax"), std::string::npos) << svg;
  }
  if (picture_rig::HaveTool("soffice")) {
    const std::string out = picture_rig::Run("cd '" + folder_ + "' && HOME='" + folder_ +
                                             "' timeout 120 soffice --headless --convert-to svg pict.emf >/dev/null 2>&1; cat pict.svg");
    EXPECT_NE(out.find("Murvidax"), std::string::npos) << out.substr(0, 2000);
    EXPECT_NE(out.find("<path"), std::string::npos) << out.substr(0, 2000);
  }
  tb::DisposeHandle(pict);
}

TEST_F(MetafileFiles, PicturesWithoutAMetafileAndFilesThatCannotBeOpened) {
  // A metafile picture whose data is missing: no metafile to write.
  tb::Handle empty = tb::NewHandleClear(24);
  tb::Picture head{};
  head.picFrame = tb::Rect{0, 0, 10, 10};
  head.kind = tb::kMetaPictKind;
  head.dataOffset = 24;
  std::memcpy(*empty, &head, sizeof head);
  EXPECT_EQ(WriteKind("none.wmf", '?', empty), -102);
  EXPECT_EQ(WriteKind("none.emf", '7', empty), -102);
  tb::DisposeHandle(empty);
  // A bitmap picture is recorded into a metafile first: its frame survives both ways.
  tb::Handle bitmap = picture_rig::MakePicture(64, 48, [](int x, int y) { return Rgb{x * 4, y * 5, 100}; });
  for (const char* name : {"bitmap.emf", "bitmap.wmf"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(WriteKind(name, std::string(name).find("emf") != std::string::npos ? '7' : '?', bitmap), 0);
    int16_t err = 0;
    tb::Handle back = ReadKind(name, 0, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(FrameOf(back).right - FrameOf(back).left, 64);
    EXPECT_EQ(FrameOf(back).bottom - FrameOf(back).top, 48);
    tb::DisposeHandle(back);
  }
  tb::DisposeHandle(bitmap);
  // Enhanced metafiles whose header or records do not hold.
  std::vector<uint8_t> bad = {1, 0, 0, 0, 88, 0, 0, 0};
  bad.resize(120, 0);
  Put("bad.emf", bad);
  int16_t err = 0;
  EXPECT_EQ(ReadKind("bad.emf", 0, &err), nullptr);
  EXPECT_EQ(err, -208);
  tb::Handle pict = RecordedPicture();
  std::string good(*pict + 24, static_cast<size_t>(tb::GetHandleSize(pict) - 24));
  std::string damaged = good;
  damaged[88 + 4] = 0x7F;   // the first record's size past the end
  Put("damaged.emf", damaged);
  EXPECT_EQ(ReadKind("damaged.emf", '7', &err), nullptr);
  EXPECT_EQ(err, -208);
  // By path: the file as written, and one that is not there.
  Put("good.emf", good);
  const w32::HENHMETAFILE mf = w32::GetEnhMetaFileA(Win("good.emf").c_str());
  EXPECT_NE(mf, 0u);
  w32::DeleteEnhMetaFile(mf);
  EXPECT_EQ(w32::GetEnhMetaFileA(Win("missing.emf").c_str()), 0u);
  tb::DisposeHandle(pict);
  int32_t dx = 0, dy = 0;
  GetScreenDpi(&dx, &dy);
  EXPECT_EQ(dx, 96);
  EXPECT_EQ(dy, 96);
  EXPECT_EQ(emu::DoubleToShort(40000.0), 32767);
  EXPECT_EQ(emu::DoubleToShort(-2.5), -3);
}

}  // namespace metafile_files_test
