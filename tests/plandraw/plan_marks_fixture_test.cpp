// The marks of a plan drawn as the program draws them: a hotspot, a section line with filled arrows
// and its reference texts, a path camera set with its path, a network set's cameras, a shared
// project's reservation areas and the user origin, redrawn in full in the floor plan window and then
// redrawn from the recorded display lists, which must give the same pixels on the screen.
//
// The window shows one centimetre a pixel at 1:100, the model origin at the drawing area's bottom
// left: model (x, y) is pixel (100 x, bottom - 100 y).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "plandraw/basic_elems.h"
#include "plandraw/camera_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/hotspot_draw.h"
#include "plandraw/line_types.h"
#include "plandraw/pict_draw.h"
#include "plandraw/pict_obj_draw.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/reservation_draw.h"
#include "plandraw/section_marker_draw.h"
#include "plandraw/text_draw.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "tools/tool_startup.h"
#include "shared/share_services.h"
#include "support/test_output.h"
#include "tools/coord_input.h"
#include "windows/snap_grid.h"
#include "windows/window_records.h"
#include "windows/windows_fixture.h"

namespace plan_marks_fixture_test {

namespace {

namespace ef = elemfields;

// The fixture owns everything the plan needs beyond the window itself: the drawer tables, the snap
// grid, two handles and up to two offscreen worlds. SetUp fixes the scale and shown area that H
// and V assume, BuildPlan adds the elements and shared state, and TakeShot copies the result off
// the screen for comparison.
class PlanMarksFixtureTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    InitMemoHeap();
    InitDrawProcs();
    ResetDrawTarget();
    ResetDisplayOptions();
    // Has to follow ResetDisplayOptions, which would undo it; the section's depth line is among
    // the marks the test looks for.
    GetDisplayOptions().showCutDepth = 1;
    ResetPenColours();
    ForgetPenFore();
    // Cleared before the installers run, so the tables hold only what the calls below put there.
    ClearDrawerTables();
    ResetDispListModule();
    InstallBasicElemDrawers();
    InstallLineTypeReplays();
    InstallTextDrawers();
    InstallPictReplays();
    InstallHotspotDrawers();
    InstallPictObjDrawer();
    InstallCutPlaneDrawer();
    InstallCameraDrawers();
    InstallReservationDrawer();
    ResetCamAnim();
    ResetCoordInput();
    // The shots are read from the screen itself, so the window must be visible and in front;
    // anything covering it would be copied instead.
    tb::ShowWindow(plan_);
    tb::SelectWindow(plan_);
    ASSERT_TRUE(NewSnapGridMap());
    area_ = GetWinDrawRect(plan_, 0);
    ASSERT_TRUE(InitSnapGrid(&area_));
    CurDrawScale() = DrawScaleRec{100, 0.1};
    // The shown rectangle is derived from the drawing area at 0.01 model units a pixel, so the
    // scale holds for whatever size the window has: an area 900 pixels wide shows x from 0 to 9.0.
    SetShownRect(Box{0.0, 0.0, area_.right * 0.01, area_.bottom * 0.01});
    StoreWinContext(plan_);
    // AddAttrWith is given only the part of PenRec after the common header, hence the subtracted
    // size.
    uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
    int16_t pen = 0;
    ASSERT_EQ(AddAttrWith(kAttrPen, "marks pen", 0, body, sizeof body, &pen), 0);
  }
  void TearDown() override {
    // A world is null when the test stopped before taking that shot.
    for (tb::GWorldPtr w : {shot_, first_}) {
      if (w != nullptr) tb::DisposeGWorld(w);
    }
    // The path handle was allocated by BuildPlan and is disposed here, before ResetCamAnim, while
    // the field still refers to it.
    if (CamAnim().pathFrames != nullptr) tb::DisposeHandle(CamAnim().pathFrames);
    ResetCamAnim();
    CamPathDisplayMode() = 0;
    // The list is detached before its handle is disposed, so no pointer to freed memory is left
    // behind.
    SetReservationList(nullptr);
    if (reservations_ != nullptr) tb::DisposeHandle(reservations_);
    ResetShareState();
    ResetCoordInput();
    PlanStoryInfo().curCamSet = 0;
    DisposeDispLists();
    ResetDispListModule();
    DisposeSnapGrid();
    DisposeSnapGridMap();
    ClearDrawerTables();
    ResetDrawTarget();
    ResetDisplayOptions();
    ResetPenColours();
    ForgetPenFore();
    WindowsFixture::TearDown();
  }

