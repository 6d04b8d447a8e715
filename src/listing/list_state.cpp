/*
 * Decides whether a listing window still matches the plan and marks the elements a listing covers.
 * The area calculation keeps a full snapshot of its inputs and compares it with a fresh one. The
 * element and room listings keep a source record instead: mode, settings, marquee box and change
 * marks, which the database's change hooks set and storing a new source clears. Marking then
 * follows the mode, by selection, marquee or story range. The source record must be allocated
 * before the hooks can note anything in it.
 */
#include "listing/list_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/story_lookups.h"
#include "base/layer_checks.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/sel_item.h"
#include "database/selection.h"
#include "database/stories.h"
#include "dimensions/area_calc_win.h"
#include "dimensions/room_poly_read.h"
#include "edit/select_criteria.h"
#include "geom/elem_record_fields.h"
#include "listing/list_output.h"
#include "listing/rtf_writer.h"
#include "platform/toolbox/memory.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "tools/point_in_poly.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kAreaCalcKind = 23;

// What a result was made from.
struct ListState {
  // False until the first RememberListState; SameState then fails, so a window without a
  // remembered state counts as out of date.
  bool valid = false;
  AreaCalcListSettings sets;
  std::vector<SelItem> selection;
  uint8_t marqueeShown = 0;
  uint8_t marqueeKind = 0;
  Box marqueeBox{};
  std::vector<Coord> marqueePoints;
  int16_t story = 0;
};

AreaCalcListSettings gSets;
ListState gRemembered;

// Gathers everything any mode might depend on; SameState picks out the parts that matter for the
// mode in use.
ListState CurrentState() {
  ListState s;
  s.valid = true;
  s.sets = gSets;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    // Entries of kind 0 are left out, so empty slots in the selection list do not make two states
    // differ.
    if (GetSelItem(p, &e) && e.kind != 0) s.selection.push_back(e);
  }
  const MarqueeRec& m = CurMarquee();
  // A marquee left drawn (its area kept while the view is hidden) counts like a shown one.
  s.marqueeShown = IsMarqueeDrawn() ? 1 : 0;
  // Without a drawn marquee the kind, box and points keep their empty defaults, so two states
  // without one compare equal.
  if (s.marqueeShown != 0) {
    s.marqueeKind = m.area.kind;
    s.marqueeBox = m.area.box;
    if (m.area.kind == 0 && m.area.points != nullptr && m.area.count > 0) {
      // The count is not relied on alone: a handle with room for 5 points and a count of 7 yields
      // 5, which keeps the read inside the handle.
      const int32_t fit = tb::GetHandleSize(m.area.points) / static_cast<int32_t>(sizeof(Coord));
      const Coord* pts = reinterpret_cast<const Coord*>(*m.area.points);
      s.marqueePoints.assign(pts, pts + std::min(fit, m.area.count));
    }
  }
  s.story = GetCurStory();
  return s;
}

bool SameCoords(const std::vector<Coord>& a, const std::vector<Coord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

// Compares just what the mode uses, so a changed selection does not outdate a marquee or story
// listing. Modes are compared first, which lets the switch look at one side only.
bool SameState(const ListState& a, const ListState& b) {
  if (!a.valid || !b.valid || a.sets.mode != b.sets.mode) return false;
  if (a.sets.allCategories != b.sets.allCategories || a.sets.categories != b.sets.categories) return false;
  switch (a.sets.mode) {
    case kListBySelection:
      // The story belongs to the comparison because marking by selection takes rooms of the
      // current story alone. Entries are compared in list order, so the same rooms selected in
      // another order count as a change.
      if (a.story != b.story || a.selection.size() != b.selection.size()) return false;
      for (size_t i = 0; i < a.selection.size(); ++i) {
        if (std::memcmp(&a.selection[i], &b.selection[i], sizeof(SelItem)) != 0) return false;
      }
      return true;
    case kListByMarquee:
      if (a.marqueeShown != b.marqueeShown || a.marqueeKind != b.marqueeKind) return false;
      if (a.sets.marqueeCurStoryOnly != b.sets.marqueeCurStoryOnly) return false;
      // The current story matters only while the marquee is limited to it; otherwise switching
      // stories leaves the result valid.
      if (a.sets.marqueeCurStoryOnly && a.story != b.story) return false;
      return std::memcmp(&a.marqueeBox, &b.marqueeBox, sizeof(Box)) == 0 && SameCoords(a.marqueePoints, b.marqueePoints);
    default:
      return a.sets.firstStory == b.sets.firstStory && a.sets.lastStory == b.sets.lastStory;
  }
}

// With the all-categories setting off, an empty category list lets no room through. The room
// listing differs: MarkListElems treats an empty filter as no filter.
bool CategoryListed(const Room& room) {
  if (gSets.allCategories) return true;
  const int16_t category = elemfields::Read<int16_t>(&room, elemfields::kRoomCategory);
  return std::find(gSets.categories.begin(), gSets.categories.end(), category) != gSets.categories.end();
}

bool RoomOnStories(const Room& room, int16_t first, int16_t last) {
  return room.head.story >= first && room.head.story <= last;
}

// A room whose polygon cannot be read, or has no points, counts as outside. The coordinates are
// passed from entry 1 on, because entry 0 is not a polygon point.
bool RoomInMarquee(const Room& room) {
  if (!IsMarqueeDrawn()) return false;
  const MarqueeRec& m = CurMarquee();
  RoomPolyData poly;
  if (!ReadRoomPoly(room.poly.poly, &poly) || poly.nPoints() < 1) return false;
  return AnyPtInShape(poly.nPoints(), poly.coords.data() + 1, &m.area, false);
}




}  // namespace

