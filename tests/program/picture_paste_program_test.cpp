// Edit > Paste of a picture in the plan window through the real program. Another program's picture
// is put on the clipboard (a recorded drawing, or a bitmap) with no plan data beside it:
// - a drawing asks whether to convert it; converted, each shape becomes what the conversion table
//   gives (a framed rectangle four lines, a framed oval of 100 x 96 pixels a circle, one of 100 x 60
//   nothing, a rounded rectangle with 20 x 40 corners only its four straight sides, a zero-length
//   line nothing, a painted polygon one fill, a text one text block), at the picture's physical size,
//   placed by two clicks, in one undo step;
// - declined, it is one picture element of the picture's own size in pixels, or with a marquee drawn
//   one that covers the marquee's box;
// - a bitmap is pasted as a picture element without asking, and so is a drawing that holds only copied
//   pixels: the picture element shows them on the plan, and copying it puts them into the clipboard's
//   picture;
// - a drawing copied from a plan (its mark comment -888) is refused with a note, and an empty
//   clipboard with a stop alert; nothing is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/text.h"
#include "platform/win32/gdi_dc.h"
#include "program/program_rig.h"

namespace picture_paste_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1, kCopyItem = 6, kPasteItem = 7, kSelectAllItem = 9;
constexpr int16_t kArrowTool = 1;
constexpr int16_t kConvertAlert = 761;
constexpr int16_t kTextAlertId = 697;
constexpr int16_t kConvertItem = 1, kAsPictureItem = 2;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kMarqueeMethodRef = 1149;  // 1 polygon, 2 box, 3 rotated box
const tb::Rect kFrame{0, 0, 200, 300};

void Settled(std::function<void()> fn) {
  e2e::Pause(30);
  Then([fn] {
    e2e::Pause(30);
    Then(fn);
  });
}

// Puts a picture on an emptied clipboard, as another program would (the picture is then disposed).
void PutPicture(tb::Handle pict) {
  tb::ZeroScrap();
  if (pict == nullptr) return;
  tb::HLock(pict);
  tb::PutScrap(tb::GetHandleSize(pict), tb::FourCC("PICT"), *pict);
  tb::DisposeHandle(pict);
}

// A drawing recorded offscreen: each drawing call in draw goes into the picture.
tb::Handle RecordDrawing(const std::function<void()>& draw) {
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &kFrame, nullptr, nullptr, 0) != 0 || world == nullptr) return nullptr;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle pict = tb::OpenPicture(&kFrame);
  if (pict != nullptr) {
    draw();
    tb::ClosePicture();
  }
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  return reinterpret_cast<tb::Handle>(pict);
}

// The shapes of the conversion table.
void DrawShapes() {
  tb::MoveTo(10, 10);
  tb::LineTo(60, 10);  // one line
  tb::MoveTo(70, 70);
  tb::LineTo(70, 70);  // zero length: nothing
  const tb::Rect box{20, 20, 60, 80};
  tb::FrameRect(&box);  // four lines
  const tb::Rect circle{100, 10, 196, 110};
  tb::FrameOval(&circle);  // 100 x 96: a circle
  const tb::Rect ellipse{100, 150, 160, 250};
  tb::FrameOval(&ellipse);  // 100 x 60: nothing
  const tb::Rect rounded{20, 150, 90, 250};
  tb::FrameRoundRect(&rounded, 20, 40);  // only its four straight sides
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(200, 100);
  tb::LineTo(280, 100);
  tb::LineTo(280, 180);
  tb::ClosePoly();
  tb::PaintPoly(poly);  // one fill
  tb::KillPoly(poly);
  tb::MoveTo(20, 190);
  tb::DrawString(reinterpret_cast<const unsigned char*>("\x05" "Hello"));  // one text
}