  // The cast is unchecked: T must be the record layout that belongs to the type code.
  template <typename T>
  static T* Rec(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }

  void BuildPlan() {
    hot_ = AddRecord(kHotType, 1);
    Rec<Hot>(kHotType, hot_)->pt = Coord{1.0, 5.0};

    cut_ = AddRecord(kCutPlaneType, 1);
    CutPlane* c = Rec<CutPlane>(kCutPlaneType, cut_);
    c->lineType = 1;
    // Must agree with the number of points copied below.
    c->pointCount = 4;
    const Coord pts[4] = {{2.0, 5.0}, {4.0, 5.0}, {4.0, 5.5}, {6.0, 5.5}};
    std::memcpy(c->pts, pts, sizeof pts);
    c->markerSize = 3.0;
    c->depth = 1.2;
    c->font = -1;
    std::strcpy(c->text2, "A");
    // These fields are written through the offsets in elemfields, and the template argument sets
    // how many bytes are stored, so it must match the field's width.
    ef::Write<uint8_t>(c, ef::kCutPlaneSide, 1);
    ef::Write<uint8_t>(c, ef::kCutPlaneBegMarker, 1);
    ef::Write<uint8_t>(c, ef::kCutPlaneEndMarker, 1);
    ef::Write<uint8_t>(c, ef::kCutPlaneDepthLine, 1);
    ef::Write<uint8_t>(c, ef::kCutPlaneMarkerStyle, kCutMarkFilledArrow);
    ef::Write<double>(c, ef::kCutPlaneTextSize, 2.5);

    // A path set of two cameras, the second its last (current) one.
    set_ = AddRecord(kCamSetType, 1);
    // The set must exist before AddCam is called, because each camera stores set_ as its owner.
    PlanStoryInfo().curCamSet = static_cast<int16_t>(set_);
    const int32_t a = AddCam(1.0, 2.0, 2.0, 3.0);
    const int32_t b = AddCam(3.0, 2.0, 4.0, 3.0);
    // The cameras are linked by index, and their records are looked up only after both exist, so
    // no record pointer is held across an AddRecord.
    Rec<Camera>(kCameraType, a)->nextCam = b;
    Rec<Camera>(kCameraType, b)->prevCam = a;
    Rec<CamSet>(kCamSetType, set_)->firstCam = a;
    Rec<CamSet>(kCamSetType, set_)->lastCam = b;
    // Three frames of 80 bytes, cleared, of which only the leading Coord is filled in. The first
    // and last frames lie on the two cameras and the middle one dips to y 1.5, so the path's first
    // leg passes through (1.5, 1.75), well off the straight line between the cameras at y 2.0.
    tb::Handle path = tb::NewHandleClear(3 * 80);
    const Coord steps[3] = {{1.0, 2.0}, {2.0, 1.5}, {3.0, 2.0}};
    for (int i = 0; i < 3; ++i) std::memcpy(*path + 80 * i, &steps[i], sizeof(Coord));
    CamAnim().pathFrames = path;
    CamAnim().inBetween = 2;
    CamPathDisplayMode() = 2;

    // An own area and another member's, in a shared project.
    SetShareMode('C');
    // Member 3 is the current one, so of the two records below the one with owner 5 is the other
    // member's and the one with owner 3 is the own area.
    SetCurMemberId(3);
    struct Head {
      int16_t owner;
      uint8_t shape;
      Box box;
    };
    std::vector<char> list;
    for (const Head& h : {Head{5, 1, Box{6.5, 0.5, 8.5, 2.5}}, Head{3, 1, Box{7.0, 3.0, 9.0, 4.5}}}) {
      // Each record is 100 bytes: 96 of fixed part and one four-byte story entry. The story count
      // is 1 and the number after it, 96, is the entry's offset within the record. Fields are
      // copied bytewise because the buffer is plain chars.
      std::vector<char> r(100, 0);
      const int32_t size = 100, one = 1, at = 96, all = kReserveAllEntries;
      std::memcpy(r.data() + kReserveOwnerAt, &h.owner, 2);
      std::memcpy(r.data() + kReserveSizeAt, &size, 4);
      r[kReserveActiveAt] = 1;
      r[kReserveShapeAt] = static_cast<char>(h.shape);
      std::memcpy(r.data() + kReserveBoxAt, &h.box, sizeof h.box);
      std::memcpy(r.data() + kReserveStoryCountAt, &one, 4);
      std::memcpy(r.data() + kReserveStoryCountAt + 4, &at, 4);
      std::memcpy(r.data() + 96, &all, 4);
      // Records are packed end to end, giving 200 bytes for the two; the size stored in each is
      // the distance to the next.
      list.insert(list.end(), r.begin(), r.end());
    }
    reservations_ = tb::NewHandle(static_cast<tb::Size>(list.size()));
    std::memcpy(*reservations_, list.data(), list.size());
    SetReservationList(reservations_);

    CoordInput().userOrigin = Coord3D{5.0, 3.0, 0.0};
    // SetUp stored the context before the user origin was set, so it is stored again here.
    StoreWinContext(plan_);
  }
  // Needs set_ to be valid. Eye and target share the height 1.5, so the view is level.
  int32_t AddCam(double x, double y, double tx, double ty) {
    const int32_t c = AddRecord(kCameraType, 1);
    Camera* cam = Rec<Camera>(kCameraType, c);
    cam->camSet = static_cast<int16_t>(set_);
    cam->pos = Coord3D{x, y, 1.5};
    cam->target = Coord3D{tx, ty, 1.5};
    ef::Write<double>(cam, ef::kCameraViewAngle, 60.0);
    ef::Write<double>(cam, ef::kCameraSymbolAngle, 45.0);
    return c;
  }