AreaCalcListSettings& AreaCalcListSets() { return gSets; }

// Answers for the area calculation window; any other kind, or a window that is not open, is
// reported as out of date without comparing.
bool IsListWinOutdated(int16_t kind) {
  if (kind != kAreaCalcKind) return true;
  if (FindWin(kind) == nullptr) return true;
  return !SameState(gRemembered, CurrentState());
}

// Replaces the earlier snapshot with the present inputs, so it has to be called for the state the
// listing was really made from.
void RememberListState(int16_t kind, int16_t) {
  if (kind != kAreaCalcKind) return;
  gRemembered = CurrentState();
}

// Sets entries of marks to 1 and clears none, so the caller hands in a zeroed array. A negative
// mode means the mode of the current settings; an unknown mode gives false with nothing marked.
bool MarkListedElems(int16_t kind, int16_t mode, uint8_t* marks, int32_t count) {
  if (kind != kAreaCalcKind || marks == nullptr || count < 1) return false;
  if (mode < 0) mode = gSets.mode;
  // Marks are indexed by room number and entry 0 is unused: an array of 101 entries covers rooms 1
  // to 100, and rooms beyond that are skipped.
  const int32_t rooms = std::min(count - 1, GetElemCount(kRoomType, nullptr, false));
  const int16_t cur = GetCurStory();
  switch (mode) {
    case kListBySelection:
      for (int32_t p = 1; p <= SelListCount(); ++p) {
        SelItem e{};
        if (!GetSelItem(p, &e) || e.kind == 0 || KindToTypeCode(e.kind) != kRoomType) continue;
        // Bounds both the record lookup and the write into marks.
        if (e.index < 1 || e.index > rooms) continue;
        Room room;
        std::memcpy(&room, GetRoomRec(e.index), sizeof room);
        if (room.head.state > 0 && room.head.story == cur && CategoryListed(room)) marks[e.index] = 1;
      }
      return true;
    case kListByMarquee:
      for (int32_t i = 1; i <= rooms; ++i) {
        Room room;
        std::memcpy(&room, GetRoomRec(i), sizeof room);
        if (room.head.state <= 0 || (gSets.marqueeCurStoryOnly && room.head.story != cur) || !CategoryListed(room)) continue;
        if (RoomInMarquee(room)) marks[i] = 1;
      }
      return true;
    case kListByStories: {
      const StoryInfo& info = CurStoryInfo();
      // In a plan with stories 0 to 4, a range of 2 to 9 becomes 2 to 4, and one of 7 to 9 becomes
      // the top story alone.
      const int16_t first = std::clamp(gSets.firstStory, info.first, info.last);
      const int16_t last = std::clamp(gSets.lastStory, info.first, info.last);
      for (int32_t i = 1; i <= rooms; ++i) {
        Room room;
        std::memcpy(&room, GetRoomRec(i), sizeof room);
        if (room.head.state > 0 && RoomOnStories(room, first, last) && CategoryListed(room)) marks[i] = 1;
      }
      return true;
    }
    default: return false;
  }
}

