// Ports: XOR feedback, clipping, the origin, scrolling and the bottleneck procedures.
#include <functional>
#include <vector>

#include "quickdraw_test_fixture.h"

namespace quickdraw_port_test {

namespace {

using namespace qdtest;

// Draws into the test world through the port's public calls, then reads pixels back to check what
// changed. The tests cover XOR drawn twice, clipping against extreme coordinates, a moved origin,
// scrolling, replaced drawing procedures and the standard patterns. Pen, colour, clip and origin
// are state of the current port and carry over from call to call, so the order of set-up calls
// matters. Points are written v first, while rectangles made with R are left, top, right, bottom.
class Port : public QuickDrawTest {
 protected:
  // Draws something colourful to XOR over.
  void Scenery() {
    const tb::Rect a = R(0, 0, 40, 30), b = R(20, 10, 64, 48);
    tb::RGBForeColor(&kBlue);
    // PaintOval uses the current pen pattern and mode, so the pen must be normal when this runs.
    tb::PaintOval(&a);
    tb::RGBForeColor(&kRed);
    tb::FillRect(&b, &tb::qd.ltGray);
    tb::RGBForeColor(&kBlack);
  }
};

TEST_F(Port, EveryShapeDrawnTwiceInXorRestoresThePixels) {
  tb::RgnHandle rgn = tb::NewRgn();
  tb::SetRectRgn(rgn, 3, 3, 30, 9);
  tb::RgnHandle other = tb::NewRgn();
  tb::SetRectRgn(other, 10, 0, 14, 40);
  tb::UnionRgn(rgn, other, rgn);
  // Between OpenPoly and ClosePoly the lines are recorded, not drawn. The first and third edges
  // cross, so the fill has to handle a self-crossing outline.
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(5, 40);
  tb::LineTo(60, 2);
  tb::LineTo(50, 45);
  tb::LineTo(2, 10);
  tb::LineTo(5, 40);
  tb::ClosePoly();
  const tb::Rect r = R(6, 5, 51, 37);
  const unsigned char text[] = "\x05Xor 1";
  // Each entry runs twice in a row, so the line entries begin with MoveTo; otherwise the second
  // pass would start where the first ended. The lambdas hold references to r, poly and rgn, which
  // must stay alive until the loops finish.
  const std::vector<std::pair<const char*, std::function<void()>>> shapes = {
      {"line", [] { tb::MoveTo(1, 2); tb::LineTo(60, 44); }},
      {"wide line", [] { tb::PenSize(3, 2); tb::MoveTo(60, 1); tb::LineTo(2, 40); }},
      {"frame rect", [&] { tb::FrameRect(&r); }},
      {"paint rect", [&] { tb::PaintRect(&r); }},
      {"frame oval", [&] { tb::PenSize(2, 2); tb::FrameOval(&r); }},
      {"paint oval", [&] { tb::PaintOval(&r); }},
      {"round rect", [&] { tb::FrameRoundRect(&r, 12, 8); }},
      {"arc", [&] { tb::PaintArc(&r, 30, 200); }},
      {"frame arc", [&] { tb::FrameArc(&r, -10, 100); }},
      {"poly", [&] { tb::PaintPoly(poly); }},
      {"frame poly", [&] { tb::FramePoly(poly); }},
      {"region", [&] { tb::PaintRgn(rgn); }},
      {"frame region", [&] { tb::PenSize(2, 1); tb::FrameRgn(rgn); }},
  };
  const tb::Pattern* patterns[] = {&tb::qd.black, &tb::qd.gray, &tb::qd.dkGray};
  for (const tb::Pattern* pat : patterns) {
    for (const auto& [name, draw] : shapes) {
      Scenery();
      const std::vector<uint8_t> before = Snapshot();
      // PenNormal resets size, mode and pattern together, so it has to come before PenMode and
      // PenPat.
      tb::PenNormal();
      tb::PenMode(tb::patXor);
      tb::PenPat(pat);
      draw();
      // Without this check, a shape that drew nothing would pass the restore test.
      EXPECT_NE(Snapshot(), before) << name << " changed nothing";
      tb::PenMode(tb::patXor);
      tb::PenPat(pat);
      draw();
      EXPECT_EQ(Snapshot(), before) << name;
      // Leaves XOR mode so that the next Scenery paints its oval plainly.
      tb::PenNormal();
    }
  }
  // Inverting, text and copies in source XOR.
  Scenery();
  const std::vector<uint8_t> before = Snapshot();
  tb::InvertOval(&r);
  tb::InvertOval(&r);
  tb::TextMode(tb::srcXor);
  tb::MoveTo(4, 30);
  tb::DrawString(text);
  // DrawString advances the pen, so the second copy of the text needs the same starting point
  // again.
  tb::MoveTo(4, 30);
  tb::DrawString(text);
  // The two squares do not overlap, so the first copy leaves its source intact and the second XORs
  // in the same pixels.
  const tb::Rect from = R(0, 0, 20, 20), to = R(30, 20, 50, 40);
  tb::CopyBits(Bits(), Bits(), &from, &to, tb::srcXor, nullptr);
  EXPECT_NE(Snapshot(), before);
  tb::CopyBits(Bits(), Bits(), &from, &to, tb::srcXor, nullptr);
  EXPECT_EQ(Snapshot(), before);
  tb::KillPoly(poly);
  tb::DisposeRgn(rgn);
  tb::DisposeRgn(other);
}

TEST_F(Port, NothingIsDrawnOutsideTheClipAndVisibleRegions) {
  MakeWorld(32, R(0, 0, 40, 40));
  tb::RgnHandle vis = tb::NewRgn();
  tb::SetRectRgn(vis, 5, 5, 35, 35);
  // Copies the shape into the port's own region; the test still owns vis and disposes of it.
  tb::CopyRgn(vis, world_->visRgn);
  tb::RgnHandle clip = tb::NewRgn(), hole = tb::NewRgn();
  tb::SetRectRgn(clip, 0, 0, 30, 30);
  tb::SetRectRgn(hole, 12, 12, 18, 18);
  tb::DiffRgn(clip, hole, clip);
  tb::SetClip(clip);
  // A pixel must be in both regions: (2,2) is in the clip but not visible, (32,32) is visible but
  // not in the clip, and (14,14) falls in the hole.
  auto allowed = [](int h, int v) { return h >= 5 && h < 30 && v >= 5 && v < 30 && !(h >= 12 && h < 18 && v >= 12 && v < 18); };

  // The ends of the 16-bit range: a rectangle between them is 65535 wide, more than int16_t holds,
  // so sizes need wider arithmetic.
  const int16_t far = 32767, nfar = -32768;
  const tb::Rect huge = R(nfar, nfar, far, far);
  const tb::Rect off = R(-30000, -30000, 32000, 31000);
  tb::PenSize(far, far);
  tb::MoveTo(nfar, nfar);
  tb::LineTo(far, far);
  tb::PenSize(200, 3);
  tb::MoveTo(nfar, 20);
  tb::LineTo(far, 1);
  tb::PenNormal();
  tb::PaintRect(&huge);
  tb::PenSize(1000, 1000);
  tb::FrameOval(&huge);
  tb::PaintOval(&off);
  tb::PaintArc(&off, 10, 300);
  tb::FrameRoundRect(&huge, far, far);
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(nfar, nfar);
  tb::LineTo(far, 0);
  tb::LineTo(0, far);
  tb::LineTo(nfar, nfar);
  tb::ClosePoly();
  tb::PaintPoly(poly);
  tb::FramePoly(poly);
  tb::KillPoly(poly);
  tb::TextSize(400);
  tb::MoveTo(-100, 30);
  tb::DrawString(reinterpret_cast<const unsigned char*>("\x04WWWW"));
  const tb::Rect src = R(-500, -500, 500, 500);
  tb::CopyBits(Bits(), Bits(), &src, &huge, tb::srcCopy, nullptr);
  tb::ScrollRect(&huge, 7, -3, nullptr);
  tb::InvertRect(&huge);

  bool anyInside = false;
  for (int v = 0; v < 40; ++v) {
    for (int h = 0; h < 40; ++h) {
      if (!allowed(h, v)) {
        EXPECT_FALSE(IsInk(h, v)) << h << "," << v;
      } else {
        anyInside = anyInside || IsInk(h, v);
      }
    }
  }
  // A port that drew nothing at all would satisfy the loop above, so some ink is required inside.
  EXPECT_TRUE(anyInside);
  tb::DisposeRgn(vis);
  tb::DisposeRgn(clip);
  tb::DisposeRgn(hole);
}

TEST_F(Port, SetOriginMovesTheLocalPlaneButNotTheClip) {
  const tb::Rect clipR = R(0, 0, 20, 20);
  tb::ClipRect(&clipR);
  tb::SetOrigin(100, 50);
  EXPECT_EQ(world_->portRect.left, 100);
  EXPECT_EQ(world_->portRect.top, 50);
  const tb::Rect r = R(100, 50, 104, 53);  // the world's top-left pixels
  tb::PaintRect(&r);
  EXPECT_TRUE(Ink().empty()) << "the clip stays at local (0,0)-(20,20), now outside the map";
  const tb::Rect wide = R(-32767, -32767, 32767, 32767);
  tb::ClipRect(&wide);
  tb::PaintRect(&r);
  EXPECT_EQ(Ink().size(), 12u);
  EXPECT_TRUE(IsInk(100, 50));
  // With the origin at (100,50), h 110 becomes 10 and v 60 becomes 10.
  tb::Point p{60, 110};
  tb::LocalToGlobal(&p);
  EXPECT_EQ(p.h, 10);
  EXPECT_EQ(p.v, 10);
  tb::GlobalToLocal(&p);
  EXPECT_EQ(p.h, 110);
  tb::SetOrigin(0, 0);
}

TEST_F(Port, ScrollRectMovesPixelsAndErasesWhatItUncovers) {
  const tb::Rect dot = R(10, 10, 12, 12);
  tb::PaintRect(&dot);
  const tb::Rect area = R(5, 5, 30, 30);
  tb::RgnHandle update = tb::NewRgn();
  tb::ScrollRect(&area, 4, 3, update);
  EXPECT_FALSE(IsInk(10, 10));
  EXPECT_TRUE(IsInk(14, 13));
  EXPECT_TRUE(IsInk(15, 14));
  // The dot is 2 by 2, so four pixels mean it moved whole and left no copy behind.
  EXPECT_EQ(Ink().size(), 4u);
  // The update region is the strip the pixels left: the top 3 rows and left 4 columns of the area.
  tb::RgnHandle want = tb::NewRgn(), strip = tb::NewRgn();
  tb::SetRectRgn(want, 5, 5, 30, 8);
  tb::SetRectRgn(strip, 5, 5, 9, 30);
  tb::UnionRgn(want, strip, want);
  EXPECT_TRUE(tb::EqualRgn(update, want));
  tb::DisposeRgn(update);
  tb::DisposeRgn(want);
  tb::DisposeRgn(strip);
}

// Replacement bottlenecks see every call and can stand in for drawing.
std::vector<tb::Point> gLines;
// The logs are globals because a bottleneck is a plain function pointer and cannot carry a test's
// own state.
std::vector<tb::GrafVerb> gRectVerbs;
void CountLine(tb::Point p) { gLines.push_back(p); }
// Unlike CountLine, this passes the call on to StdRect, so rectangles still appear.
void CountRect(tb::GrafVerb verb, const tb::Rect* r) {
  gRectVerbs.push_back(verb);
  tb::StdRect(verb, r);
}

TEST_F(Port, BottleneckTablesCanBeReplaced) {
  gLines.clear();
  gRectVerbs.clear();
  tb::CQDProcs procs;
  // Fills the whole table first, so the entries not replaced below keep their standard procedures.
  tb::SetStdCProcs(&procs);
  EXPECT_EQ(procs.lineProc, &tb::StdLine);
  EXPECT_EQ(procs.textProc, &tb::StdText);
  procs.lineProc = CountLine;
  procs.rectProc = CountRect;
  // The port keeps the table's address, so procs must outlive every drawing call made through it.
  world_->grafProcs = &procs;
  tb::MoveTo(2, 2);
  tb::LineTo(20, 2);
  tb::Line(0, 10);
  EXPECT_TRUE(Ink().empty()) << "the replacement draws nothing";
  ASSERT_EQ(gLines.size(), 2u);
  // Line takes an offset but the procedure receives the end point: v 2 plus 10 gives 12.
  EXPECT_EQ(gLines[1].v, 12);
  tb::Point pen;
  tb::GetPen(&pen);
  // CountLine does not touch the pen, so LineTo and Line must move it themselves.
  EXPECT_EQ(pen.h, 20);
  EXPECT_EQ(pen.v, 12);
  const tb::Rect r = R(1, 1, 9, 9);
  tb::FrameRect(&r);
  tb::FillRect(&r, &tb::qd.gray);
  EXPECT_EQ(gRectVerbs, (std::vector<tb::GrafVerb>{tb::kQDGrafVerbFrame, tb::kQDGrafVerbFill}));
  EXPECT_FALSE(Ink().empty());
  world_->grafProcs = nullptr;

  // StdLine called directly moves the pen, so a path of StdLine calls closes.
  Clear();
  tb::MoveTo(5, 30);
  tb::StdLine(tb::Point{5, 30});   // to h 30, v 5
  tb::StdLine(tb::Point{25, 40});  // to h 40, v 25
  tb::StdLine(tb::Point{30, 5});   // back to the start
  tb::GetPen(&pen);
  EXPECT_EQ(pen.h, 5);
  EXPECT_EQ(pen.v, 30);
  // The last segment runs from h 40, v 25 to h 5, v 30; at h 22 it has risen by 18/7, giving v
  // 27.57, which rounds to 28.
  EXPECT_TRUE(IsInk(22, 28)) << "a pixel of the closing segment";
  EXPECT_TRUE(IsInk(30, 5));
}

TEST_F(Port, EmulationFlagsAndStandardPatterns) {
  EXPECT_EQ(emu::bPatXorMode, 0) << "patterned XOR is drawn exactly";
  EXPECT_EQ(tb::qd.gray.pat[0], 0xAA);
  EXPECT_EQ(tb::qd.gray.pat[1], 0x55);
  EXPECT_EQ(tb::qd.ltGray.pat[0], 0x88);
  EXPECT_EQ(tb::qd.dkGray.pat[0], 0x77);
  EXPECT_EQ(tb::qd.black.pat[7], 0xFF);
  // The built-in system list runs from black to white, each shade lighter.
  int previous = 65;
  // Items count from 1. The starting value of 65 is one above the 64 bits of a pattern, so solid
  // black passes the first strict comparison.
  for (int16_t i = 1; i <= 9; ++i) {
    tb::Pattern p{};
    tb::GetIndPattern(&p, tb::sysPatListID, i);
    int bits = 0;
    for (uint8_t row : p.pat) bits += __builtin_popcount(row);
    EXPECT_LT(bits, previous) << "item " << i;
    previous = bits;
  }
  EXPECT_EQ(previous, 0);
  tb::Pattern untouched{{1, 2, 3, 4, 5, 6, 7, 8}};
  // An index past the end of the list must leave the caller's pattern as it was.
  tb::GetIndPattern(&untouched, tb::sysPatListID, 99);
  EXPECT_EQ(untouched.pat[3], 4);
}

}  // namespace

}  // namespace quickdraw_port_test
