// Converting a pasted picture into plan elements: drawings recorded by the picture recording are
// played through the conversion procedures into an empty plan at 1 cm a pixel, and what each shape
// gives is checked against the conversion table; the pen and fill matching, the layer fallback, the
// joining of text pieces and the scan that tells vector drawing from bitmaps and reads the mark of a
// plan's copied drawing.
#include "planfile/pict_paste.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "settings/default_settings.h"
#include "support/undo_fixture.h"
#include "tools/line_services.h"

namespace pict_paste_test {

namespace {

const tb::Rect kFrame{0, 0, 300, 400};

struct Counts {
  int32_t lines, arcs, circles, fills, texts;
  bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
  *os << "lines " << c.lines << " arcs " << c.arcs << " circles " << c.circles << " fills " << c.fills << " texts "
      << c.texts;
}

int32_t Live(ElemTypeCode type) {
  int32_t n = 0;
  const int32_t count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
  return n;
}

Counts Made() { return Counts{Live(kLineType), Live(kArcType), Live(kCircType), Live(kHatchType), Live(kWordType)}; }

class PictPaste : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ResetLineToolSets();
    ResetToolDefaults();
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &kFrame, nullptr, nullptr, 0), 0);
    tb::GetGWorld(&port_, &device_);
    tb::SetGWorld(world_, nullptr);
    // 1 cm a pixel, pixel (0, 0) at the model point (0, 3).
    SetScreenMapping(0.01, 0.01, 0.0, 3.0);
  }
  void TearDown() override {
    tb::SetGWorld(port_, device_);
    tb::DisposeGWorld(world_);
    ResetScreenMapping();
    UndoFixture::TearDown();
  }

  // A recorded drawing, converted at its own frame.
  static void Convert(const std::function<void()>& draw) {
    tb::PicHandle pict = tb::OpenPicture(&kFrame);
    ASSERT_NE(pict, nullptr);
    draw();
    tb::ClosePicture();
    ConvertPicture(pict, kFrame);
    tb::KillPicture(pict);
  }
  static void Scan(const std::function<void()>& draw) {
    tb::PicHandle pict = tb::OpenPicture(&kFrame);
    ASSERT_NE(pict, nullptr);
    draw();
    tb::ClosePicture();
    ScanPicture(pict, kFrame);
    tb::KillPicture(pict);
  }
  template <typename T>
  static T First(ElemTypeCode type) {
    T rec;
    std::memcpy(&rec, GetElemRec(type, 1), sizeof rec);
    return rec;
  }
  static int16_t AddPen(const char* name, uint16_t r, uint16_t g, uint16_t b) {
    PenRec pen{};
    pen.width = 0.25f;
    pen.rgb[0] = r;
    pen.rgb[1] = g;
    pen.rgb[2] = b;
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrPen, name, 0, reinterpret_cast<const char*>(&pen) + kAttrHeadSize,
                          sizeof pen - kAttrHeadSize, &index),
              0);
    return index;
  }
  static int16_t AddFill(const char* name, uint8_t row) {
    FillRec fill{};
    std::memset(fill.bitPattern, row, 8);
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrFill, name, 0, reinterpret_cast<const char*>(&fill) + kAttrHeadSize,
                          sizeof fill - kAttrHeadSize, &index),
              0);
    return index;
  }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
};

tb::Rect QdRect(int16_t left, int16_t top, int16_t right, int16_t bottom) { return tb::Rect{top, left, bottom, right}; }