void NoteElems(const std::string& key) {
  Finding(key + " lines", e2e::CountLiveElems(kLineType));
  Finding(key + " arcs", e2e::CountLiveElems(kArcType));
  Finding(key + " circles", e2e::CountLiveElems(kCircType));
  Finding(key + " fills", e2e::CountLiveElems(kHatchType));
  Finding(key + " texts", e2e::CountLiveElems(kWordType));
  Finding(key + " pictures", e2e::CountLiveElems(kPictObjType));
}

// The longest horizontal line's length (the rounded rectangle's straight top side, 80 pixels of the
// picture), the plan's scale and the picture's metres per pixel (its reference device's).
void NoteLineScale(const std::string& key) {
  double longest = 0.0;
  const int32_t n = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    if (std::fabs(l.beg.y - l.end.y) < 1e-9) longest = std::max(longest, std::fabs(l.end.x - l.beg.x));
  }
  e2e::FindingReal(key + " first line", longest);
  e2e::FindingReal(key + " pixel", ScreenMapping().scaleH);
  e2e::FindingReal(key + " scale", CurDrawScale().denom);
  w32::HDC dc = w32::GetScreenDC();
  e2e::FindingReal(key + " metres per pixel",
                   0.001 * w32::GetDeviceCaps(dc, w32::HORZSIZE) / std::max(1, w32::GetDeviceCaps(dc, w32::HORZRES)));
}

void NotePictObj(const std::string& key) {
  const int32_t i = e2e::FirstLiveElem(kPictObjType);
  if (i == 0) return;
  PictObj p;
  std::memcpy(&p, GetElemRec(kPictObjType, i), sizeof p);
  e2e::FindingReal(key + " picture width", (p.corner.x - p.anchor.x) / ScreenMapping().scaleH);
  e2e::FindingReal(key + " picture height", (p.corner.y - p.anchor.y) / ScreenMapping().scaleV);
  e2e::FindingReal(key + " picture box", p.anchor.x);
  e2e::FindingReal(key + " picture box", p.anchor.y);
  e2e::FindingReal(key + " picture box", p.corner.x);
  e2e::FindingReal(key + " picture box", p.corner.y);
  e2e::FindingReal(key + " pixel", ScreenMapping().scaleH);
}

void Paste(Coord from, Coord to, std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(kEditMenu, kPasteItem)) Finding("no paste item", "");
  Then([from, to, next] {
    if (!e2e::ClickPlan(from)) return e2e::QuitByMenu();
    Then([to, next] {
      if (!e2e::ClickPlan(to)) return e2e::QuitByMenu();
      Settled(next);
    });
  });
}