// Connects the area calculation to this listing code through a table of functions. The two small
// lambdas read the output channel when called, so they report its state at that moment and not at
// installation.
void InstallAreaCalcListHooks() {
  AreaCalcListHooks& h = GetAreaCalcListHooks();
  h.isListWinOutdated = IsListWinOutdated;
  h.rememberListState = RememberListState;
  h.markListedElems = MarkListedElems;
  h.openListOutput = OpenListOutput;
  h.closeListOutput = CloseListOutput;
  h.listWriteError = [] { return ListOut().writeErr; };
  h.listOutputBroken = [] { return ListOut().breakFlag != 0; };
  h.writeRTFHeader = WriteRTFHeader;
  h.writeRTFEnd = WriteRTFEnd;
  h.putRTFPara = PutRTFPara;
  h.putRTFLineObj = PutRTFLineObj;
  h.putRTFArcObj = PutRTFArcObj;
  h.putRTFTextObj = PutRTFTextObj;
}

// ---- The scope of the element and room listings ----

namespace {

constexpr int16_t kElemListKind = 37;
constexpr int16_t kRoomListKind = 38;
constexpr double kMarqueeSlack = 0.0001;
// Room listing flags: filter by category, use the story range.
constexpr int16_t kRoomCatFlag = 22;
constexpr int16_t kRoomRangeFlag = 24;
constexpr int16_t kElemRangeFlag = 11;

// Nil until NewListSource succeeds and again after DisposeListSource.
tb::Handle gListSource = nullptr;

// These are kinds of selection entries, numbered separately from the window kinds: 23 here is
// unrelated to kAreaCalcKind.
bool IsElemListKind(int16_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 10: case 11: case 12: case 13: case 14:
    case 15: case 16: case 17: case 21: case 22: case 23: case 39: case 52: case 55: case 56:
      return true;
    default: return false;
  }
}
// Three selection kinds lead to the same room table; MarkSelListElems uses their index as a room
// number.
bool IsRoomKind(int16_t kind) { return kind == 18 || kind == 33 || kind == 47; }

// The room sections and the settings and category filter they copy.
ListSourceRooms* RoomSection(ListSource* src, int16_t winKind) {
  if (src == nullptr) return nullptr;
  if (winKind == kRoomListKind) return &src->rooms;
  if (winKind == kAreaCalcKind) return &src->calc;
  return nullptr;
}

bool MarqueeBoxNow(Box* box) {
  if (!IsMarqueeDrawn()) return false;
  *box = GetMarqueeBox();
  return true;
}

// Each edge may differ by up to 0.0001, so rounding noise does not outdate a listing: a shift of
// 0.00005 passes, one of 0.001 does not.
bool NearBox(const Box& a, const Box& b) {
  return std::fabs(a.xMin - b.xMin) <= kMarqueeSlack && std::fabs(a.yMin - b.yMin) <= kMarqueeSlack &&
         std::fabs(a.xMax - b.xMax) <= kMarqueeSlack && std::fabs(a.yMax - b.yMax) <= kMarqueeSlack;
}

// The room listing's current filter: its chosen categories while its filter flag is on (none else).
const std::vector<int16_t>* CurRoomFilter(int16_t winKind) {
  if (winKind == kRoomListKind) return GetRoomListFlag(RoomListSets(), kRoomCatFlag) ? &RoomListCats() : nullptr;
  return nullptr;
}

// A nil handle means no copy was stored and matches nothing, while a handle of size 0 matches an
// empty category list. The size is compared first, so the byte comparison covers equal lengths.
bool SameFilter(tb::Handle stored, const std::vector<int16_t>& cur) {
  if (stored == nullptr) return false;
  const int32_t n = tb::GetHandleSize(stored);
  if (n != static_cast<int32_t>(cur.size() * sizeof(int16_t))) return false;
  return n == 0 || std::memcmp(*stored, cur.data(), static_cast<size_t>(n)) == 0;
}

bool RoomCategoryIn(int32_t roomInd, const std::vector<int16_t>& filter) {
  Room room;
  std::memcpy(&room, GetRoomRec(roomInd), sizeof room);
  const int16_t category = elemfields::Read<int16_t>(&room, elemfields::kRoomCategory);
  return std::find(filter.begin(), filter.end(), category) != filter.end();
}

const ElemHead& HeadOf(ElemTypeCode type, int32_t ind) { return *GetElemRec(type, ind); }

// The story strategy's test of one element.
bool QualifiesOnStories(ElemTypeCode type, int32_t ind, int16_t from, int16_t to, bool exactOne) {
  const ElemHead& h = HeadOf(type, ind);
  if (exactOne ? h.state != 1 : h.state <= 0) return false;
  if ((GetLayerFlags(h.layer) & 1) != 0) return false;
  return h.story >= from && h.story <= to;
}