  // The depth of 32 bits matches the four bytes a pixel that PixelAddr assumes. Returns null on
  // failure, which TakeShot asserts on.
  static tb::GWorldPtr NewWorld(const tb::Rect& bounds) {
    tb::GWorldPtr w = nullptr;
    if (tb::NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0) != tb::noErr) return nullptr;
    return w;
  }
  // The mask drops the flag bits kept in the top of rowBytes, leaving the row length in bytes.
  static uint8_t* PixelAddr(const tb::PixMap& pm, int h, int v) {
    return reinterpret_cast<uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF) +
           static_cast<size_t>(4 * h);
  }
  // The window's drawing area copied out of the screen into shot_.
  void TakeShot() {
    // Allocated only when shot_ is empty, so a shot is overwritten unless it has been moved
    // elsewhere first.
    if (shot_ == nullptr) shot_ = NewWorld(area_);
    ASSERT_NE(shot_, nullptr);
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    // LocalToGlobal works on the current port, so the window is made current to find where its
    // corner lies on the screen, and the caller's port is then put back.
    tb::SetPort(plan_);
    tb::Point origin{0, 0};
    tb::LocalToGlobal(&origin);
    tb::SetPort(saved);
    const tb::PixMap& screen = **tb::GetScreenPixMap();
    tb::PixMap& dst = **tb::GetGWorldPixMap(shot_);
    for (int v = 0; v < area_.bottom; ++v) {
      // Whole rows are copied as raw bytes, without colour conversion, so the screen must have the
      // same 32-bit layout as the world.
      std::memcpy(PixelAddr(dst, 0, v), PixelAddr(screen, origin.h, origin.v + v), static_cast<size_t>(4 * area_.right));
    }
  }
  // The colour bytes of a pixel.
  static uint32_t PixelOf(tb::GWorldPtr w, int h, int v) {
    // Byte 0 of a pixel holds no colour and is left out, so a difference there does not count.
    const uint8_t* p = PixelAddr(**tb::GetGWorldPixMap(w), h, v);
    return uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  // The records of the opcode in the four lists.
  static int RecordsOf(uint8_t opcode) {
    int n = 0;
    for (const DispList* list : {&gFillDispList(), &gRoomDispList(), &gMainDispList(), &gTopDispList()}) {
      int32_t off = 0;
      // A header is read only if 16 bytes remain in the used part of the list.
      while (list->data != nullptr && off + 16 <= list->used) {
        const DispRec h = ReadDispRec<DispRec>(*list->data + off);
        n += h.opcode == opcode ? 1 : 0;
        // A group opcode is stepped over by its 16-byte header alone, so the record right after it
        // is visited too; other records advance by their stored size. A step of zero or less ends
        // the walk, which would otherwise never finish.
        const int32_t step = IsDispGroupOpcode(h.opcode) ? 16 : h.size;
        if (step <= 0) break;
        off += step;
      }
    }
    return n;
  }
  // Anything other than pure white counts as ink.
  bool Ink(tb::GWorldPtr w, int h, int v) const {
    const uint8_t* p = PixelAddr(**tb::GetGWorldPixMap(w), h, v);
    return !(p[1] == 255 && p[2] == 255 && p[3] == 255);
  }
  // Rounded rather than truncated, since a product such as 0.29 * 100 comes out just under 29.
  int H(double x) const { return static_cast<int>(std::lround(x * 100.0)); }
  int V(double y) const { return area_.bottom - static_cast<int>(std::lround(y * 100.0)); }
  // Looks at a 5 by 5 block to allow for rounding and pen placement. There is no bounds check, so
  // the point must lie at least two pixels inside the area.
  bool InkNear(tb::GWorldPtr w, int h, int v) const {
    for (int dv = -2; dv <= 2; ++dv) {
      for (int dh = -2; dh <= 2; ++dh) {
        if (Ink(w, h + dh, v + dv)) return true;
      }
    }
    return false;
  }
  static void Dump(tb::GWorldPtr w, const std::string& name) {
    tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(w)), TestOutputPath(name).c_str());
  }

  tb::Rect area_{};
  tb::GWorldPtr shot_ = nullptr;
  tb::GWorldPtr first_ = nullptr;
  tb::Handle reservations_ = nullptr;
  int32_t hot_ = 0, cut_ = 0, set_ = 0;
};

