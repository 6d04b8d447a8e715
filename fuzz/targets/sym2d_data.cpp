// 2D symbol data as a part file's 2DDR section or a script run hands them on: recounted, boxed,
// moved, walked by the plan drawing's record readers, replayed into a collect context and placed.
// Every walk must stay inside the data and leave a header that describes what is there.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "library/out2d_collector.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/memory.h"

namespace {

void ReadEveryRecord(tb::Handle h, const Transf* tr) {
  int32_t cursor = SymbolWalkStart(), at = 0;
  SymbolRecHead head{};
  while (NextSymbolRec(h, &cursor, &at, &head)) {
    if (at < kSym2DHeaderSize || head.length <= 0 || head.length > GetHdlSize(h) - at) std::abort();
    Coord pt{};
    Line line;
    Arc arc;
    SymbolText text;
    SymbolFill fill;
    SymbolSpline spline;
    SymbolPicture pict{};
    HotFromSym2D(h, at, &pt, tr);
    LineFromSym2D(h, at, &line, 0, 0, tr);
    ArcFromSym2D(h, at, &arc, 3, 0, tr);
    WordFromSym2D(h, at, &text, 0, 2, tr);
    if (HatchFromSym2D(h, at, &fill, 0, 0, tr)) {
      if (fill.ends.back() != fill.desc.pointCount || fill.coords.size() != fill.ends.back() + 1u) std::abort();
    }
    SplineFromSym2D(h, at, &spline, 0, 0, tr);
    PictFromSym2D(h, at, &pict, tr);
    if (pict.data != nullptr) DisposeHdl(pict.data);
  }
}

}  // namespace

MX_FUZZ_TARGET(sym2d_data) {
  // A drawing item that cannot be taken may still ask the user somewhere: the screen answers it.
  const mxfuzz::AnsweringScreen screen;
  tb::Handle h = NewHdl(static_cast<int32_t>(size));
  if (h == nullptr) return 0;
  if (size > 0) std::memcpy(*h, data, size);
  Transf mirror{};
  InitTransf(&mirror);
  mirror.m11 = -2.0;
  mirror.m22 = 0.5;
  mirror.tx = 3.0;
  ReadEveryRecord(h, nullptr);
  ReadEveryRecord(h, &mirror);
  RecountSym2D(h);
  if (GetHdlSize(h) >= kSym2DHeaderSize) {
    Sym2DHeader head;
    std::memcpy(&head, *h, sizeof head);
    if (head.endOffset < kSym2DHeaderSize || head.endOffset > GetHdlSize(h)) std::abort();
    int32_t total = 0;
    for (int32_t c : head.counts) total += c;
    if (static_cast<size_t>(total) > Sym2DKinds(h).size()) std::abort();
  }
  std::vector<Coord> border;
  CalcSym2DBox(h, &border);
  OffsetSym2D(h, Coord{1.5, -2.0});
  MapSym2DFonts(h, [](const char* name) { return static_cast<int16_t>(std::strlen(name)); });
  // The data as a running part's symbol, replayed whole into a collect context.
  if (PushOut2DContext(true, false, 0, nullptr, 0) == 0) {
    tb::Handle copy = CopySym2DData(h);
    if (copy != nullptr) PushOut2DCall(copy, 0);
    ReplaySym2DFragments(true, 0, 4, 2, 7);
    tb::Handle out = TakeOut2DData(false);
    if (out != nullptr) {
      if (CloseSym2D(out) == 0) ReadEveryRecord(out, nullptr);
      DisposeHdl(out);
    }
    PopOut2DContext();
  }
  // Hotspots added on the border and a fill made through them: the result still walks whole.
  if (tb::Handle copy = CopySym2DData(h); copy != nullptr) {
    Coord origin{};
    int32_t added = 0;
    if (AddSym2DHotspots(copy, true, &origin, &added) == 0) {
      FillFromSym2DHotspots(copy, 3);
      ReadEveryRecord(copy, nullptr);
    }
    DisposeHdl(copy);
  }
  DisposeHdl(h);
  return 0;
}

MX_FUZZ_SEEDS(sym2d_data) {
  auto add = [&](const char* name, tb::Handle h) {
    if (h == nullptr) return;
    out.Add(name, std::string(*h, static_cast<size_t>(GetHdlSize(h))));
    DisposeHdl(h);
  };
  tb::Handle origin = NewHdl(0);
  NewSym2DData(origin, true, true);
  add("seed-origin-and-stamp", origin);
  // A symbol as a 2D script run draws it.
  if (PushOut2DContext(true, false, 0, nullptr, 0) == 0) {
    Out2DHotspot(1, 1, 0.0, 0.0);
    Out2DLine(2, 1, 1, 0.0, 0.0, 0.9, 0.0);
    Out2DArc(2, 1, 1, 0.0, 0.0, Coord{0.9, 0.0}, Coord{0.0, 0.9});
    Out2DCircle(3, 1, 1, 0.5, 0.5, 0.25);
    Out2DText(1, 1, 5, 0, 0, 1, 0.2, 0.3, 2.5, 0.0, 0.3, 1.5707963, "Door\nleft", 0);
    const Coord tri[3] = {{0, 0}, {1, 0}, {1, 1}};
    const double bulge[3] = {0.0, 0.5, 0.0};
    Out2DPolyFill(0, 4, 1, 65, 3, tri, bulge);
    const Coord pts[3] = {{0, 0}, {0.5, 0.8}, {1.0, 0.0}};
    Out2DSpline(1, 1, 1, 0, 3, pts, nullptr);
    tb::Handle drawn = TakeOut2DData(false);
    if (drawn != nullptr) CloseSym2D(drawn);
    add("seed-script-run", drawn);
    PopOut2DContext();
  }
  add("seed-builder-picture", SymbolBuilder(Box{0, 0, 1, 1}).AddPicture(Box{0, 0, 1, 1}, {1, 2, 3}).ToHandle());
}