// What each shape of the table gives.
TEST_F(PictPaste, EachShapeGivesWhatTheConversionTableSays) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    Counts want;
  };
  const std::vector<Case> cases = {
      {"a line", [] { tb::MoveTo(10, 10); tb::LineTo(50, 20); }, {1, 0, 0, 0, 0}},
      {"a zero-length line", [] { tb::MoveTo(10, 10); tb::LineTo(10, 10); }, {0, 0, 0, 0, 0}},
      {"a framed rectangle", [] { const tb::Rect r = QdRect(10, 10, 60, 40); tb::FrameRect(&r); }, {4, 0, 0, 0, 0}},
      {"a painted rectangle", [] { const tb::Rect r = QdRect(10, 10, 60, 40); tb::PaintRect(&r); }, {0, 0, 0, 1, 0}},
      {"an inverted rectangle", [] { const tb::Rect r = QdRect(10, 10, 60, 40); tb::InvertRect(&r); }, {0, 0, 0, 0, 0}},
      {"a framed oval of 100 x 96", [] { const tb::Rect r = QdRect(10, 10, 110, 106); tb::FrameOval(&r); }, {0, 0, 1, 0, 0}},
      {"a framed oval of 100 x 60", [] { const tb::Rect r = QdRect(10, 10, 110, 70); tb::FrameOval(&r); }, {0, 0, 0, 0, 0}},
      {"a painted round oval", [] { const tb::Rect r = QdRect(10, 10, 110, 110); tb::PaintOval(&r); }, {0, 0, 0, 0, 0}},
      {"corners of 20 x 40", [] { const tb::Rect r = QdRect(10, 10, 110, 80); tb::FrameRoundRect(&r, 20, 40); }, {4, 0, 0, 0, 0}},
      {"corners of 20 x 20", [] { const tb::Rect r = QdRect(10, 10, 110, 80); tb::FrameRoundRect(&r, 20, 20); }, {4, 4, 0, 0, 0}},
      {"sides shorter than the corners", [] { const tb::Rect r = QdRect(10, 10, 40, 110); tb::FrameRoundRect(&r, 40, 40); },
       {2, 4, 0, 0, 0}},
      {"a rounded rectangle that is a circle", [] { const tb::Rect r = QdRect(10, 10, 50, 50); tb::FrameRoundRect(&r, 40, 40); },
       {0, 0, 1, 0, 0}},
      {"a framed arc", [] { const tb::Rect r = QdRect(10, 10, 110, 110); tb::FrameArc(&r, 0, 90); }, {0, 1, 0, 0, 0}},
      {"a framed arc of a whole turn", [] { const tb::Rect r = QdRect(10, 10, 110, 110); tb::FrameArc(&r, 0, 360); },
       {0, 0, 1, 0, 0}},
      {"an arc of a flat oval", [] { const tb::Rect r = QdRect(10, 10, 110, 60); tb::FrameArc(&r, 0, 90); }, {0, 0, 0, 0, 0}},
      {"a painted arc", [] { const tb::Rect r = QdRect(10, 10, 110, 110); tb::PaintArc(&r, 0, 90); }, {0, 0, 0, 0, 0}},
      {"a framed open polygon",
       [] {
         tb::PolyHandle p = tb::OpenPoly();
         tb::MoveTo(10, 10);
         tb::LineTo(50, 10);
         tb::LineTo(50, 50);
         tb::ClosePoly();
         tb::FramePoly(p);
         tb::KillPoly(p);
       },
       {2, 0, 0, 0, 0}},
      {"a painted polygon",
       [] {
         tb::PolyHandle p = tb::OpenPoly();
         tb::MoveTo(10, 10);
         tb::LineTo(50, 10);
         tb::LineTo(50, 50);
         tb::ClosePoly();
         tb::PaintPoly(p);
         tb::KillPoly(p);
       },
       {0, 0, 0, 1, 0}},
      {"lines between the stop and resume comments",
       [] {
         tb::MoveTo(0, 0);
         tb::LineTo(10, 0);
         tb::PicComment(-900, 0, nullptr);
         tb::LineTo(10, 10);
         tb::PicComment(-899, 0, nullptr);
         tb::LineTo(20, 10);
       },
       {2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    UndoFixture::TearDown();
    UndoFixture::SetUp();
    Convert(c.draw);
    EXPECT_EQ(Made(), c.want) << c.what;
  }
}

// Where the elements lie: pixels of the window mapped to the model, a circle of the rectangle's
// centre and mean radius, an arc from the QuickDraw arc's end point to its start point.
TEST_F(PictPaste, ElementsLieWhereThePixelsMapTo) {
  Convert([] {
    tb::MoveTo(10, 20);
    tb::LineTo(50, 20);
    const tb::Rect round = QdRect(100, 100, 200, 196);
    tb::FrameOval(&round);
    const tb::Rect square = QdRect(200, 0, 300, 100);
    tb::FrameArc(&square, 0, 90);  // from twelve o'clock to three o'clock
  });
  ASSERT_EQ(Made(), (Counts{1, 1, 1, 0, 0}));
  const Line l = First<Line>(kLineType);
  EXPECT_NEAR(l.beg.x, 0.10, 1e-9);
  EXPECT_NEAR(l.beg.y, 2.80, 1e-9);
  EXPECT_NEAR(l.end.x, 0.50, 1e-9);
  const Circ c = First<Circ>(kCircType);
  EXPECT_NEAR(c.centre.x, 1.50, 1e-9);
  EXPECT_NEAR(c.centre.y, 3.0 - 1.48, 1e-9);
  EXPECT_NEAR(c.radius, (1.00 + 0.96) / 4, 1e-9);
  const Arc a = First<Arc>(kArcType);
  EXPECT_NEAR(a.centre.x, 2.50, 1e-9);
  EXPECT_NEAR(a.centre.y, 2.50, 1e-9);
  EXPECT_NEAR(a.radius, 0.50, 1e-9);
  // Begin at three o'clock, end at twelve: counterclockwise in the model.
  EXPECT_NEAR(a.beg.x, 3.00, 1e-9);
  EXPECT_NEAR(a.beg.y, 2.50, 1e-9);
  EXPECT_NEAR(a.end.x, 2.50, 1e-9);
  EXPECT_NEAR(a.end.y, 3.00, 1e-9);
}

// The pen of the foreground colour: the first pen within a squared distance of 0.01, else the
// nearest, the lower index of two equally near; with no pen the line tool's.
TEST_F(PictPaste, PensAreMatchedByColour) {
  LineToolSets().pen = 7;
  tb::RGBColor fg{32768, 0, 0};
  tb::RGBForeColor(&fg);
  EXPECT_EQ(NearestPen(), 7) << "no pens: the line tool's";
  AddPen("Blue", 0, 0, 65535);
  const int16_t lower = AddPen("Darker", 32768 - 13107, 0, 0);
  AddPen("Lighter", 32768 + 13107, 0, 0);
  EXPECT_EQ(NearestPen(), lower) << "two pens equally near: the lower index";
  const int16_t close = AddPen("Close", 32768 + 3000, 0, 0);
  AddPen("Exact", 32768, 0, 0);
  EXPECT_EQ(NearestPen(), close) << "the first one near enough, not the exact one after it";
  fg = tb::RGBColor{0, 0, 65000};
  tb::RGBForeColor(&fg);
  EXPECT_EQ(NearestPen(), 1);
}

// The fill of the verb's pattern; with no fill of that pattern the solid fill (not one past the last
// fill, which names none).
TEST_F(PictPaste, FillsAreMatchedByPatternOrAreSolid) {
  const int16_t stripes = AddFill("Stripes", 0xF0);
  const int16_t dots = AddFill("Dots", 0x11);
  tb::GrafPtr port = tb::qd.thePort;
  std::memset(port->pnPat.pat, 0x11, 8);
  std::memset(port->fillPat.pat, 0xF0, 8);
  std::memset(port->bkPat.pat, 0x3C, 8);
  EXPECT_EQ(FindFillPattern(tb::kQDGrafVerbPaint), dots);
  EXPECT_EQ(FindFillPattern(tb::kQDGrafVerbFill), stripes);
  const int16_t solid = FindFillPattern(tb::kQDGrafVerbErase);
  EXPECT_EQ(solid, GetSolidFillInd());
  EXPECT_NE(GetAttrRec(kAttrFill, solid), nullptr);
  // A painted polygon takes the pen pattern's fill, with the matched pen as both fill pens.
  Convert([] {
    tb::PenPat(reinterpret_cast<const tb::Pattern*>("\x11\x11\x11\x11\x11\x11\x11\x11"));
    const tb::Rect r = QdRect(0, 0, 10, 10);
    tb::PaintRect(&r);
  });
  ASSERT_EQ(Live(kHatchType), 1);
  const Hatch h = First<Hatch>(kHatchType);
  EXPECT_EQ(h.poly.fill, dots);
  EXPECT_EQ(h.poly.pointCount, 5) << "four corners and the first again";
  EXPECT_EQ(h.poly.contourCount, 1);
  EXPECT_EQ(h.hideArea, 1);
  EXPECT_EQ(h.head.state, 1);
  EXPECT_NEAR(h.box.xMax - h.box.xMin, 0.10, 1e-9);
}

// A line tool layer that is hidden gives layer 1.
TEST_F(PictPaste, AHiddenToolLayerGivesLayerOne) {
  std::vector<char> body(static_cast<size_t>(AttrFixedLength(kAttrLayer) - kAttrHeadSize), 0);
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, body.data(), static_cast<int32_t>(body.size()), &hidden), 0);
  EXPECT_TRUE(LayerUnusable(hidden));
  EXPECT_TRUE(LayerUnusable(999));
  EXPECT_FALSE(LayerUnusable(1));
  LineToolSets().layer = hidden;
  Convert([] {
    tb::MoveTo(0, 0);
    tb::LineTo(10, 0);
  });
  ASSERT_EQ(Live(kLineType), 1);
  EXPECT_EQ(First<Line>(kLineType).head.layer, 1);
}

