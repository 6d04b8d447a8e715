// The service table of service add-ons: every call with bad arguments is refused with its code and
// changes nothing; records from the add-on are taken by the header's rules (status, layer, story,
// groups, pens); the change bracket is one undo step; the selection walk; the add-on's stored data.
#include "addons/addon_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "addons/elem_change_log.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "murvidax_addon.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"
#include "shared/share_services.h"
#include "support/stories_fixture.h"

namespace addon_services_test {

namespace {

// The table is fetched anew on each call, so a test holds no pointer of its own to it.
const AddOnServices& S() { return *HostAddOnServices(); }

// Each test starts on a plan of stories 0 to 2 with story 1 current and no change open. The draw
// scale, the unique id counter, the share mode and the member id outlive a test, so the fixture
// puts them back and tests may set them freely.
class AddOnServiceTable : public StoriesFixture {
 protected:
  // The base fixture goes first, since the stories are made in the plan it prepares. The scale and
  // the id counter are saved here, before a test body can change them.
  void SetUp() override {
    StoriesFixture::SetUp();
    MakeStories(0, 2);
    CurStoryInfo().current = 1;
    ResetApiServiceState();
    savedScale_ = CurDrawScale();
    savedUnIds_ = GetUnIdCounter();
  }
  // Some tests leave their change open on purpose, and it is ended here. That has to come before
  // the reset: forgetting a change does not end the undo step it began, as the start-up test below
  // shows.
  void TearDown() override {
    if (ApiChangeIsOpen()) S().EndApiChange();
    ResetApiServiceState();
    CurDrawScale() = savedScale_;
    SetUnIdCounter(savedUnIds_);
    SetShareMode(0);
    SetCurMemberId(0);
    StoriesFixture::TearDown();
  }
  // The record is zeroed first, so the index, story and group fields are 0 unless a test sets
  // them. It comes back by value: each caller has its own record, into which NewApiElem writes the
  // new index and unique id.
  static ApiLine Line(double x1, double y1, double x2, double y2) {
    ApiLine l;
    std::memset(&l, 0, sizeof l);
    l.head.type = MX_API_LINE;
    l.head.size = sizeof l;
    l.head.status = 1;
    l.head.layer = 1;
    l.begin = ApiCoord{x1, y1};
    l.end = ApiCoord{x2, y2};
    return l;
  }
  // A fill over the square (0, 0) - (s, s) in the record heap's layout: points and ends from index 1.
  struct Square {
    ApiFill rec;
    // Entry 0 is a filler in both arrays. Contour i runs from point ends[i-1] + 1 to point
    // ends[i].
    std::vector<ApiCoord> coords;
    std::vector<int32_t> ends;
  };
  // The status is left at 0 and no arcs are counted, so a null arc array is a sound argument for
  // this record.
  static Square Fill(double s) {
    Square q;
    std::memset(&q.rec, 0, sizeof q.rec);
    q.rec.head.type = MX_API_FILL;
    q.rec.head.size = sizeof q.rec;
    q.rec.head.layer = 1;
    // Four corners make five points, because the contour repeats its first point as its last. With
    // the filler the array has six entries.
    q.coords = {{0, 0}, {0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
    // ends[0] = 0 lets the first contour start at point 1, and ends[1] = 5 is the index of its
    // last point, which must equal poly.points.
    q.ends = {0, 5};
    q.rec.poly.points = 5;
    q.rec.poly.ends = 1;
    q.rec.poly.contourPen = 3;
    q.rec.poly.fillPen = 4;
    q.rec.poly.fillIndex = 1;
    return q;
  }
  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  DrawScaleRec savedScale_{};
  int32_t savedUnIds_ = 0;
};

TEST_F(AddOnServiceTable, EverySlotIsSetAndTheUnservedOnesSayNotSupported) {
  // Reading the table as an array of pointers holds only while the struct is nothing but
  // pointer-sized members. A slot left unset would be a call through null in the add-on.
  const auto* slots = reinterpret_cast<void* const*>(HostAddOnServices());
  for (int i = 0; i < MX_SERVICE_SLOTS; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  // The argument is checked before the refusal, so null gets its own code even from a service that
  // is not served.
  EXPECT_EQ(S().ApiUnsupported(nullptr), MX_API_NULL);
  int dummy = 0;
  EXPECT_EQ(S().ApiUnsupported(&dummy), MX_API_UNSUPPORTED);
  const double point[3] = {0, 0, 0};
  EXPECT_EQ(S().RenderFromPoint(point), MX_API_UNSUPPORTED) << "no renderer installed";
}

// The eye point an add-on hands in reaches the renderer only when it is a point: a null pointer or a
// coordinate that is not finite is refused before the renderer is called; the renderer's answer is
// the add-on's.
TEST_F(AddOnServiceTable, ARenderIsAskedOnlyForAFinitePoint) {
  // A lambda used as a plain function pointer cannot capture, so what it records has to be static.
  // It is cleared because a static keeps its contents if the test is run again in the same
  // process.
  static std::vector<std::array<double, 3>> asked;
  asked.clear();
  // The hooks are handed over by address, so the object is static and outlasts the time it is
  // installed. A negative x makes the recorder answer -2222, which tells a code passed through
  // from one the service made itself.
  static const AddOnRenderHooks kRecorder{[](double x, double y, double z) -> int16_t {
    asked.push_back({x, y, z});
    return static_cast<int16_t>(x < 0 ? -2222 : 0);
  }};
  SetAddOnRenderHooks(&kRecorder);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::array<double, 3> point;
    int16_t code;
  };
  // Each coordinate is bad once, in a different place and way, so a check that skips one axis or
  // looks only for NaN fails here.
  const std::vector<Case> cases = {
      {"a point", {2.5, -12, 1.35}, 0},
      {"the user broke the render off", {-1, 0, 0}, -2222},
      {"x infinite", {inf, 0, 0}, MX_API_UNSUPPORTED},
      {"y not a number", {0, nan, 0}, MX_API_UNSUPPORTED},
      {"z minus infinite", {0, 0, -inf}, MX_API_UNSUPPORTED},
  };
  for (const Case& c : cases) EXPECT_EQ(S().RenderFromPoint(c.point.data()), c.code) << c.what;
  EXPECT_EQ(S().RenderFromPoint(nullptr), MX_API_NULL);
  // The hooks are taken away before the first ASSERT, which would leave the function at once and
  // let the recorder stay installed for later tests.
  SetAddOnRenderHooks(nullptr);
  ASSERT_EQ(asked.size(), 2u) << "only the finite points reach the renderer";
  EXPECT_EQ(asked[0], (std::array<double, 3>{2.5, -12, 1.35}));
  EXPECT_EQ(asked[1], (std::array<double, 3>{-1, 0, 0}));
  EXPECT_EQ(S().RenderFromPoint(cases[0].point.data()), MX_API_UNSUPPORTED) << "the hooks taken away";
  EXPECT_EQ(asked.size(), 2u);
}

// The model services without a model, and with null arguments.
TEST_F(AddOnServiceTable, ModelServicesNeedAModelAndTheirArguments) {
  // All the codes below depend on there being no model, so a model left by another test stops this
  // one here.
  ASSERT_EQ(m3d::CurModel(), nullptr);
  const double plane[4] = {0, 0, 1, 1};
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t code;
  };
  // The two null cases answer MX_API_NULL although the model is missing too, so the argument is
  // checked before the model. The int32_t braces bring the int16_t answers to the type of the
  // light count, so that one table holds them all.
  const std::vector<Case> cases = {
      {"lights", [] { return S().CountRenderLights(0, 1, 10); }, MX_API_UNSUPPORTED},
      {"marks", [] { return int32_t{S().ClearBodyMarks()}; }, MX_API_UNSUPPORTED},
      {"cut", [&plane] { return int32_t{S().CutModelByPlane(plane)}; }, MX_API_UNSUPPORTED},
      {"cut by null", [] { return int32_t{S().CutModelByPlane(nullptr)}; }, MX_API_NULL},
      {"walk", [] { return int32_t{S().WalkModelItems([](int32_t, int32_t) -> int16_t { return 0; }, 0)}; },
       MX_API_UNSUPPORTED},
      {"walk without a procedure", [] { return int32_t{S().WalkModelItems(nullptr, 0)}; }, MX_API_NULL},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
}

// Calls with bad arguments: each one's code, and nothing made or removed.
TEST_F(AddOnServiceTable, BadArgumentsAreRefusedAndChangeNothing) {
  // A record with state -1 keeps its place in the table: its index is in range, yet the element
  // counts as deleted. This separates MX_API_DELETED from MX_API_RANGE.
  const int32_t deleted = AddElem(kLineType);
  SetRecState(kLineType, deleted, -1);
  // The text record is made directly in the table and given no characters, which NewApiElem would
  // not allow with a null text.
  const int32_t text = AddElem(kWordType);
  struct Case {
    const char* what;
    std::function<int16_t()> call;
    int16_t code;
  };
  ApiLine nan = Line(0, 0, std::nan(""), 1);
  // The cases also fix the order of the checks. The record of size 48 names the deleted line and
  // still answers MX_API_RANGE, so the size is looked at before the state. With stories 0 to 2,
  // the stories 3 and -1 lie just outside either end.
  const std::vector<Case> cases = {
      {"a line without a change", [] { ApiLine l = Line(0, 0, 1, 1); return S().NewApiElem(&l.head, nullptr, nullptr, nullptr); },
       MX_API_NO_CHANGE},
      {"ending a change never begun", [] { return S().EndApiChange(); }, MX_API_NO_CHANGE},
      {"reading null", [] { return S().GetApiElem(nullptr); }, MX_API_NULL},
      {"reading index 0", [] { ApiLine l = Line(0, 0, 1, 1); return S().GetApiElem(&l.head); }, MX_API_RANGE},
      {"reading past the table", [] { ApiLine l = Line(0, 0, 1, 1); l.head.index = 99; return S().GetApiElem(&l.head); },
       MX_API_RANGE},
      {"reading a deleted line",
       [deleted] { ApiLine l = Line(0, 0, 1, 1); l.head.index = deleted; return S().GetApiElem(&l.head); }, MX_API_DELETED},
      {"reading a text without characters",
       [text] {
         // Two things are checked in one case: the call's code, and that the characters come back
         // as an empty string and not as null. If the second fails the lambda answers -1, which
         // does not match the expected 0.
         ApiText t;
         std::memset(&t, 0, sizeof t);
         t.head.type = MX_API_TEXT, t.head.size = sizeof t, t.head.index = text;
         const int16_t r = S().GetApiElem(&t.head);
         const bool empty = t.text != nullptr && t.text[0] == '\0';
         // The block belongs to the caller and is released here, which is why the comparison is
         // made and kept beforehand.
         DisposeBlock(const_cast<char*>(t.text));
         return empty ? r : int16_t{-1};
       },
       0},
      {"a record shorter than its type's",
       [deleted] { ApiLine l = Line(0, 0, 1, 1); l.head.index = deleted; l.head.size = 48; return S().GetApiElem(&l.head); },
       MX_API_RANGE},
      {"API type 24", [] { ApiLine l = Line(0, 0, 1, 1); l.head.type = 24; l.head.index = 1; return S().GetApiElem(&l.head); },
       MX_API_NO_TYPE},
      {"a wall", [] { ApiLine l = Line(0, 0, 1, 1); l.head.type = MX_API_WALL; l.head.index = 1; return S().GetApiElem(&l.head); },
       MX_API_NO_TYPE},
      {"story info into null", [] { return S().GetApiStoryInfo(nullptr); }, MX_API_NULL},
      {"counts into null", [] { return S().GetApiCounts(nullptr); }, MX_API_NULL},
      {"a story above the top", [] { ApiStory s{}; s.story = 3; return S().GetApiStory(&s); }, MX_API_RANGE},
      {"a story below the bottom", [] { ApiStory s{}; s.story = -1; return S().GetApiStory(&s); }, MX_API_RANGE},
      {"a story into null", [] { return S().GetApiStory(nullptr); }, MX_API_NULL},
      {"an attribute of type 2", [] { ApiAttr a{}; a.type = 2; a.index = 1; return S().GetApiAttr(&a); }, MX_API_NO_TYPE},
      {"pen 0", [] { ApiAttr a{}; a.type = 1; a.index = 0; return S().GetApiAttr(&a); }, MX_API_RANGE},
      {"the selection into null", [] { return S().GetApiSelection(nullptr); }, MX_API_NULL},
      {"the next item into null", [] { return S().NextSelItem(nullptr, 0); }, MX_API_NULL},
      {"a polygon of memo 0",
       [] { ApiCoord* c; int32_t* e; ApiPolyArc* a; return S().GetApiPolygon(0, &c, &e, &a); }, MX_API_RANGE},
      {"a polygon into null", [] { return S().GetApiPolygon(1, nullptr, nullptr, nullptr); }, MX_API_NULL},
      {"deleting without a change", [deleted] { ApiLine l = Line(0, 0, 1, 1); l.head.index = deleted; return S().DeleteApiElem(&l.head); },
       MX_API_NO_CHANGE},
  };
  const int32_t lines = Count(kLineType);
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
  EXPECT_EQ(Count(kLineType), lines);

  // Inside a change: null, a record shorter than a line, a coordinate that is no number, and fills
  // whose arrays disagree with their counts.
  ASSERT_EQ(S().BeginApiChange(), 0);
  // Taken before the first refused fill, so that a polygon memo reserved and then not given back
  // would show as a higher count.
  const int32_t memos = MemoIndCount();
  EXPECT_EQ(S().NewApiElem(nullptr, nullptr, nullptr, nullptr), MX_API_NULL);
  ApiLine shortLine = Line(0, 0, 1, 1);
  // The size covers the common header but not the line's own fields, so a check of the header
  // alone would let it pass.
  shortLine.head.size = sizeof(ApiElemHead);
  EXPECT_EQ(S().NewApiElem(&shortLine.head, nullptr, nullptr, nullptr), MX_API_RANGE);
  EXPECT_EQ(S().NewApiElem(&nan.head, nullptr, nullptr, nullptr), MX_API_RANGE);
  EXPECT_EQ(S().DeleteApiElem(nullptr), MX_API_NULL);
  ApiLine gone = Line(0, 0, 1, 1);
  gone.head.index = deleted;
  EXPECT_EQ(S().DeleteApiElem(&gone.head), MX_API_DELETED);
  struct FillCase {
    const char* what;
    std::function<void(Square*)> spoil;
  };
  // Each entry breaks one agreement in a sound square of 5 points and 1 end. With ends {0, 2, 5}
  // the first contour has just points 1 and 2. With 7 ends the array still holds two entries, so
  // the count has to be refused before the ends are walked.
  const std::vector<FillCase> fills = {
      {"no coordinates", [](Square* q) { q->coords.clear(); }},
      {"the last end short of the points", [](Square* q) { q->ends[1] = 4; }},
      {"more ends than points", [](Square* q) { q->rec.poly.ends = 7; }},
      {"a contour of two points", [](Square* q) { q->ends = {0, 2, 5}; q->rec.poly.ends = 2; }},
      {"as many arcs as points", [](Square* q) { q->rec.poly.arcs = 5; }},
      {"arcs without their array", [](Square* q) { q->rec.poly.arcs = 1; }},
      {"a point that is no number", [](Square* q) { q->coords[3].y = INFINITY; }},
      {"a negative count", [](Square* q) { q->rec.poly.points = -5; }},
  };
  for (const FillCase& f : fills) {
    // A fresh square for each case keeps one fault from hiding the next.
    Square q = Fill(2);
    f.spoil(&q);
    // An empty vector's data() need not be null, so the missing array is passed as an explicit
    // nullptr. The arc array is null throughout, which makes the arc counts of 1 and 5 unsound.
    EXPECT_EQ(S().NewApiElem(&q.rec.head, q.coords.empty() ? nullptr : q.coords.data(), q.ends.data(), nullptr), MX_API_RANGE)
        << f.what;
  }
  EXPECT_EQ(Count(kHatchType), 0);
  EXPECT_EQ(MemoIndCount(), memos) << "no polygon memo is left behind";
  EXPECT_EQ(Count(kLineType), lines);
}

TEST_F(AddOnServiceTable, TheServicesStartWithNoChangeOpenAndTheChangeLogAsAsked) {
  // The start-up's call: a change an add-on left open is forgotten, the element change log stopped.
  ASSERT_EQ(S().BeginApiChange(), 0);
  // Despite its name this also sets the log running, which the next line confirms. The stop can
  // then be seen further down.
  ASSERT_EQ(ResetChangeLog(false), 0);
  ASSERT_TRUE(IsChangeLogRunning());
  // With true the change log is stopped; the call with false further down leaves it running and
  // empty.
  InitAddOnServices(true);
  EXPECT_FALSE(ApiChangeIsOpen());
  EXPECT_EQ(S().EndApiChange(), MX_API_NO_CHANGE) << "no change is open after the start";
  EndUndoStep(1050);  // the undo step the forgotten change began
  EXPECT_FALSE(IsChangeLogRunning()) << "the first model build must be a full one";
  EXPECT_EQ(S().BeginApiChange(), 0) << "a new change can be opened";
  EXPECT_EQ(S().EndApiChange(), 0);
  // Without the stop the log starts empty.
  InitAddOnServices(false);
  EXPECT_TRUE(IsChangeLogRunning());
  EXPECT_TRUE(GetChangeLogEntries().empty());
  // The log would otherwise go on recording in the tests that follow.
  StopChangeLog();
}

// The second begin is refused without touching the first change. Both lines made in the bracket
// belong to one undo step, so a single step back has to take both away.
TEST_F(AddOnServiceTable, TheChangeBracketIsOneUndoStepAndOnlyOneIsOpen) {
  EXPECT_EQ(S().BeginApiChange(), 0);
  EXPECT_EQ(S().BeginApiChange(), MX_API_NO_CHANGE);
  EXPECT_TRUE(ApiChangeIsOpen()) << "the first change stays open";
  ApiLine a = Line(0, 0, 4, 0), b = Line(0, 1, 4, 1);
  ASSERT_EQ(S().NewApiElem(&a.head, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(S().NewApiElem(&b.head, nullptr, nullptr, nullptr), 0);
  // The call writes the new index into the caller's record, and the add-on needs it to name the
  // element later.
  EXPECT_EQ(a.head.index, 1);
  EXPECT_EQ(b.head.index, 2);
  EXPECT_EQ(a.head.unId, GetElemRec(kLineType, 1)->unId) << "the new element's unique id is handed back";
  EXPECT_EQ(S().EndApiChange(), 0);
  EXPECT_FALSE(ApiChangeIsOpen());
  ASSERT_EQ(Count(kLineType), 2);
  EXPECT_GT(GetElemRec(kLineType, 1)->state, 0);
  // The change must be ended before this, so that its undo step is complete. A state above 0 means
  // a live element; after the undo both records can still be looked up, but their state is 0 or
  // less.
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_LE(GetElemRec(kLineType, 1)->state, 0) << "one undo takes back both lines";
  EXPECT_LE(GetElemRec(kLineType, 2)->state, 0);
}

// The header's input rules on new elements: fill pen 0 -> 1, a missing layer -> 1, a story outside
// the plan -> the current one, group ids of no live group -> both 0, status outside 1-99 -> 1.
TEST_F(AddOnServiceTable, NewElementsTakeTheHeaderRules) {
  // This change is not ended in the test; TearDown closes it.
  ASSERT_EQ(S().BeginApiChange(), 0);
  Square q = Fill(2);
  q.rec.poly.fillPen = 0;
  q.rec.poly.contourPen = 120;
  q.rec.head.layer = 99;
  q.rec.head.story = 7;
  q.rec.head.group = 5;
  q.rec.head.topGroup = 5;
  // Letters A to P fill all 16 bytes. The stored text must end in a zero, so P gives way to it and
  // 15 letters are left, as the checks below expect.
  std::memcpy(q.rec.head.idText, "ABCDEFGHIJKLMNOPQRS", 16);  // no zero in its 16 bytes
  ASSERT_EQ(S().NewApiElem(&q.rec.head, q.coords.data(), q.ends.data(), nullptr), 0);
  const auto* h = reinterpret_cast<const Hatch*>(GetElemRec(kHatchType, q.rec.head.index));
  // The stored polygon has the fill pen in pen and the contour pen in pen2, while the add-on's
  // record names them fillPen and contourPen.
  EXPECT_EQ(h->poly.pen, 1) << "fill pen 0 is stored as 1";
  EXPECT_EQ(h->poly.pen2, 1) << "contour pen 120 is stored as 1";
  EXPECT_EQ(h->head.layer, 1) << "layer 99 of 1 becomes 1";
  EXPECT_EQ(h->head.story, 1) << "story 7 of 0..2 becomes the current one";
  EXPECT_EQ(h->head.group, 0);
  EXPECT_EQ(h->head.topGroup, 0);
  EXPECT_EQ(h->idText[15], '\0');
  EXPECT_EQ(std::string(h->idText), "ABCDEFGHIJKLMNO");
  // The number of the new polygon memo is handed back in the caller's record, and GetApiPolygon
  // takes it as its argument.
  EXPECT_GT(q.rec.poly.memo, 0);
  // The box is worked out from the points: x runs from 0 to 2, which gives a width of 2.
  EXPECT_NEAR(h->box.xMax - h->box.xMin, 2.0, 1e-9);

  // Read back: its polygon reference and the polygon's points.
  ApiFill back;
  std::memset(&back, 0, sizeof back);
  back.head.type = MX_API_FILL, back.head.size = sizeof back, back.head.index = q.rec.head.index;
  ASSERT_EQ(S().GetApiElem(&back.head), 0);
  EXPECT_EQ(back.poly.memo, q.rec.poly.memo);
  EXPECT_EQ(back.poly.points, 5);
  EXPECT_EQ(back.poly.ends, 1);
  EXPECT_EQ(back.poly.fillPen, 1);
  ApiCoord* coords = nullptr;
  int32_t* ends = nullptr;
  ApiPolyArc* arcs = nullptr;
  ASSERT_EQ(S().GetApiPolygon(back.poly.memo, &coords, &ends, &arcs), 0);
  // Points are read from index 1 here as well: 1 is (0, 0), 2 is (2, 0) and 3 is the far corner
  // (2, 2).
  EXPECT_EQ(coords[3].x, 2.0);
  EXPECT_EQ(coords[3].y, 2.0);
  EXPECT_EQ(ends[1], 5);
  // The three arrays are blocks of the caller's, to be released one by one once they have been
  // read.
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(coords));
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(ends));
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(arcs));

  ApiHotspot hot;
  std::memset(&hot, 0, sizeof hot);
  // Status 300 lies outside 1 to 99, so the element is stored with state 1.
  hot.head.type = MX_API_HOTSPOT, hot.head.size = sizeof hot, hot.head.status = 300, hot.head.layer = 1;
  hot.pos = ApiCoord{1, 2};
  ASSERT_EQ(S().NewApiElem(&hot.head, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GetElemRec(kHotType, hot.head.index)->state, 1);

  ApiCircle c;
  std::memset(&c, 0, sizeof c);
  c.head.type = MX_API_CIRCLE, c.head.size = sizeof c, c.head.layer = 1;
  c.centre = ApiCoord{1, 1};
  c.radius = 0.5;
  c.axisRatio = 1.0;
  ASSERT_EQ(S().NewApiElem(&c.head, nullptr, nullptr, nullptr), 0);
  const auto* circ = reinterpret_cast<const Arc*>(GetElemRec(kCircType, c.head.index));
  // With its remaining fields zero and an axis ratio of 1, the record is stored as a whole circle
  // and not as an arc or an ellipse. Its box reaches to 1 + 0.5 = 1.5 in x.
  EXPECT_EQ(circ->wholeFigure, 1);
  EXPECT_EQ(circ->elliptic, 0);
  EXPECT_NEAR(circ->box.xMax, 1.5, 1e-9);
  // The record accepted just before is used again with one field changed, so the refusal can only
  // come from the radius.
  c.radius = 0;
  EXPECT_EQ(S().NewApiElem(&c.head, nullptr, nullptr, nullptr), MX_API_RANGE) << "a circle without radius";
}

// A text record in model units at the plan's scale, its text laid into lines at its line ends.
ApiText Text(const char* text) {
  ApiText t;
  std::memset(&t, 0, sizeof t);
  t.head.type = MX_API_TEXT;
  t.head.size = sizeof t;
  t.head.status = 1;
  t.head.layer = 1;
  t.anchor = ApiCoord{2, 3};
  t.width = 2.0;
  t.charHeight = 0.25;
  t.spacing = -1.0;
  t.slant = M_PI / 2;
  t.font = 1;
  t.byLines = 1;
  t.anchorPos = 7;
  t.text = text;
  return t;
}

// The length comes from the memo and not from a closing zero. A missing memo text gives an empty
// string, and a negative length counts as 0, since it would turn into a huge size when cast.
std::string MemoChars(int32_t memo) {
  const char* c = GetTextMemoStr(memo);
  return c != nullptr ? std::string(c, static_cast<size_t>(std::max(0, GetTextMemoLength(memo)))) : std::string();
}

// A text is stored in paper millimetres at the plan's scale with its lines found at CR, LF and CR
// LF (each stored as the host's CR); justification and anchor outside their values fall back; one
// undo takes it away; reading it gives its header only.
TEST_F(AddOnServiceTable, TextsAreStoredWithTheirLines) {
  // At 1:100 a millimetre on paper stands for 0.1 m, so the height of 0.25 m becomes 2.5 mm and
  // the width of 2 m becomes 20 mm.
  CurDrawScale() = DrawScaleRec{100, 0.1};
  SetUnIdCounter(100);  // as a plan made or opened has it
  ASSERT_EQ(S().BeginApiChange(), 0);
  // One line end of each kind: LF after A, CR LF after BC, CR after D. CR LF shrinks to a single
  // CR, so the 8 characters given become 7 stored ones.
  ApiText t = Text("A\nBC\r\nD\r");
  t.justify = 5;
  t.anchorPos = 12;
  t.angle = 0.5;
  t.head.layer = 99;
  ASSERT_EQ(S().NewApiElem(&t.head, nullptr, nullptr, nullptr), 0);
  ASSERT_GT(t.head.index, 0);
  const auto* w = reinterpret_cast<const Word*>(GetElemRec(kWordType, t.head.index));
  ASSERT_NE(w, nullptr);
  EXPECT_GT(w->head.unId, 0) << "a new unique id";
  EXPECT_EQ(t.head.unId, w->head.unId);
  EXPECT_EQ(w->head.layer, 1);
  EXPECT_EQ(w->head.story, 0) << "story 0 is one of the plan's";
  EXPECT_NEAR(w->textSize, 2.5, 1e-9) << "0.25 m at 1:100 is 2.5 mm on paper";
  EXPECT_NEAR(w->blockWidth, 20.0, 1e-9);
  EXPECT_EQ(w->anchor.x, 2.0);
  EXPECT_EQ(w->anchor.y, 3.0);
  EXPECT_EQ(w->angle, 0.5);
  EXPECT_EQ(w->just, 0) << "justification 5 is none of -1, 0, 1";
  EXPECT_EQ(w->anchorCode, 1) << "anchor 12 counts as 1";
  EXPECT_EQ(w->lineCount, 3);
  EXPECT_EQ(MemoChars(w->text), std::string("A\rBC\rD\r"));
  // For a text, the memo's style array has the line starts. In "A\rBC\rD\r" the lines begin at 0,
  // 2 and 5.
  const int16_t* starts = GetTextMemoStyles(w->text);
  ASSERT_NE(starts, nullptr);
  // The count covers the three lines, but the array has one entry more: starts[3] = 7 closes the
  // last line and equals the length of the text.
  ASSERT_EQ(GetTextMemoStyleCount(w->text), 3);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(starts[1], 2);
  EXPECT_EQ(starts[2], 5);
  EXPECT_EQ(starts[3], 7);
  double lineHeight = 0.0, baseline = 0.0;
  // Measured with the stored fields, whose size is in paper millimetres, so the result is in the
  // same unit as blockHeight.
  MeasureTextLine(w->font, w->face, w->slant, w->textSize, w->spacing, &lineHeight, &baseline);
  // The last return opens a line that adds to the height but not to lineCount, which stays at 3.
  EXPECT_NEAR(w->blockHeight, 4 * lineHeight, 1e-9) << "three lines and the one after the last return";
  EXPECT_GT(w->blockHeight, 0.0);

  // A second text's id differs; an empty text is one empty line.
  ApiText empty = Text("");
  ASSERT_EQ(S().NewApiElem(&empty.head, nullptr, nullptr, nullptr), 0);
  EXPECT_NE(empty.head.unId, t.head.unId);
  const auto* e = reinterpret_cast<const Word*>(GetElemRec(kWordType, empty.head.index));
  EXPECT_EQ(e->lineCount, 1);
  EXPECT_EQ(MemoChars(e->text), "");
  // A text laid out in its block's width: its lines and height come from the layout.
  ApiText wrapped = Text("one two three four five six");
  // With byLines at 0 the host breaks the text at the block's width. Where it breaks depends on
  // the font's measures, so the checks below ask for at least one line and a finite, positive
  // height.
  wrapped.byLines = 0;
  ASSERT_EQ(S().NewApiElem(&wrapped.head, nullptr, nullptr, nullptr), 0);
  const auto* wr = reinterpret_cast<const Word*>(GetElemRec(kWordType, wrapped.head.index));
  EXPECT_EQ(wr->byte124, 0);
  EXPECT_GE(wr->lineCount, 1);
  EXPECT_TRUE(std::isfinite(wr->blockHeight) && wr->blockHeight > 0.0) << wr->blockHeight;
  EXPECT_EQ(MemoChars(wr->text), "one two three four five six");
  // The change is closed here so that the three texts form one finished undo step, which the undo
  // at the end takes back.
  ASSERT_EQ(S().EndApiChange(), 0);

  // Read back: the fields as made (sizes in model units again), the characters as stored in a block
  // of the add-on's own that ends in a zero.
  ApiText back;
  std::memset(&back, 0, sizeof back);
  back.head.type = MX_API_TEXT, back.head.size = sizeof back, back.head.index = t.head.index;
  ASSERT_EQ(S().GetApiElem(&back.head), 0);
  EXPECT_EQ(back.head.unId, t.head.unId) << "the header is filled";
  EXPECT_EQ(back.head.index, t.head.index);
  // The stored 2.5 mm is turned back into model units through the same scale, hence the small
  // tolerance.
  EXPECT_NEAR(back.charHeight, 0.25, 1e-12);
  EXPECT_NEAR(back.width, 2.0, 1e-12);
  EXPECT_EQ(back.anchor.x, 2.0);
  EXPECT_EQ(back.anchor.y, 3.0);
  EXPECT_EQ(back.angle, 0.5);
  EXPECT_EQ(back.justify, 0);
  // Reading gives the value that was stored in place of 12, not what the add-on once passed in.
  EXPECT_EQ(back.anchorPos, 1);
  EXPECT_EQ(back.lines, 3);
  EXPECT_EQ(back.byLines, 1);
  ASSERT_NE(back.text, nullptr);
  EXPECT_NE(back.text, GetTextMemoStr(w->text)) << "a copy, not the host's text";
  EXPECT_EQ(std::string(back.text), "A\rBC\rD\r");
  // The record's pointer is to const characters, yet the block is the caller's to release, so the
  // const is cast away.
  DisposeBlock(const_cast<char*>(back.text));

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_LE(GetElemRec(kWordType, t.head.index)->state, 0) << "one undo takes the texts away";
  EXPECT_LE(GetElemRec(kWordType, empty.head.index)->state, 0);
}

// Text records that are refused: each one's code, and no text and no text block made.
TEST_F(AddOnServiceTable, UnsoundTextsAreRefused) {
  // The scale matters to the size limits: a character height of 1000 m would be 10 m, or 10000 mm,
  // on paper.
  CurDrawScale() = DrawScaleRec{100, 0.1};
  // A text with no zero within the longest text the host keeps.
  std::vector<char> endless(40000, 'x');
  endless.back() = '\0';
  struct Case {
    const char* what;
    std::function<void(ApiText*)> spoil;
    int16_t code;
  };
  const std::vector<Case> cases = {
      {"no text", [](ApiText* t) { t->text = nullptr; }, MX_API_NULL},
      {"a record shorter than a text's", [](ApiText* t) { t->head.size = sizeof(ApiText) - 8; }, MX_API_RANGE},
      {"an anchor that is no number", [](ApiText* t) { t->anchor.y = std::nan(""); }, MX_API_RANGE},
      {"no character height", [](ApiText* t) { t->charHeight = 0; }, MX_API_RANGE},
      {"a negative character height", [](ApiText* t) { t->charHeight = -0.25; }, MX_API_RANGE},
      {"a character height of a kilometre", [](ApiText* t) { t->charHeight = 1000; }, MX_API_RANGE},
      {"an infinite width", [](ApiText* t) { t->width = INFINITY; }, MX_API_RANGE},
      {"a negative width", [](ApiText* t) { t->width = -1; }, MX_API_RANGE},
      {"a spacing of -3", [](ApiText* t) { t->spacing = -3; }, MX_API_RANGE},
      {"an angle that is no number", [](ApiText* t) { t->angle = std::nan(""); }, MX_API_RANGE},
      {"a slant that is infinite", [](ApiText* t) { t->slant = -INFINITY; }, MX_API_RANGE},
      {"a text of 39999 characters", [&endless](ApiText* t) { t->text = endless.data(); }, MX_API_RANGE},
  };
  // The record itself is sound, so the missing change is the one reason for this refusal.
  ApiText outside = Text("no change");
  EXPECT_EQ(S().NewApiElem(&outside.head, nullptr, nullptr, nullptr), MX_API_NO_CHANGE);
  ASSERT_EQ(S().BeginApiChange(), 0);
  const int32_t memos = MemoIndCount();
  for (const Case& c : cases) {
    // Each case starts from a text that would be accepted, so the code it gets belongs to the one
    // field spoiled.
    ApiText t = Text("text");
    c.spoil(&t);
    EXPECT_EQ(S().NewApiElem(&t.head, nullptr, nullptr, nullptr), c.code) << c.what;
  }
  EXPECT_EQ(Count(kWordType), 0);
  EXPECT_EQ(MemoIndCount(), memos) << "no text block is left behind";
  // The longest text kept is taken.
  std::vector<char> longest(32768, 'y');
  longest.back() = '\0';
  ApiText t = Text(longest.data());
  EXPECT_EQ(S().NewApiElem(&t.head, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GetTextMemoLength(reinterpret_cast<const Word*>(GetElemRec(kWordType, t.head.index))->text), 32767);
}

// Placing does nothing without an open change, for null, or for a record refused: the tool stays
// and no point is asked for (an accepted record is placed by the user: tests/program).
TEST_F(AddOnServiceTable, PlacingARefusedRecordDoesNothing) {
  // PlaceApiElem returns nothing, so a refusal can be told only from what stays the same: the
  // tool, the open change and the element counts.
  const int16_t tool = ToolCode();
  ApiHotspot hot;
  std::memset(&hot, 0, sizeof hot);
  hot.head.type = MX_API_HOTSPOT, hot.head.size = sizeof hot, hot.head.layer = 1;
  S().PlaceApiElem(&hot.head);
  EXPECT_EQ(ToolCode(), tool) << "without a change";
  ASSERT_EQ(S().BeginApiChange(), 0);
  S().PlaceApiElem(nullptr);
  ApiCircle ellipse;
  std::memset(&ellipse, 0, sizeof ellipse);
  ellipse.head.type = MX_API_CIRCLE, ellipse.head.size = sizeof ellipse, ellipse.axisRatio = std::nan("");
  ApiText text = Text("x");
  text.charHeight = -1;
  ApiLine wall = Line(0, 0, 1, 1);
  wall.head.type = MX_API_WALL;
  // The hotspot was complete when it was passed without a change. Its size is cut down now, so
  // that it is refused for itself while a change is open.
  hot.head.size = 40;
  for (ApiElemHead* rec : {&ellipse.head, &text.head, &wall.head, &hot.head}) {
    S().PlaceApiElem(rec);
    EXPECT_EQ(ToolCode(), tool) << "API type " << rec->type;
  }
  EXPECT_TRUE(ApiChangeIsOpen());
  EXPECT_EQ(Count(kHotType), 0);
  EXPECT_EQ(Count(kWordType), 0);
}

// The 3D environment's settings block: read out whole; a sound block is stored; one whose picture
// size the renderer could not take is refused and the settings stay as they were.
TEST_F(AddOnServiceTable, EnvironmentSettingsAreReadAndOnlySoundOnesStored) {
  // The settings are shared by the whole process, so they are kept here and put back at the end of
  // the test.
  EnvSettings saved;
  GetEnvSettings(&saved);
  EnvSettings start = saved;
  // The starting values are made sound first. If they were not, the service could refuse the wider
  // copy below for a field this test never touched.
  SanitizeEnvSettings(&start);
  SetEnvSettings(start);
  unsigned char block[116];
  // The filler makes bytes that the service leaves unwritten show up in the comparison with the
  // settings.
  std::memset(block, 0xEE, sizeof block);
  ASSERT_EQ(S().GetEnvSettings(block), 0);
  EXPECT_EQ(std::memcmp(block, &start, sizeof block), 0);

  EnvSettings wider = start;
  // The width differs from the start, so the store can be seen to take effect, and the cap keeps
  // it in range: 31995 becomes 32000 and not 32005.
  wider.picWidth = static_cast<int16_t>(std::min(start.picWidth + 10, 32000));
  ASSERT_EQ(S().SetEnvSettings(&wider), 0);
  EnvSettings now;
  GetEnvSettings(&now);
  EXPECT_EQ(now.picWidth, wider.picWidth);

  struct Case {
    const char* what;
    std::function<void(EnvSettings*)> spoil;
  };
  // The picture size is kept in 16 signed bits, so a height of 40000 reads as 40000 - 65536 =
  // -25536.
  const std::vector<Case> cases = {
      {"a picture 2 pixels wide", [](EnvSettings* e) { e->picWidth = 2; }},
      {"a picture 40000 pixels high", [](EnvSettings* e) { e->picHeight = -25536; }},
      {"oversampling 9", [](EnvSettings* e) { e->oversample = 9; }},
      {"scan mode 0", [](EnvSettings* e) { e->scanMode = 0; }},
  };
  for (const Case& c : cases) {
    // Each case spoils a copy of the last accepted settings, which are also what must still be in
    // force after the refusal.
    EnvSettings bad = wider;
    c.spoil(&bad);
    EXPECT_EQ(S().SetEnvSettings(&bad), MX_API_RANGE) << c.what;
    GetEnvSettings(&now);
    EXPECT_EQ(std::memcmp(&now, &wider, sizeof now), 0) << c.what << ": nothing changes";
  }
  EXPECT_EQ(S().GetEnvSettings(nullptr), MX_API_NULL);
  EXPECT_EQ(S().SetEnvSettings(nullptr), MX_API_NULL);
  EXPECT_EQ(S().SetDItemDrawProc(1, nullptr), MX_API_NULL);
  SetEnvSettings(saved);
}

TEST_F(AddOnServiceTable, SlabsAreReadWithTheirPolygon) {
  // The slab is built directly in the element table and the memo store, so this test rests on the
  // reading services alone.
  const int32_t slab = AddElem(kCeilType);
  auto* rec = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, slab));
  rec->thick = 0.25;
  rec->poly.poly = NewPolyMemoInd();
  // As in the add-on's arrays, entry 0 is a filler and the contour closes on its first point: five
  // points for a 3 by 2 rectangle.
  const Coord pts[] = {{0, 0}, {0, 0}, {3, 0}, {3, 2}, {0, 2}, {0, 0}};
  const int32_t ends[] = {0, 5};
  ASSERT_TRUE(WritePolyMemoFromPtrs(rec->poly.poly, pts, ends, nullptr, 5, 1, 0));
  // The record is looked up again after the memo has been made and written, so the lines below do
  // not rely on the earlier address still being good.
  rec = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, slab));
  rec->poly.pointCount = 5;
  rec->poly.contourCount = 1;
  ApiSlab s;
  std::memset(&s, 0, sizeof s);
  s.head.type = MX_API_SLAB, s.head.size = sizeof s, s.head.index = slab;
  ASSERT_EQ(S().GetApiElem(&s.head), 0);
  EXPECT_EQ(s.head.index, slab);
  EXPECT_EQ(s.thickness, 0.25);
  EXPECT_EQ(s.poly.points, 5);
  ApiCoord* c = nullptr;
  int32_t* e = nullptr;
  ApiPolyArc* a = nullptr;
  ASSERT_EQ(S().GetApiPolygon(s.poly.memo, &c, &e, &a), 0);
  EXPECT_EQ(c[2].x, 3.0);
  EXPECT_EQ(c[3].y, 2.0);
  for (void* p : {static_cast<void*>(c), static_cast<void*>(e), static_cast<void*>(a)}) tb::DisposePtr(static_cast<tb::Ptr>(p));
  // One past the last memo is out of range. Until this call c still held the address of the block
  // just released; the null afterwards shows that a refused call clears its output.
  EXPECT_EQ(S().GetApiPolygon(MemoIndCount() + 1, &c, &e, &a), MX_API_RANGE);
  EXPECT_EQ(c, nullptr);
}

TEST_F(AddOnServiceTable, StoriesAndCounts) {
  ApiStoryInfo info{};
  ASSERT_EQ(S().GetApiStoryInfo(&info), 0);
  EXPECT_EQ(info.bottom, 0);
  EXPECT_EQ(info.top, 2);
  EXPECT_EQ(info.current, 1);
  ApiStory top{};
  top.story = 2;
  ASSERT_EQ(S().GetApiStory(&top), 0);
  EXPECT_EQ(top.story, 2) << "the position from the bottom story";
  EXPECT_EQ(top.level, 6.0);
  AddElem(kLineType);
  AddElem(kLineType);
  // The second line is marked deleted but keeps its record, so the line count below stays at 2.
  SetRecState(kLineType, 2, -1);
  AddElem(kHotType);
  ApiCounts n{};
  ASSERT_EQ(S().GetApiCounts(&n), 0);
  // The array is indexed by API type minus 1, so count[23] below belongs to type 24, the one
  // GetApiElem refuses as no type.
  EXPECT_EQ(n.count[MX_API_LINE - 1], 2) << "table counts, the deleted record included";
  EXPECT_EQ(n.count[MX_API_HOTSPOT - 1], 1);
  EXPECT_EQ(n.count[23], 0);
}

// In a member's copy of a shared project, another member's element is neither removed nor changed.
TEST_F(AddOnServiceTable, AnotherMembersElementIsRefused) {
  SetShareMode(kShareModeMember);
  SetCurMemberId(2);
  const int32_t line = AddElem(kLineType);
  // The current member is 2 and the line now belongs to member 3, so removing it must fail and
  // leave its state above 0.
  GetElemRec(kLineType, line)->ownerId = 3;
  ASSERT_EQ(S().BeginApiChange(), 0);
  ApiLine l = Line(0, 0, 1, 1);
  l.head.index = line;
  EXPECT_EQ(S().DeleteApiElem(&l.head), MX_API_NO_RIGHT);
  EXPECT_GT(GetElemRec(kLineType, line)->state, 0);
  // Nothing but the owner changes between the two calls, so it is the owner that decides.
  GetElemRec(kLineType, line)->ownerId = 2;
  EXPECT_EQ(S().DeleteApiElem(&l.head), 0);
  EXPECT_LE(GetElemRec(kLineType, line)->state, 0);
}

TEST_F(AddOnServiceTable, TheSelectionWalkEndsWithSevenAndRestarts) {
  const int32_t a = AddElem(kLineType), b = AddElem(kLineType), c = AddElem(kHotType);
  // The line stays selected and is counted, but it is left out of the editable number: 3 entries,
  // 2 of them editable.
  GetElemRec(kLineType, b)->ownerId = 5;  // fails the edit check (member 0)
  // The numbers used in the selection list differ from those the add-on sees: entries added under
  // 25 come back as part 34, and the one under 32 as part 42.
  AddSelEntry(25, a, 1);
  AddSelEntry(25, b, 1);
  AddSelEntry(32, c, 1);
  ApiSelection sel{};
  ASSERT_EQ(S().GetApiSelection(&sel), 0);
  EXPECT_EQ(sel.kind, 1);
  EXPECT_EQ(sel.count, 3);
  EXPECT_EQ(sel.editable, 2);
  // Part and index are packed into one number, so 3400 + a means part 34 and index a. The limit of
  // 10 ends a walk that would run on; r is then still 0 and the check after the loop fails.
  auto walk = [](int16_t flag) {
    std::vector<int32_t> seen;
    ApiSelItem item{};
    int16_t r = 0;
    while ((r = S().NextSelItem(&item, flag)) == 0 && seen.size() < 10) seen.push_back(item.part * 100 + item.index);
    EXPECT_EQ(r, MX_API_NO_MORE);
    return seen;
  };
  EXPECT_EQ(walk(0), (std::vector<int32_t>{3400 + a, 3400 + b, 4200 + c}));
  ApiSelItem item{};
  ASSERT_EQ(S().NextSelItem(&item, 0), 0) << "after the end the walk starts again";
  EXPECT_EQ(item.index, a);
  // The walk already stands one item in. Asking for the selection takes it back to the start,
  // otherwise the next walk could not begin with a.
  ASSERT_EQ(S().GetApiSelection(&sel), 0);
  EXPECT_EQ(walk(1), (std::vector<int32_t>{3400 + a, 4200 + c})) << "the flag skips what may not be changed";
  ClearSelList();
  ASSERT_EQ(S().GetApiSelection(&sel), 0);
  EXPECT_EQ(sel.kind, 0);
}

// A service add-on run in the process: the add-on's data reaches its run, what it stores comes back
// in the call's handle, a length of 0 removes it (-36), more than 16 MB is refused, and a change it
// leaves open is closed after its end.
int16_t gRunResult = 0;
// The add-on's functions are plain function pointers without a context argument, so what they see
// and answer is passed to the test through globals.
std::string gSeenData;
const AddOnServices* gServices = nullptr;
int16_t FakeBegin() { return 0; }
// Plays the add-on's run: it opens a change, makes a hotspot and returns without ending the
// change, which leaves the closing to the host. The answer of its last store is the run's result
// and reaches FakeEnd.
int16_t FakeRun(const void* data) {
  // The characters are copied while the run has them, because the store further down replaces the
  // data of the call.
  gSeenData = data != nullptr ? static_cast<const char*>(data) : "(none)";
  gServices->BeginApiChange();
  ApiHotspot hot;
  std::memset(&hot, 0, sizeof hot);
  hot.head.type = MX_API_HOTSPOT, hot.head.size = sizeof hot, hot.head.layer = 1;
  gServices->NewApiElem(&hot.head, nullptr, nullptr, nullptr);
  // One byte over the limit, 16777217. The string behind it is just two bytes long, so the length
  // has to be refused before any copying.
  EXPECT_EQ(gServices->PutAddOnDataCallBack("x", (16 << 20) + 1), MX_API_SYS_NO_MEMORY);
  // Seven bytes are the six letters and the closing zero, which lets the test read the handle back
  // as a string.
  return gServices->PutAddOnDataCallBack("stored", 7);
}
int16_t FakeEnd(int16_t result) {
  gRunResult = result;
  return 0;
}
// Fills in the add-on's side of the exchange, the three functions the host calls in a run.
int16_t FakeExported(void* p) {
  auto* f = static_cast<ServiceAddOnFuncs*>(p);
  f->ServiceBegin = FakeBegin;
  f->ServiceRun = FakeRun;
  f->ServiceEnd = FakeEnd;
  return 0;
}
// Receives the host's service table before the run; FakeRun and RemoveData call the host through
// it.
int16_t FakeImported(const void* p) {
  gServices = static_cast<const AddOnServices*>(p);
  return 0;
}
// A null pointer with length 0 asks for removal, and the answer to that becomes the result of the
// run.
int16_t RemoveData(const void*) { return gServices->PutAddOnDataCallBack(nullptr, 0); }

TEST_F(AddOnServiceTable, ARunKeepsTheAddOnsDataAndClosesItsChange) {
  ServiceAddOnCall call{};
  call.getExported = FakeExported;
  call.setImported = FakeImported;
  // Four bytes have room for "old" and its closing zero, as FakeRun reads the data as a string.
  tb::Handle old = tb::NewHandle(4);
  std::memcpy(*old, "old", 4);
  call.data = old;
  EXPECT_EQ(CallServiceAddOn(&call, 1), 0);
  EXPECT_EQ(gSeenData, "old");
  EXPECT_EQ(gRunResult, 0);
  EXPECT_FALSE(ApiChangeIsOpen()) << "the change the add-on left open is closed";
  // Closing the change keeps what was made in it: the hotspot is still there.
  EXPECT_EQ(Count(kHotType), 1);
  // The data is taken from call.data and not from old, because the run may have put another handle
  // in its place.
  ASSERT_NE(call.data, nullptr);
  EXPECT_EQ(std::string(*static_cast<tb::Handle>(call.data)), "stored");
  // The next run sees what it stored; removing it answers -36 and leaves no handle.
  ServiceAddOnFuncs remove{FakeBegin, RemoveData, FakeEnd};
  (void)remove;
  // The same call record is used again with a run that removes the data, so this run starts with
  // "stored" in its handle.
  call.getExported = [](void* p) -> int16_t {
    *static_cast<ServiceAddOnFuncs*>(p) = ServiceAddOnFuncs{FakeBegin, RemoveData, FakeEnd};
    return 0;
  };
  // The code is both the answer of the call and the result given to the add-on's end function, so
  // a caller must not take each nonzero answer for a failed run.
  EXPECT_EQ(CallServiceAddOn(&call, 1), MX_API_DATA_REMOVED);
  EXPECT_EQ(gRunResult, MX_API_DATA_REMOVED);
  EXPECT_EQ(call.data, nullptr);
  EXPECT_EQ(S().PutAddOnDataCallBack("z", 1), MX_API_UNSUPPORTED) << "outside a run there is no data to keep";
}

}  // namespace

}  // namespace addon_services_test
