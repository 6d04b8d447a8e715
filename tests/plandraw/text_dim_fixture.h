// A plan window's drawing state for the text and dimension drawer tests: a fresh plan database, an
// offscreen world of 400 x 300 pixels as the port, a mapping of 64 pixels per model metre (the plan
// at 1:125, so one paper millimetre is 8 pixels), empty display lists and snap grid, and readers of
// the recorded display-list records, the registered snap points and the pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "addons/exchange_text_sinks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "support/recording_plot_driver.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "support/database_fixture.h"
#include "support/window_rig.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/view_contexts.h"

namespace textdim {

// Sets up everything a drawer needs to draw into memory, and gives tests the means to read the
// result back. SetUp opens the database, resets the drawing modules, makes an offscreen world the
// current port and only then sets the mapping, the display lists and the snap grid. A test adds
// elements and calls a drawer, then looks at pixels, recorded bytes or snap points. TearDown
// releases the same state and puts the earlier port back, as nearly all of it is global and shared
// with other tests.
constexpr double kPixel = 0.015625;  // model metres per pixel
// Both steps are powers of two, 1/64 and 1/8, so multiplying them by whole pixels or millimetres
// gives exact values. The world is 6.25 by 4.6875 metres.
constexpr double kMM = 0.125;        // model metres per paper millimetre (1:125)
constexpr int16_t kWidth = 400;
constexpr int16_t kHeight = 300;

// One display-list record as recorded: its header and all its bytes.
struct Rec {
  DispRec h;
  std::vector<uint8_t> bytes;
  // Copies no more than the shorter of the two sizes, so a record shorter than T leaves the rest
  // of the result zero. T must be a plain struct that can be filled byte by byte.
  template <class T>
  T As() const {
    T v{};
    std::memcpy(&v, bytes.data(), std::min(sizeof v, bytes.size()));
    return v;
  }
};

class PlanDrawFixture : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    InitDrawProcs();
    ResetScreenView();
    ResetDrawTarget();
    ResetDisplayOptions();
    ResetPlotDriver();
    ResetExchangeTextSinks();
    ClearStandInCalls();
    ClearUserBreak();
    tb::FlushEvents(tb::everyEvent, 0);
    // The current port is saved before the world replaces it, since TearDown has to give it back.
    tb::GetGWorld(&savedPort_, &savedDevice_);
    // Toolbox rectangles run top, left, bottom, right, hence the height before the width.
    const tb::Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
    // Must follow the port switch, as erasing works on whatever port is current.
    Clear();
    CurDrawScale() = DrawScaleRec{125, kMM};
    // The last two values place the model's y 4.6875 at the top row, so y grows upward while rows
    // grow downward.
    SetScreenMapping(kPixel, kPixel, 0.0, kHeight * kPixel);
    SetShownRect(Box{0.0, 0.0, kWidth * kPixel, kHeight * kPixel});
    SetDefPlanFont(tb::kFontIDHelvetica);
    SetPlanFractFonts(true);  // as every plan redraw does
    ForgetPenFore();
    InitDispLists();
    // The map has to exist before the grid is laid out over the port's bounds; TearDown lets them
    // go in the reverse order.
    ASSERT_TRUE(NewSnapGridMap());
    ASSERT_TRUE(InitSnapGrid(&bounds));
  }
  void TearDown() override {
    DisposeDispLists();
    ResetDispListModule();
    DisposeSnapGrid();
    DisposeSnapGridMap();
    // The earlier port returns before the world is disposed of, so that the current port never
    // refers to a world that is gone.
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    ResetDrawTarget();
    ResetDisplayOptions();
    ResetScreenView();
    ResetPlotDriver();
    ResetExchangeTextSinks();
    ClearUserBreak();
    ForgetPenFore();
    ResetFractFonts();
    DatabaseFixture::TearDown();
  }

  static int16_t H(double x) { return XToPix(x); }
  static int16_t V(double y) { return YToPix(y); }

  void Clear() {
    const tb::Rect b{0, 0, kHeight, kWidth};
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    // Erasing fills with the background colour, so white is set first. It stays set as the port's
    // background afterwards.
    tb::RGBBackColor(&white);
    tb::EraseRect(&b);
  }
  bool IsInk(int h, int v) const {
    if (h < 0 || v < 0 || h >= kWidth || v >= kHeight) return false;
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    // A row's length lies in the lower 14 bits of rowBytes, the upper bits being flags. Each pixel
    // takes four bytes, an unused one and then red, green and blue, so anything but full white
    // counts as ink.
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
    return !(row[4 * h + 1] == 0xFF && row[4 * h + 2] == 0xFF && row[4 * h + 3] == 0xFF);
  }
  // Right and bottom are exclusive, as in a toolbox rectangle.
  int InkIn(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int v = top; v < bottom; ++v) {
      for (int h = left; h < right; ++h) n += IsInk(h, v) ? 1 : 0;
    }
    return n;
  }
  int Ink() const { return InkIn(0, 0, kWidth, kHeight); }
  std::vector<uint8_t> Pixels() const {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    const auto* p = reinterpret_cast<const uint8_t*>(pm.baseAddr);
    // Whole rows are copied, with any padding behind the 1600 bytes of pixels, so two copies
    // compare well only when taken from the same world.
    return std::vector<uint8_t>(p, p + static_cast<size_t>(pm.rowBytes & 0x3FFF) * kHeight);
  }

  // Every record of a list, groups entered (the group record itself listed first).
  static std::vector<Rec> Records(const DispList& list) {
    std::vector<Rec> out;
    if (list.data == nullptr) return out;
    const auto* base = reinterpret_cast<const uint8_t*>(*list.data);
    int32_t at = 0;
    while (at + static_cast<int32_t>(sizeof(DispRec)) <= list.used) {
      DispRec h;
      std::memcpy(&h, base + at, sizeof h);
      const bool group = IsDispGroupOpcode(h.opcode);
      // A group's size would skip its members, so the walk steps over just its 16-byte header and
      // meets them next. Other records are passed by their full size.
      const int32_t own = group ? 16 : h.size;
      // A size of zero or below would never advance, and one past the used bytes would read
      // outside the list, so either ends the walk with what was found so far.
      if (own <= 0 || at + own > list.used) break;
      out.push_back(Rec{h, std::vector<uint8_t>(base + at, base + at + own)});
      at += own;
    }
    return out;
  }
  static std::vector<Rec> RecordsOf(int16_t opcode) {
    std::vector<Rec> out;
    for (const Rec& r : Records(DispListOf(opcode))) {
      if (r.h.opcode == opcode) out.push_back(r);
    }
    return out;
  }

  // Every registered snap point.
  static std::vector<SnapPointEntry> SnapPoints() {
    std::vector<SnapPointEntry> out;
    for (int32_t k = 0; k < kSnapCells; ++k) {
      const SnapCellHdr* c = SnapCellAt(k);
      // Cells without a header are skipped; the others hold a run of entries beginning at first.
      if (c == nullptr) continue;
      for (int32_t i = 0; i < c->count; ++i) {
        if (const SnapPointEntry* e = SnapPointAt(c->first + i)) out.push_back(*e);
      }
    }
    return out;
  }
  static std::vector<int16_t> SnapSubs(uint8_t kind, int32_t index) {
    std::vector<int16_t> subs;
    for (const SnapPointEntry& e : SnapPoints()) {
      if (e.ref.kind == kind && e.ref.index == index) subs.push_back(e.ref.sub);
    }
    std::sort(subs.begin(), subs.end());
    return subs;
  }

  // A live note on story 0, layer 1.
  static int32_t AddNote(Coord pos, float size, const char* text, double angle = 0.0, const char* raised = "") {
    const int32_t ind = AddRecord(kNoteType, 1);
    auto* n = reinterpret_cast<Note*>(GetElemRec(kNoteType, ind));
    n->pos = pos;
    n->size = size;
    // A slant of a right angle, in radians, means upright letters.
    n->slant = 1.5707963267948966f;
    n->angle = angle;
    n->font = tb::kFontIDHelvetica;
    std::strncpy(n->text, text, sizeof n->text);
    std::strncpy(n->suffix, raised, sizeof n->suffix - 1);
    // The stored width is measured from the same font, slant, size and text, so that it agrees
    // with what the drawer will set. The raised suffix is not part of it.
    n->width = static_cast<float>(MeasureTextWidth(n->font, 0, n->slant, size, text));
    return ind;
  }
  static Note* NoteAt(int32_t ind) { return reinterpret_cast<Note*>(GetElemRec(kNoteType, ind)); }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

}  // namespace textdim