// Text pieces between a text begin and end comment: of one font, face and size one text block of
// their lines, justified as the begin comment says; of different sizes a text each.
TEST_F(PictPaste, TextPiecesAreJoinedWhenTheyShareTheirFont) {
  auto texts = [](uint8_t just, int16_t secondSize) {
    return [just, secondSize] {
      tb::Handle begin = tb::NewHandleClear(6);
      (*begin)[0] = static_cast<char>(just);
      (*begin)[4] = 4;  // double spacing
      tb::PicComment(150, 6, begin);
      tb::DisposeHandle(begin);
      tb::TextSize(12);
      tb::MoveTo(10, 30);
      tb::DrawString(reinterpret_cast<const unsigned char*>("\x03" "one"));
      tb::TextSize(secondSize);
      tb::MoveTo(10, 50);
      tb::DrawString(reinterpret_cast<const unsigned char*>("\x03" "two"));
      tb::PicComment(151, 0, nullptr);
    };
  };
  Convert(texts(2, 12));
  ASSERT_EQ(Live(kWordType), 1);
  const Word w = First<Word>(kWordType);
  EXPECT_EQ(w.lineCount, 2);
  EXPECT_EQ(w.just, 1);
  EXPECT_EQ(w.anchorCode, 8);
  EXPECT_EQ(w.spacing, -2.0);
  EXPECT_GT(w.textSize, 0.0);
  EXPECT_NEAR(w.slant, 1.5707963267948966, 1e-12);

  UndoFixture::TearDown();
  UndoFixture::SetUp();
  Convert(texts(1, 24));
  EXPECT_EQ(Live(kWordType), 2) << "sizes differ: a text each";

  // A turned text: the begin comment's angle (degrees) gives the text's angle, clockwise negative.
  UndoFixture::TearDown();
  UndoFixture::SetUp();
  Convert([] {
    tb::Handle begin = tb::NewHandleClear(6);
    const int16_t angle = 90;
    std::memcpy(*begin + 2, &angle, 2);
    tb::PicComment(150, 6, begin);
    tb::DisposeHandle(begin);
    tb::Handle centre = tb::NewHandleClear(8);
    tb::PicComment(154, 8, centre);
    tb::DisposeHandle(centre);
    tb::MoveTo(100, 100);
    tb::DrawString(reinterpret_cast<const unsigned char*>("\x02" "up"));
    tb::PicComment(151, 0, nullptr);
  });
  ASSERT_EQ(Live(kWordType), 1);
  const Word turned = First<Word>(kWordType);
  EXPECT_NEAR(turned.angle, -1.5707963267948966, 1e-12);
  // Turned about its own pen position (a centre offset of 0), so its anchor stays near it.
  EXPECT_NEAR(turned.anchor.y, 3.0 - 1.0, 0.5);
}