TEST_F(PlanMarksFixtureTest, FullRedrawAndRedrawFromTheListsGiveTheSamePixels) {
  BuildPlan();
  ASSERT_TRUE(RedrawWindow(6, plan_));
  TakeShot();
  Dump(shot_, "plan_marks_drawn.png");
  // Keeps the first shot and leaves shot_ null, so the next TakeShot allocates a second world
  // instead of overwriting this one.
  std::swap(first_, shot_);
  // Each mark is where the plan puts it.
  EXPECT_TRUE(InkNear(first_, H(1.0), V(5.0))) << "the hotspot";
  EXPECT_TRUE(InkNear(first_, H(3.0), V(5.0))) << "the section line";
  // The section runs at y 5.0 here and its depth is 1.2, which puts the depth line at y 6.2.
  EXPECT_TRUE(InkNear(first_, H(3.0), V(6.2))) << "the depth line";
  EXPECT_TRUE(InkNear(first_, H(1.5), V(1.75))) << "the camera path";
  // Halfway between the second camera's position (3, 2) and its target (4, 3).
  EXPECT_TRUE(InkNear(first_, H(3.5), V(2.5))) << "the last camera's line of sight";
  // A point on the left edge of the box from x 6.5 to 8.5; the own area below is probed on its
  // right edge, x 9.0.
  EXPECT_TRUE(InkNear(first_, H(6.5), V(1.5))) << "the other member's area";
  EXPECT_TRUE(InkNear(first_, H(9.0), V(4.0))) << "the own area";
  EXPECT_TRUE(InkNear(first_, H(5.0), V(3.0))) << "the user origin";
  // The replay can only show what was recorded, so the test stops here if a mark is missing from
  // the lists or recorded twice.
  ASSERT_EQ(RecordsOf(kDispHotspot), 1);
  ASSERT_EQ(RecordsOf(kDispSectMark), 1);
  ASSERT_EQ(RecordsOf(kDispCamera), 2);

  // Redrawn from the lists, as an update does: the same pixels (no mark of an input is shown).
  tb::SetPort(plan_);
  // Without erasing, pixels left from the full redraw would match even if the replay drew nothing.
  // EraseRect acts on the current port, hence the SetPort before it.
  tb::EraseRect(&area_);
  ASSERT_TRUE(RedrawWindow(0, plan_));
  TakeShot();
  int diff = 0;
  for (int v = 0; v < area_.bottom; ++v) {
    for (int h = 0; h < area_.right; ++h) {
      if (PixelOf(first_, h, v) != PixelOf(shot_, h, v)) {
        // Only the first ten differing pixels are reported one by one; the total appears in the
        // final check.
        if (diff < 10) ADD_FAILURE() << "differ at " << h << " " << v;
        ++diff;
      }
    }
  }
  if (diff != 0) Dump(shot_, "plan_marks_replayed.png");
  EXPECT_EQ(diff, 0);
}

}  // namespace

}  // namespace plan_marks_fixture_test