void MarkTypeOnStories(ElemTypeCode type, int16_t from, int16_t to, bool exactOne) {
  const int32_t n = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    if (!QualifiesOnStories(type, i, from, to, exactOne)) continue;
    SetElemSelFlag(type, i, true);
    // Openings are taken along with their wall; the story strategy has no pass of its own for
    // windows and doors.
    if (type == kWallType) SelWallOpenings(i);
    else if (type == kWall2Type) SelWall2Openings(i);
  }
}

// Only sets the mark; StoreListSource clears it when a new source is recorded, so several changes
// in between count as one.
void NoteElemsChanged() {
  if (ListSource* src = GetListSource()) src->elems.planChanged = 1;
}
// A room change concerns the room listing and the area calculation alike, so both sections are
// marked.
void NoteRoomsChanged() {
  if (ListSource* src = GetListSource()) {
    src->calc.planChanged = 1;
    src->rooms.planChanged = src->calc.planChanged;
  }
}
// Noted just for listings made from a selection. For the other modes IsListOutdated looks at the
// selection itself when asked.
void NoteSelChanged() {
  ListSource* src = GetListSource();
  if (src == nullptr) return;
  if (src->elems.mode == kSourceSelection) src->elems.selChanged = 1;
  if (src->rooms.mode == kSourceSelection) src->rooms.selChanged = 1;
  if (src->calc.mode == kSourceSelection) src->calc.selChanged = 1;
}

}  // namespace

// The cleared block starts with nil filters and no change marks, which the later dispose and
// compare steps rely on. A repeated call keeps the existing record.
bool NewListSource() {
  if (gListSource != nullptr) return true;
  gListSource = tb::NewHandleClear(static_cast<tb::Size>(sizeof(ListSource)));
  if (gListSource == nullptr) return false;
  ListSource* src = GetListSource();
  src->elems.mode = src->rooms.mode = src->calc.mode = kSourceStories;
  return true;
}

void DisposeListSource() {
  if (gListSource == nullptr) return;
  ListSource* src = GetListSource();
  // The filter handles are stored inside the block, so they must go before it does.
  for (tb::Handle h : {src->rooms.filter, src->calc.filter}) {
    if (h != nullptr) tb::DisposeHandle(h);
  }
  tb::DisposeHandle(gListSource);
  gListSource = nullptr;
}

ListSource* GetListSource() { return gListSource != nullptr ? reinterpret_cast<ListSource*>(*gListSource) : nullptr; }

// Stops at the first entry the given window could list. Window kinds other than the element
// listing's are tested against the room kinds.
bool SelHasListElems(int16_t winKind) {
  const int32_t n = SelListCount();
  for (int32_t p = 1; p <= n; ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    if (winKind == kElemListKind ? IsElemListKind(e.kind) : IsRoomKind(e.kind)) return true;
  }
  return false;
}

// Records what a listing is made from and clears its change marks. Selected listable elements win
// over a drawn marquee, and a marquee over the story range. With queryOnly the mode is worked out
// and nothing is stored.
int16_t StoreListSource(int16_t winKind, bool queryOnly) {
  Box box{};
  const bool marquee = MarqueeBoxNow(&box);
  const int16_t mode = SelHasListElems(winKind) ? kSourceSelection : marquee ? kSourceMarquee : kSourceStories;
  if (queryOnly) return mode;
  ListSource* src = GetListSource();
  if (src == nullptr) return mode;
  if (winKind == kElemListKind) {
    src->elems.mode = mode;
    src->elems.planChanged = src->elems.selChanged = 0;
    src->elems.sets = ListSets();
    // Stored in every mode, though IsListOutdated compares the box for marquee listings alone.
    src->elems.marquee = marquee ? box : Box{};
    return mode;
  }
  ListSourceRooms* sec = RoomSection(src, winKind);
  if (sec == nullptr) return 0;
  sec->mode = mode;
  sec->planChanged = sec->selChanged = 0;
  if (winKind == kRoomListKind) sec->sets = RoomListSets();
  sec->marquee = marquee ? box : Box{};
  if (sec->filter != nullptr) tb::DisposeHandle(sec->filter);
  // Stays nil when the category filter is off, so the old copy is not mistaken for a current one.
  sec->filter = nullptr;
  if (const std::vector<int16_t>* cur = CurRoomFilter(winKind)) {
    // A copy that cannot be had is left out: the next test finds the window out of date.
    const auto bytes = static_cast<tb::Size>(cur->size() * sizeof(int16_t));
    // An empty category list still gets a handle, of size 0, which keeps an empty filter distinct
    // from a missing copy.
    tb::Handle copy = tb::NewHandle(bytes);
    if (copy != nullptr) {
      if (bytes > 0) std::memcpy(*copy, cur->data(), static_cast<size_t>(bytes));
      sec->filter = copy;
    }
  }
  return mode;
}

