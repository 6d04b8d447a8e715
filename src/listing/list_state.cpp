#include "listing/list_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/sel_item.h"
#include "database/selection.h"
#include "database/stories.h"
#include "dimensions/area_calc_win.h"
#include "dimensions/room_poly_read.h"
#include "geom/elem_record_fields.h"
#include "listing/list_output.h"
#include "listing/rtf_writer.h"
#include "platform/toolbox/memory.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "tools/point_in_poly.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kAreaCalcKind = 23;

// What a result was made from.
struct ListState {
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

ListState CurrentState() {
  ListState s;
  s.valid = true;
  s.sets = gSets;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (GetSelItem(p, &e) && e.kind != 0) s.selection.push_back(e);
  }
  const MarqueeRec& m = CurMarquee();
  // A marquee left drawn (its area kept while the view is hidden) counts like a shown one.
  s.marqueeShown = IsMarqueeDrawn() ? 1 : 0;
  if (s.marqueeShown != 0) {
    s.marqueeKind = m.area.kind;
    s.marqueeBox = m.area.box;
    if (m.area.kind == 0 && m.area.points != nullptr && m.area.count > 0) {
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

bool SameState(const ListState& a, const ListState& b) {
  if (!a.valid || !b.valid || a.sets.mode != b.sets.mode) return false;
  if (a.sets.allCategories != b.sets.allCategories || a.sets.categories != b.sets.categories) return false;
  switch (a.sets.mode) {
    case kListBySelection:
      if (a.story != b.story || a.selection.size() != b.selection.size()) return false;
      for (size_t i = 0; i < a.selection.size(); ++i) {
        if (std::memcmp(&a.selection[i], &b.selection[i], sizeof(SelItem)) != 0) return false;
      }
      return true;
    case kListByMarquee:
      if (a.marqueeShown != b.marqueeShown || a.marqueeKind != b.marqueeKind) return false;
      if (a.sets.marqueeCurStoryOnly != b.sets.marqueeCurStoryOnly) return false;
      if (a.sets.marqueeCurStoryOnly && a.story != b.story) return false;
      return std::memcmp(&a.marqueeBox, &b.marqueeBox, sizeof(Box)) == 0 && SameCoords(a.marqueePoints, b.marqueePoints);
    default:
      return a.sets.firstStory == b.sets.firstStory && a.sets.lastStory == b.sets.lastStory;
  }
}

bool CategoryListed(const Room& room) {
  if (gSets.allCategories) return true;
  const int16_t category = elemfields::Read<int16_t>(&room, elemfields::kRoomCategory);
  return std::find(gSets.categories.begin(), gSets.categories.end(), category) != gSets.categories.end();
}

bool RoomOnStories(const Room& room, int16_t first, int16_t last) {
  return room.head.story >= first && room.head.story <= last;
}

bool RoomInMarquee(const Room& room) {
  if (!IsMarqueeDrawn()) return false;
  const MarqueeRec& m = CurMarquee();
  RoomPolyData poly;
  if (!ReadRoomPoly(room.poly.poly, &poly) || poly.nPoints() < 1) return false;
  return AnyPtInShape(poly.nPoints(), poly.coords.data() + 1, &m.area, false);
}




}  // namespace

AreaCalcListSettings& AreaCalcListSets() { return gSets; }

bool IsListWinOutdated(int16_t kind) {
  if (kind != kAreaCalcKind) return true;
  if (FindWin(kind) == nullptr) return true;
  return !SameState(gRemembered, CurrentState());
}

void RememberListState(int16_t kind, int16_t) {
  if (kind != kAreaCalcKind) return;
  gRemembered = CurrentState();
}

bool MarkListedElems(int16_t kind, int16_t mode, uint8_t* marks, int32_t count) {
  if (kind != kAreaCalcKind || marks == nullptr || count < 1) return false;
  if (mode < 0) mode = gSets.mode;
  const int32_t rooms = std::min(count - 1, GetElemCount(kRoomType, nullptr, false));
  const int16_t cur = GetCurStory();
  switch (mode) {
    case kListBySelection:
      for (int32_t p = 1; p <= SelListCount(); ++p) {
        SelItem e{};
        if (!GetSelItem(p, &e) || e.kind == 0 || KindToTypeCode(e.kind) != kRoomType) continue;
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