// The scan: vector drawing is what the conversion makes something of; a bitmap is none; the mark
// comment of a plan's copied drawing gives its value.
TEST_F(PictPaste, TheScanTellsVectorDrawingAndReadsTheMark) {
  Scan([] {
    const tb::Rect r = QdRect(0, 0, 100, 60);
    tb::FrameOval(&r);
  });
  EXPECT_FALSE(PictHasVector()) << "a flat oval gives nothing";
  Scan([] {
    const tb::Rect r = QdRect(0, 0, 100, 96);
    tb::FrameOval(&r);
  });
  EXPECT_TRUE(PictHasVector());
  EXPECT_EQ(PictMarkValue(), 0);
  Scan([] {
    tb::Handle data = tb::NewHandle(2);
    const int16_t value = -4;
    std::memcpy(*data, &value, 2);
    tb::PicComment(-888, 2, data);
    tb::DisposeHandle(data);
  });
  EXPECT_EQ(PictMarkValue(), 4);
  // A bitmap picture draws through the bits procedure only.
  const tb::Rect bounds = QdRect(0, 0, 8, 8);
  tb::Handle bitmap = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world_), &bounds, emu::kDIBPictValue, 0);
  ASSERT_NE(bitmap, nullptr);
  ScanPicture(reinterpret_cast<tb::PicHandle>(bitmap), bounds);
  EXPECT_FALSE(PictHasVector());
  tb::DisposeHandle(bitmap);
}

}  // namespace

}  // namespace pict_paste_test