// Declined with a marquee drawn (a box from (1, 1) to (4, 3)): the picture element fills the marquee.
void DeclineAtMarquee() {
  if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1, 1}) || !e2e::ClickPlan({4, 3})) return e2e::QuitByMenu();
      Settled([] {
        PutPicture(RecordDrawing(DrawShapes));
        tb::AnswerModal(kConvertAlert, {tb::ClickItem(kAsPictureItem)});
        Paste(Coord{0, 0}, Coord{0, 0}, [] {
          NoteElems("at marquee");
          NotePictObj("at marquee");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void DeclineConversion() {
  PutPicture(RecordDrawing(DrawShapes));
  tb::AnswerModal(kConvertAlert, {tb::ClickItem(kAsPictureItem)});
  Paste(Coord{0, 0}, Coord{2, 1}, [] {
    NoteElems("declined");
    NotePictObj("declined");
    if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo item", "");
    Settled(DeclineAtMarquee);
  });
}

void ConvertDrawing() {
  Then([] {
    PutPicture(RecordDrawing(DrawShapes));
    tb::AnswerModal(kConvertAlert, {tb::ClickItem(kConvertItem)});
    Paste(Coord{0, 0}, Coord{1, 1}, [] {
      NoteElems("converted");
      NoteLineScale("converted");
      if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo item", "");
      Settled([] {
        NoteElems("undone");
        DeclineConversion();
      });
    });
  });
}

void PasteRefused() {
  // A drawing copied from a plan: its mark comment -888 with the value 4.
  PutPicture(RecordDrawing([] {
    tb::Handle data = tb::NewHandle(2);
    const int16_t four = 4;
    std::memcpy(*data, &four, 2);
    tb::PicComment(-888, 2, data);
    tb::DisposeHandle(data);
    tb::MoveTo(0, 0);
    tb::LineTo(50, 50);
  }));
  tb::AnswerModal(kTextAlertId, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kEditMenu, kPasteItem)) Finding("no paste item", "");
  e2e::AfterModal(kTextAlertId, 0, [] {
    NoteElems("marked");
    // Nothing on the clipboard at all.
    tb::ZeroScrap();
    tb::AnswerModal(kTextAlertId, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kEditMenu, kPasteItem)) Finding("no paste item", "");
    e2e::AfterModal(kTextAlertId, 1, [] {
      NoteElems("empty");
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

void PasteBitmap() {
  Then([] {
    tb::GWorldPtr world = nullptr;
    const tb::Rect bounds{0, 0, 30, 40};
    tb::Handle pict = nullptr;
    if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == 0 && world != nullptr) {
      tb::CGrafPtr port = nullptr;
      tb::GDHandle device = nullptr;
      tb::GetGWorld(&port, &device);
      tb::SetGWorld(world, nullptr);
      tb::PaintRect(&bounds);
      tb::SetGWorld(port, device);
      pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, emu::kDIBPictValue, 0);
      tb::DisposeGWorld(world);
    }
    PutPicture(pict);
    // Answered in case it is asked: it must not be.
    tb::AnswerModal(kConvertAlert, {tb::ClickItem(kConvertItem)});
    Paste(Coord{0, 0}, Coord{0, 0}, [] {
      NoteElems("bitmap");
      NotePictObj("bitmap");
      e2e::NoteModals();
      PasteRefused();
    });
  });
}

// A red block of 40 x 30 pixels copied into a drawing of the picture frame at (50, 50): a drawing of
// nothing but pixels.
void DrawRedBlock() {
  tb::GWorldPtr red = nullptr;
  const tb::Rect bounds{0, 0, 30, 40};
  if (tb::NewGWorld(&red, 32, &bounds, nullptr, nullptr, 0) != 0 || red == nullptr) return;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(red, nullptr);
  const tb::RGBColor kRed{0xFFFF, 0, 0};
  tb::RGBForeColor(&kRed);
  tb::PaintRect(&bounds);
  tb::SetGWorld(port, device);
  const tb::Rect to{50, 50, 80, 90};
  tb::CopyBits(tb::GetPortBitMapForCopyBits(red), tb::GetPortBitMapForCopyBits(port), &bounds, &to, tb::srcCopy,
               nullptr);
  tb::DisposeGWorld(red);
}

// The ink of a part of the pasted picture element, given as fractions of the picture's frame from its
// top-left corner.
int64_t InkOfPictPart(double left, double top, double right, double bottom) {
  const int32_t i = e2e::FirstLiveElem(kPictObjType);
  if (i == 0) return -1;
  PictObj p;
  std::memcpy(&p, GetElemRec(kPictObjType, i), sizeof p);
  // The anchor is the lower left corner, the corner the upper right.
  const double w = p.corner.x - p.anchor.x, h = p.corner.y - p.anchor.y;
  return e2e::InkIn(Coord{p.anchor.x + left * w, p.corner.y - bottom * h},
                    Coord{p.anchor.x + right * w, p.corner.y - top * h});
}

// Red pixels of the clipboard's picture drawn at its frame into a world of its own.
int64_t RedInClipboardPicture() {
  tb::Handle h = tb::NewHandle(0);
  if (tb::GetScrap(h, tb::FourCC("PICT"), nullptr) <= 0) {
    tb::DisposeHandle(h);
    return -1;
  }
  auto pict = reinterpret_cast<tb::PicHandle>(h);
  tb::Rect frame{};
  int64_t red = -2;
  tb::GWorldPtr world = nullptr;
  const bool framed = tb::GetPictureFrame(pict, &frame);
  Finding("copied frame", std::to_string(framed) + " " + std::to_string(frame.right - frame.left) + "x" +
                              std::to_string(frame.bottom - frame.top));
  if (framed && frame.right - frame.left < 4000 && frame.bottom - frame.top < 4000) {
    const tb::Rect bounds{0, 0, static_cast<int16_t>(frame.bottom - frame.top),
                          static_cast<int16_t>(frame.right - frame.left)};
    if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == 0 && world != nullptr) {
      tb::CGrafPtr port = nullptr;
      tb::GDHandle device = nullptr;
      tb::GetGWorld(&port, &device);
      tb::SetGWorld(world, nullptr);
      tb::EraseRect(&bounds);
      tb::DrawPicture(pict, &bounds);
      tb::SetGWorld(port, device);
      red = 0;
      tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
      const int32_t rowBytes = (*pm)->rowBytes & 0x3FFF;
      for (int v = 0; v < bounds.bottom; ++v) {
        const auto* row = reinterpret_cast<const uint8_t*>((*pm)->baseAddr) + static_cast<size_t>(v) * rowBytes;
        for (int x = 0; x < bounds.right; ++x) red += row[4 * x + 1] > 200 && row[4 * x + 2] < 60 && row[4 * x + 3] < 60;
      }
      tb::DisposeGWorld(world);
    }
  }
  tb::DisposeHandle(h);
  return red;
}

// Another program's drawing of nothing but copied pixels: pasted without a question as a picture
// element that shows them where they lie in the picture; then selected and copied, its pixels are in
// the clipboard's picture.
void PastePixelDrawing() {
  Then([] {
    PutPicture(RecordDrawing(DrawRedBlock));
    tb::AnswerModal(kConvertAlert, {tb::ClickItem(kConvertItem)});
    Paste(Coord{0, 0}, Coord{0, 0}, [] {
      NoteElems("pixels");
      // The block covers x 50-90 of 300 and y 50-80 of 200: a part well inside it, and a part of the
      // same size beside it (what the plan shows there anyway, the grid, shows in both).
      Finding("pixels red block", InkOfPictPart(0.19, 0.28, 0.28, 0.37));
      Finding("pixels beside block", InkOfPictPart(0.34, 0.28, 0.43, 0.37));
      e2e::NoteModals();
      if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        tb::ZeroScrap();
        if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) Finding("no select all item", "");
        Settled([] {
          if (!e2e::ScriptMenuChoice(kEditMenu, kCopyItem)) Finding("no copy item", "");
          Settled([] {
            Finding("copied red", RedInClipboardPicture());
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

bool AskedToConvert(const e2e::RunResult& r) {
  for (const std::string& m : r.All("modal")) {
    if (m.find("761") != std::string::npos) return true;
  }
  return false;
}

class PicturePasteProgram : public e2e::ProgramTest {};

TEST_F(PicturePasteProgram, ADrawingIsConvertedByTheTableOrPastedAsAPicture) {
  const e2e::RunResult r = Run(ConvertDrawing);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("converted lines"), 1 + 4 + 4) << r.Describe();
  EXPECT_EQ(r.Int("converted circles"), 1) << r.Describe();
  EXPECT_EQ(r.Int("converted arcs"), 0) << "corners of 20 x 40 pixels are no arcs\n" << r.Describe();
  EXPECT_EQ(r.Int("converted fills"), 1) << r.Describe();
  EXPECT_EQ(r.Int("converted texts"), 1) << r.Describe();
  EXPECT_EQ(r.Int("converted pictures"), 0) << r.Describe();
  // The drawing at its physical size: the 80 pixels of the rounded rectangle's top side at the
  // reference device's size per pixel, at the plan's scale (within two pixels of the window for the
  // rounding of its frame).
  const double pixel = std::stod(r.Get("converted pixel"));
  const double scale = std::stod(r.Get("converted scale"));
  const double mPerPx = std::stod(r.Get("converted metres per pixel"));
  EXPECT_NEAR(std::stod(r.Get("converted first line")), 80 * mPerPx * scale, 2 * pixel) << r.Describe();
  // One undo step takes all of it back.
  for (const char* kind : {"lines", "circles", "fills", "texts"}) {
    EXPECT_EQ(r.Int(std::string("undone ") + kind), 0) << kind << "\n" << r.Describe();
  }
  // Declined: one picture element of the picture's frame in pixels, nothing converted.
  EXPECT_EQ(r.Int("declined pictures"), 1) << r.Describe();
  EXPECT_EQ(r.Int("declined lines"), 0) << r.Describe();
  EXPECT_NEAR(std::stod(r.Get("declined picture width")), 300, 1.01) << r.Describe();
  EXPECT_NEAR(std::stod(r.Get("declined picture height")), 200, 1.01) << r.Describe();
  // Declined with a marquee: the picture element covers the marquee's box (within a pixel).
  EXPECT_EQ(r.Int("at marquee pictures"), 1) << "the declined one was undone\n" << r.Describe();
  const std::vector<std::string> box = r.All("at marquee picture box");
  ASSERT_EQ(box.size(), 4u) << r.Describe();
  const double px = std::stod(r.Get("at marquee pixel"));
  const double want[4] = {1, 1, 4, 3};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::stod(box[static_cast<size_t>(i)]), want[i], 1.5 * px) << i << "\n" << r.Describe();
}

TEST_F(PicturePasteProgram, BitmapsArePicturesWithoutAskingAndMarkedDrawingsAreRefused) {
  const e2e::RunResult r = Run(PasteBitmap);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("bitmap pictures"), 1) << r.Describe();
  EXPECT_EQ(r.Int("bitmap lines"), 0) << r.Describe();
  EXPECT_NEAR(std::stod(r.Get("bitmap picture width")), 40, 1.01) << r.Describe();
  EXPECT_NEAR(std::stod(r.Get("bitmap picture height")), 30, 1.01) << r.Describe();
  EXPECT_FALSE(AskedToConvert(r)) << "a bitmap holds no drawing to convert\n" << r.Describe();
  // The marked drawing and the empty clipboard: alerts, nothing made.
  EXPECT_EQ(r.Int("marked lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("marked pictures"), 1) << r.Describe();
  EXPECT_EQ(r.Int("empty pictures"), 1) << r.Describe();
  bool marked = false, empty = false;
  for (const std::string& m : r.All("modal")) {
    marked = marked || (m.find("another version") != std::string::npos && m.find("(4)") != std::string::npos);
    empty = empty || m.find("nothing that can be pasted") != std::string::npos;
  }
  EXPECT_TRUE(marked) << r.Describe();
  EXPECT_TRUE(empty) << r.Describe();
}

// The block is 1200 pixels of the picture; the copy's frame is the selection's box at the plan's
// scale, so the copied picture holds it at that scale: some hundreds of red pixels at least.
TEST_F(PicturePasteProgram, ADrawingOfPixelsPastesAsAPictureThatShowsThemAndCopiesThem) {
  const e2e::RunResult r = Run(PastePixelDrawing);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("pixels pictures"), 1) << r.Describe();
  EXPECT_EQ(r.Int("pixels lines") + r.Int("pixels fills"), 0) << r.Describe();
  EXPECT_FALSE(AskedToConvert(r)) << "copied pixels are no drawing to convert\n" << r.Describe();
  EXPECT_GT(r.Int("pixels red block"), 4 * r.Int("pixels beside block") + 10)
      << "the picture element shows the copied pixels\n" << r.Describe();
  EXPECT_GT(r.Int("copied red"), 100) << "the copy's picture holds the element's pixels\n" << r.Describe();
}

}  // namespace

}  // namespace picture_paste_program_test