// Asks whether a new run would cover something else than the stored one. Plan changes and settings
// are checked first, then the stored mode is held against the present selection and marquee.
bool IsListOutdated(int16_t winKind) {
  if (FindWin(winKind) == nullptr) return true;
  ListSource* src = GetListSource();
  if (src == nullptr) return true;
  int16_t mode = 0;
  uint8_t selChanged = 0;
  Box stored{};
  if (winKind == kElemListKind) {
    if (src->elems.planChanged != 0 || std::memcmp(&src->elems.sets, &ListSets(), sizeof(ListSettings)) != 0) return true;
    mode = src->elems.mode;
    selChanged = src->elems.selChanged;
    stored = src->elems.marquee;
  } else if (winKind == kRoomListKind) {
    const ListSourceRooms& sec = src->rooms;
    if (sec.planChanged != 0 || std::memcmp(&sec.sets, &RoomListSets(), sizeof(RoomListOpts)) != 0) return true;
    // Needs no branch for a filter switched off since: flag 22 is part of the settings, so the
    // comparison above has already caught that.
    if (const std::vector<int16_t>* cur = CurRoomFilter(winKind); cur != nullptr && !SameFilter(sec.filter, *cur)) {
      return true;
    }
    mode = sec.mode;
    selChanged = sec.selChanged;
    stored = sec.marquee;
  } else if (winKind == kAreaCalcKind) {
    return IsListWinOutdated(winKind);
  } else {
    return false;
  }
  const bool hasElems = SelHasListElems(winKind);
  if (mode == kSourceSelection) {
    // The selection alone decides what a selection listing covers; a marquee beside it does not.
    return selChanged != 0 || !hasElems;
  }
  // A new run would take the selection, whereas the stored listing came from a marquee or from
  // stories.
  if (hasElems) return true;
  Box now{};
  if (!MarqueeBoxNow(&now)) return mode == kSourceMarquee;
  // With a marquee drawn, only a marquee listing with nearly the same box is still current; a
  // story listing is outdated because a new run would use the marquee.
  return !(mode == kSourceMarquee && NearBox(now, stored));
}

// Sets the selection flags of the covered elements without clearing earlier ones. A negative mode
// stands for the stored mode, or for stories when there is no source record. The story range
// finally used goes back through the two optional pointers.
void MarkListElems(int16_t winKind, int16_t mode, int16_t* fromStory, int16_t* toStory) {
  if (winKind != kElemListKind && winKind != kRoomListKind) return;
  ListSource* src = GetListSource();
  if (mode < 0) mode = src == nullptr ? kSourceStories : winKind == kElemListKind ? src->elems.mode : src->rooms.mode;
  const StoryInfo& info = CurStoryInfo();
  int16_t from = info.first, to = info.last;
  const std::vector<int16_t>* filter = nullptr;
  if (winKind == kElemListKind) {
    if (GetListFlag(ListSets(), kElemRangeFlag)) {
      from = ListSets().firstStory;
      to = ListSets().lastStory;
    }
  } else {
    if (GetRoomListFlag(RoomListSets(), kRoomRangeFlag)) {
      from = RoomListSets().firstStory;
      to = RoomListSets().lastStory;
    }
    filter = CurRoomFilter(winKind);
  }
  // These cases concern the current story alone, so the range from the settings is dropped.
  if (mode == kSourceSelection || (mode == kSourceMarquee && GetLiveView().marqueeKind == 1)) {
    from = to = GetCurStory();
  } else {
    from = std::clamp(from, info.first, info.last);
    to = std::clamp(to, info.first, info.last);
    // In a plan with stories 0 to 6, a stored range of 5 to 2 becomes 5 to 5, and one of 3 to 9
    // becomes 3 to 6.
    if (to < from) to = from;
  }
  if (mode == kSourceSelection) {
    MarkSelListElems(winKind);
  } else if (mode == kSourceMarquee) {
    // The live marquee is used here, not the box kept in the source record, so it must still be
    // the one the listing is meant for.
    const AreaShape* area = &CurMarquee().area;
    constexpr int16_t kOverlap = 1, kVisible = 1, kSelect = 1;
    if (winKind == kElemListKind) {
      SelWallsByCrit(kOverlap, area, kVisible, from, to, false, kSelect);
      SelColusByCrit(kOverlap, area, kVisible, from, to, false, kSelect);
      SelCeilsByCrit(kOverlap, area, kVisible, from, to, false, kSelect, false);
      SelLibElemsByCrit(3, kOverlap, area, kVisible, from, to, false, kSelect, false, 0, 0);
      SelLibElemsByCrit(4, kOverlap, area, kVisible, from, to, false, kSelect, false, 0, 0);
      SelHatchesByCrit(kOverlap, area, kVisible, from, to, false, kSelect);
      SelNewRoofsByCrit(kOverlap, area, kVisible, from, to, false, kSelect, false);
      SelOldRoofsByCrit(kOverlap, area, kVisible, from, to, false, kSelect, false);
    } else {
      SelRoomsByCrit(kOverlap, area, kVisible, from, to, false, kSelect);
    }
  } else {
    MarkStoryListElems(winKind, from, to);
  }
  // Runs after the marking so that one pass serves all three strategies, by removing flags again.
  // It also unmarks rooms that were flagged before this call, if their category is not chosen.
  if (filter != nullptr && !filter->empty()) {
    tb::Handle marks = GetSelFlagsOfType(kRoomType, nullptr);
    const int32_t n = GetElemCount(kRoomType, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      if (IsFlagSet(marks, i) && !RoomCategoryIn(i, *filter)) SetFlag(marks, i, false);
    }
  }
  if (fromStory != nullptr) *fromStory = from;
  if (toStory != nullptr) *toStory = to;
}

// Marks the selected elements regardless of story or layer. A selected wall gets its own flag
// only, while the story strategy also asks for its openings.
void MarkSelListElems(int16_t winKind) {
  const bool rooms = winKind == kRoomListKind || winKind == kAreaCalcKind;
  const int32_t n = SelListCount();
  for (int32_t p = 1; p <= n; ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    if (rooms) {
      // The index is checked against the present room count, so an entry pointing past the table
      // is ignored.
      if (IsRoomKind(e.kind) && e.index >= 1 && e.index <= GetElemCount(kRoomType, nullptr, false)) {
        SetElemSelFlag(kRoomType, e.index, true);
      }
      continue;
    }
    const ElemTypeCode type = KindToTypeCode(e.kind);
    switch (type) {
      case kWallType: case kWindType: case kDoorType: case kSymbType: case kLightType: case kCeilType:
      case kOldRoofType: case kNewRoofType: case kHatchType: case kColuType: case kWall2Type:
        if (e.index >= 1 && e.index <= GetElemCount(type, nullptr, false)) SetElemSelFlag(type, e.index, true);
        break;
      default: break;
    }
  }
}

void MarkStoryListElems(int16_t winKind, int16_t fromStory, int16_t toStory) {
  if (winKind == kRoomListKind || winKind == kAreaCalcKind) {
    MarkTypeOnStories(kRoomType, fromStory, toStory, false);
    return;
  }
  struct Step {
    ElemTypeCode type;
    bool exactOne;
  };
  // Windows and doors are absent because their walls bring them along. The second value asks for
  // state exactly 1 instead of any positive state.
  static constexpr Step kOrder[] = {{kWallType, false},  {kWall2Type, false}, {kColuType, false},
                                    {kSymbType, false},  {kLightType, false}, {kCeilType, true},
                                    {kHatchType, true},  {kOldRoofType, false}, {kNewRoofType, true}};
  for (const Step& s : kOrder) MarkTypeOnStories(s.type, fromStory, toStory, s.exactOne);
}

// Falls back to the story mode, after which selection changes are no longer noted for this window.
// A plan change already noted stays noted.
void ForgetListSource(int16_t winKind) {
  ListSource* src = GetListSource();
  if (src == nullptr) return;
  if (winKind == kElemListKind) {
    src->elems.mode = kSourceStories;
    src->elems.selChanged = 0;
  } else if (ListSourceRooms* sec = RoomSection(src, winKind)) {
    sec->mode = kSourceStories;
    sec->selChanged = 0;
  }
}

// The record is made before the hooks can fire. Should the allocation fail, the hooks find no
// record and do nothing, and IsListOutdated reports the element and room listings as out of date.
void InstallListSourceHooks() {
  NewListSource();
  SetListChangeHooks(ListChangeHooks{NoteElemsChanged, NoteRoomsChanged, NoteSelChanged});
}
