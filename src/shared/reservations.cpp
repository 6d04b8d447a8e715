/*
 * Decides which elements fall under a member's reservation record and writes the result as owner
 * ids into the element heads. The record's story and layer lists become temporary marks on the
 * story entries and layer attributes; ElemCovered reads those marks, so ApplyReserveMarks has to
 * run before it and ClearReserveMarks afterwards. Taking and freeing first set the owner of the
 * main elements, then SpreadOwner carries it to openings, notes, arrows, labels and cameras.
 * Annotations in section windows are handled by a separate pass over the databases. The remaining
 * functions edit the record itself as bytes, adding ids to its lists and writing it back into the
 * list of all members' records.
 */
#include "shared/reservations.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/opening_chain.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/table_reads.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "edit/db_updates.h"
#include "platform/toolbox/misc.h"
#include "shared/cohortix_info.h"
#include "shared/member_names.h"
#include "tools/area_tests.h"

namespace {

// The types a reservation covers, in the order they are taken.
constexpr ElemTypeCode kReservedKinds[] = {
    kWallType, kWall2Type, kColuType, kSymbType, kLightType, kVirtSyType, kCeilType,  kOldRoofType, kNewRoofType,
    kDimType,  kLevDimType, kRadDimType, kAngDimType, kElDimType, kRoomType, kLabelType, kWordType, kHatchType,
    kLineType, kArcType,   kCircType, kSplineType, kHotType,  kPictObjType, kCutPlaneType, kCamSetType,
};

constexpr int16_t kReleaseAlert = 1500;
constexpr int16_t kTakeAlert = 1501;
constexpr int16_t kTakeNoteTexts = 554;
constexpr int16_t kTakenOnReceiveItem = 9;
// The ownerKind of a label that stands alone. ElemCovered accepts only such labels, while
// SpreadOwner skips them and handles the others.
constexpr int32_t kFreeLabelKind = 9;

// Indices start at 1, so an unset link of 0 gives null like a deleted or out-of-range element.
// Callers can therefore pass links straight in and test only the result. The pointer leads into
// the element table and should not be kept across calls that may move it.
ElemHead* LiveHead(ElemTypeCode type, int32_t i) {
  if (GetElemTableInfo(type) == nullptr || i < 1 || i > CountOf(type)) return nullptr;
  ElemHead* h = GetElemRec(type, i);
  return h != nullptr && h->state > 0 ? h : nullptr;
}

// Copies sizeof(Rec) bytes from the head onwards, so Rec has to be the record type of that
// element's table. The local copy stays valid if the table moves during later calls.
template <class Rec>
Rec ResvCopy(const ElemHead* h) {
  Rec r{};
  std::memcpy(&r, h, sizeof r);
  return r;
}

// Accepts null so that a LiveHead result can be passed in directly. The checksum is renewed after
// the owner is written, and an element that already has this owner is not touched.
void SetOwner(ElemHead* h, int16_t owner) {
  if (h == nullptr || h->ownerId == owner) return;
  h->ownerId = owner;
  UpdElemCheckSum(h, false);
}

// One of the record's four id lists (0 stories, 1 layers, 2 section markers, 3 camera paths).
std::vector<int32_t> RecList(tb::Handle rec, int which) {
  std::vector<int32_t> out;
  if (rec == nullptr || *rec == nullptr) return out;
  const int32_t size = GetHdlSize(rec);
  // An unsound record yields an empty list, which ListHas and ListAll read as nothing listed, not
  // as everything.
  if (!ReserveRecIsSound(*rec, size)) return out;
  ReserveRec r;
  std::memcpy(&r, *rec, sizeof r);
  const int32_t counts[4] = {r.nStories, r.nLayers, r.nCutPlanes, r.nCamSets};
  const int32_t offs[4] = {r.storiesOff, r.layersOff, r.cutPlanesOff, r.camSetsOff};
  out.resize(static_cast<size_t>(counts[which]));
  // The counts are in ids but the offsets are in bytes from the start of the record, hence the
  // size factor on the length only.
  if (!out.empty()) std::memcpy(out.data(), *rec + offs[which], out.size() * sizeof(int32_t));
  return out;
}

// The "all" value counts only in first place. An empty list is the opposite case: it lists
// nothing.
bool ListAll(const std::vector<int32_t>& list) { return !list.empty() && list[0] == kReserveAll; }

// The id list test: a list that is not empty and starts with "all", or holds the id.
bool ListHas(const std::vector<int32_t>& list, int32_t id) {
  if (list.empty()) return false;
  if (list[0] == kReserveAll) return true;
  for (int32_t v : list) {
    if (v == id) return true;
  }
  return false;
}

// The mark means that the layer lies outside the reservation. It is one bit in the layer's own
// attribute record, changed in place while the other flags are kept.
void SetLayerMark(int16_t layer, bool on) {
  char* rec = GetAttrRec(kAttrLayer, layer);
  if (rec == nullptr) return;
  uint16_t flags;
  std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
  const auto next = static_cast<uint16_t>(on ? flags | kLayerOutsideReserve : flags & ~kLayerOutsideReserve);
  if (next == flags) return;
  std::memcpy(rec + offsetof(AttrRecHeader, flags), &next, sizeof next);
  // The checksum is computed from the record in the table, so the new flags have to be copied in
  // before this.
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, sizeof sum);
}

bool LayerMarked(int16_t layer) {
  const char* rec = GetAttrRec(kAttrLayer, layer);
  // A layer that does not exist counts as unmarked and so does not exclude an element.
  if (rec == nullptr) return false;
  uint16_t flags;
  std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
  return (flags & kLayerOutsideReserve) != 0;
}

// The locked field of the story entries serves as the mark: 1 means outside the reservation. Only
// entries whose value differs are written back.
void SetStoryMarks(bool on) {
  const StoryInfo& stories = PlanStoryInfo();
  StoryEntry entry{};
  for (int32_t story = stories.first; story <= stories.last; ++story) {
    const auto s = static_cast<int16_t>(story);
    if (GetStoryEntry(stories, s, &entry) && entry.locked != (on ? 1 : 0)) {
      entry.locked = on ? 1 : 0;
      PutStoryEntry(stories, s, entry);
    }
  }
}

bool StoryMarked(int16_t story) {
  StoryEntry entry{};
  return GetStoryEntry(PlanStoryInfo(), story, &entry) && entry.locked != 0;
}

std::vector<Coord> PolyPts(const PolySubRec& poly) {
  std::vector<Coord> pts;
  // The smaller of the stored count and the real count is used, so a record that claims too many
  // points does not read past them. Unreadable points are left out, so the result can be shorter
  // or empty.
  const int32_t n = std::min(poly.pointCount, GetPolyPointCount(poly.poly));
  for (int32_t k = 1; k <= n; ++k) {
    Coord c;
    if (GetPolyCoord(poly.poly, k, &c)) pts.push_back(c);
  }
  return pts;
}

// An element without points is never inside; without this test an empty list would reach the area
// test.
bool PtsInside(const std::vector<Coord>& pts, const AreaShape* area) {
  return !pts.empty() && ElemHitsSelRect(kAreaModeInside, static_cast<int32_t>(pts.size()), pts.data(), area);
}

bool PtInside(const Coord& pt, const AreaShape* area) { return ElemHitsSelRect(kAreaModeInside, 1, &pt, area); }

// The area test of the element's type in the "inside" mode; types without a test count as inside.
bool InArea(ElemTypeCode type, int32_t i, const ElemHead* h, const AreaShape* area) {
  constexpr int16_t m = kAreaModeInside;
  switch (type) {
    case kWallType: { const auto w = ResvCopy<Wall>(h); return WallHitsArea(&w, area, m); }
    case kWall2Type: return PtsInside(PolyPts(ResvCopy<Wall2>(h).baseOutline), area);
    case kColuType: { const auto c = ResvCopy<Colu>(h); return ColuHitsArea(&c, area, m); }
    case kSymbType: return LibElemHitsArea(m, area, i, 3);
    case kLightType: return LibElemHitsArea(m, area, i, 4);
    case kVirtSyType: return LibElemHitsArea(m, area, i, 5);
    case kCeilType: {
      const auto c = ResvCopy<Ceil>(h);
      const std::vector<Coord> pts = PolyPts(c.poly);
      return !pts.empty() && PolyElemHitsArea(m, static_cast<int32_t>(pts.size()), pts.data(), &c.poly, area);
    }
    case kNewRoofType: {
      const auto r = ResvCopy<NewRoof>(h);
      const std::vector<Coord> pts = PolyPts(r.poly);
      return !pts.empty() && PolyElemHitsArea(m, static_cast<int32_t>(pts.size()), pts.data(), &r.poly, area);
    }
    case kOldRoofType: {
      const auto r = ResvCopy<OldRoof>(h);
      std::vector<Coord> pts;
      for (int32_t k = 1, n = GetOldRoofPointCount(&r); k <= n; ++k) {
        Coord c;
        if (GetOldRoofPoint(&r, k, &c)) pts.push_back(c);
      }
      return PtsInside(pts, area);
    }
    case kHatchType: return PtsInside(PolyPts(ResvCopy<Hatch>(h).poly), area);
    case kRoomType: {
      const auto r = ResvCopy<Room>(h);
      const std::vector<Coord> pts = PolyPts(r.poly);
      // A room without an outline is judged by its position point alone.
      return pts.empty() ? PtInside(r.pos, area) : PtsInside(pts, area);
    }
    case kDimType: { const auto d = ResvCopy<Dim>(h); return DimHitsArea(&d, area, m); }
    case kLevDimType: return PtInside(ResvCopy<LevDim>(h).pt, area);
    case kElDimType: return PtInside(ResvCopy<ElDim>(h).pt, area);
    case kRadDimType: { const auto d = ResvCopy<RadDim>(h); return RadDimHitsArea(&d, area, m); }
    case kAngDimType: { const auto d = ResvCopy<AngDim>(h); return AngDimHitsArea(&d, area, m); }
    case kLabelType: { const auto l = ResvCopy<Label>(h); return LabelHitsArea(&l, area, m); }
    case kWordType: { const auto w = ResvCopy<Word>(h); return WordHitsArea(&w, area, m); }
    case kLineType: { const auto l = ResvCopy<Line>(h); return LineHitsArea(&l, area, m); }
    case kArcType: { const auto a = ResvCopy<Arc>(h); return ArcHitsArea(&a, area, m); }
    case kCircType: { const auto c = ResvCopy<Circ>(h); return CircHitsArea(&c, area, m); }
    case kSplineType: {
      const auto s = ResvCopy<Spline>(h);
      const int32_t n = GetBezierMemoNum(s.bezier);
      const Coord* pts = GetBezierMemoCoords(s.bezier);
      // Tested before the vector is built, since a null pointer or a count below 1 gives no valid
      // range to copy.
      if (pts == nullptr || n < 1) return false;
      return PtsInside(std::vector<Coord>(pts, pts + n), area);
    }
    case kHotType: return PtInside(ResvCopy<Hot>(h).pt, area);
    case kPictObjType: { const auto p = ResvCopy<PictObj>(h); return PictObjHitsArea(&p, area, m); }
    default: return true;
  }
}

// The record's area (none when it has no area or is damaged), its points freed with it.
struct RecArea {
  AreaShape shape{};
  bool has = false;
  explicit RecArea(tb::Handle rec) {
    if (rec != nullptr && *rec != nullptr && ReserveRecIsSound(*rec, GetHdlSize(rec))) {
      // The conversion fills shape.points with a handle that this object then owns and disposes in
      // its destructor.
      has = ReserveToAreaShape(*rec, &shape, nullptr);
    }
  }
  ~RecArea() {
    if (shape.points != nullptr) DisposeHdl(shape.points);
  }
  // A copy would dispose the same points handle a second time.
  RecArea(const RecArea&) = delete;
  RecArea& operator=(const RecArea&) = delete;
  // Null means no limit by area to ElemCovered. The two Sync functions instead test has and stop
  // when there is no area.
  const AreaShape* get() const { return has ? &shape : nullptr; }
};

// A lock of 0 leaves the element open to everybody; otherwise it names the one member who may take
// it. With lock 4, member 4 and the leader pass and member 5 does not.
bool MayTake(const ElemHead* h, int16_t member, bool leader) {
  return leader || h->lock == 0 || h->lock == member;
}

// The dependents of one element, each handed to fn.
template <class Fn>
void ForDependents(ElemTypeCode type, const ElemHead* h, Fn fn) {
  // Links that are unset or lead to a deleted element are dropped here, so fn never receives null.
  auto one = [&](ElemTypeCode t, int32_t i) {
    if (ElemHead* d = LiveHead(t, i)) fn(d);
  };
  // A window dimension has notes of its own, so this goes one level further: first the dimension,
  // then its up to four notes.
  auto winDim = [&](int32_t wd) {
    ElemHead* d = LiveHead(kWinDimType, wd);
    if (d == nullptr) return;
    fn(d);
    const auto w = ResvCopy<WinDim>(d);
    for (int32_t note : {w.note1, w.note2, w.note3, w.note4}) one(kNoteType, note);
  };
  auto openings = [&](int32_t firstWind, int32_t firstDoor, int32_t firstGable) {
    for (ElemTypeCode t : {kWindType, kDoorType}) {
      // Windows and doors are both read through the Wind record, so one loop serves the two
      // chains.
      ForEachChainOpening(t, t == kWindType ? firstWind : firstDoor, [&](int32_t i, const Wind& w) {
        one(t, i);
        winDim(w.winDim);
      });
    }
    ForEachChainGable(firstGable, [&](int32_t i, const Gable&) { one(kGableType, i); });
  };
  // Follows links from the parent to its dependents. Labels and cameras hold the link the other
  // way round, to their parent, so they are not found here and SpreadOwner searches their tables
  // instead.
  switch (type) {
    case kWallType: { const auto w = ResvCopy<Wall>(h); openings(w.firstWind, w.firstDoor, w.firstGable); break; }
    case kWall2Type: { const auto w = ResvCopy<Wall2>(h); openings(w.firstWind, w.firstDoor, w.firstGable); break; }
    case kColuType: ForEachChainGable(ResvCopy<Colu>(h).firstGable, [&](int32_t i, const Gable&) { one(kGableType, i); }); break;
    case kDimType:
      ForEachChainDimElem(ResvCopy<Dim>(h).firstDimElem, [&](int32_t p, const DimElem& e) {
        one(kDimElemType, p);
        one(kNoteType, e.note1);
        one(kNoteType, e.note2);
      });
      break;
    case kLevDimType: { const auto d = ResvCopy<LevDim>(h); one(kNoteType, d.note1); one(kNoteType, d.note2); break; }
    case kElDimType: one(kNoteType, ResvCopy<ElDim>(h).note); break;
    case kAngDimType: one(kNoteType, ResvCopy<AngDim>(h).noteInd); break;
    case kRadDimType: one(kNoteType, ResvCopy<RadDim>(h).note); break;
    case kHatchType: one(kNoteType, ResvCopy<Hatch>(h).areaNote); break;
    case kLineType: one(kArrowType, ResvCopy<Line>(h).arrow); break;
    case kArcType: one(kArrowType, ResvCopy<Arc>(h).arrow); break;
    case kSplineType: one(kArrowType, ResvCopy<Spline>(h).arrow); break;
    default: break;
  }
}

// The held elements a record does not cover (release) or the free ones it covers that the member
// may take (take), with the marks of the record applied while they are counted.
// The elements are kept by type and index: the table handles may move while the alert is up.
std::vector<ElemRef> Sort(tb::Handle rec, int16_t member, bool leader, bool held) {
  std::vector<ElemRef> out;
  RecArea area(rec);
  // ElemCovered reads the story and layer marks, so they have to be in place before the first
  // element is tested.
  ApplyReserveMarks(rec, false);
  for (ElemTypeCode type : kReservedKinds) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* h = LiveHead(type, i);
      if (h == nullptr) continue;
      // With held, only the member's own elements are looked at; without it, only free ones whose
      // lock lets him take them.
      if (held ? h->ownerId != member : (h->ownerId != 0 || !MayTake(h, member, leader))) continue;
      const bool covered = ElemCovered(type, i, member, leader, rec, area.get());
      // One test serves both directions. With held true an uncovered element is collected, to be
      // released; with held false a covered one is collected, to be taken. A held element that is
      // covered gives true against true and stays out.
      if (covered != held) out.push_back(ElemRef{type, i});
    }
  }
  // Removed before returning, so the marks are gone by the time the callers put up their alert.
  ClearReserveMarks();
  return out;
}

// The record's lists after the points: 0 stories, 1 layers, 2 section markers, 3 camera paths.
// Appends an id at the end of one: four bytes inserted there, its count raised, the lists behind it
// moved by four and the record four bytes longer. False when the record is not sound.
bool AppendReserveId(std::vector<char>* rec, int which, int32_t id) {
  // The size is tested first because the fixed part has to be there before it can be read.
  if (rec->size() < static_cast<size_t>(kReserveRecFixed) || !ReserveRecIsSound(rec->data(), static_cast<int32_t>(rec->size()))) {
    return false;
  }
  ReserveRec r;
  std::memcpy(&r, rec->data(), sizeof r);
  // The pointers lead into the local r, so the changes below reach the record only with the final
  // memcpy over its fixed part.
  int32_t* counts[4] = {&r.nStories, &r.nLayers, &r.nCutPlanes, &r.nCamSets};
  int32_t* offs[4] = {&r.storiesOff, &r.layersOff, &r.cutPlanesOff, &r.camSetsOff};
  // The byte just behind the list's last id. With layersOff 100 and nLayers 3 the new id goes in
  // at 112; nLayers becomes 4, and cutPlanesOff and camSetsOff each grow by 4.
  const int32_t at = *offs[which] + *counts[which] * 4;
  const char* p = reinterpret_cast<const char*>(&id);
  rec->insert(rec->begin() + at, p, p + sizeof id);
  ++*counts[which];
  for (int k = which + 1; k < 4; ++k) *offs[k] += 4;
  r.size += 4;
  std::memcpy(rec->data(), &r, sizeof r);
  return true;
}

// Does no soundness test of its own. AddToReserve checks the record first, and AppendReserveId
// changes it only in ways that keep counts and offsets in step.
std::vector<int32_t> RecListOf(const std::vector<char>& rec, int which) {
  ReserveRec r;
  std::memcpy(&r, rec.data(), sizeof r);
  const int32_t counts[4] = {r.nStories, r.nLayers, r.nCutPlanes, r.nCamSets};
  const int32_t offs[4] = {r.storiesOff, r.layersOff, r.cutPlanesOff, r.camSetsOff};
  std::vector<int32_t> out(static_cast<size_t>(counts[which]));
  if (!out.empty()) std::memcpy(out.data(), rec.data() + offs[which], out.size() * sizeof(int32_t));
  return out;
}

// Adds the layers with the client bit (and, with held, the section markers and camera paths the
// member holds) that the record does not list yet; the number added, or -1.
int32_t AddToReserve(int16_t member, std::vector<char>* rec, bool held) {
  if (!ReserveRecIsSound(rec->data(), static_cast<int32_t>(rec->size()))) return -1;
  int32_t added = 0;
  int16_t max = 0;
  // If the number of layers cannot be read, the layer step is skipped and the held elements are
  // still added.
  if (GetAttrMaxInd(kAttrLayer, &max) != 0) max = 0;
  for (int16_t i = 1; i <= max; ++i) {
    const char* a = GetAttrRec(kAttrLayer, i);
    if (a == nullptr) continue;
    AttrRecHeader head{};
    std::memcpy(&head, a, sizeof head);
    // The list is read afresh each time because the append below changes it. ListHas is also true
    // for a list that starts with "all", so such a list is not extended.
    if ((head.flags & kAttrClientFlag) == 0 || ListHas(RecListOf(*rec, 1), i)) continue;
    // Ids added before a failure stay in the vector, but the callers work on a copy and drop it on
    // -1, so the stored record does not change.
    if (!AppendReserveId(rec, 1, i)) return -1;
    ++added;
  }
  if (!held) return added;
  const ElemTypeCode kinds[2] = {kCutPlaneType, kCamSetType};
  // The order of kinds matches the record's lists: k 0 is list 2, the section markers, and k 1 is
  // list 3, the camera paths.
  for (int k = 0; k < 2; ++k) {
    for (int32_t i = 1, n = GetElemCount(kinds[k], nullptr, false); i <= n; ++i) {
      const ElemHead* h = GetElemRec(kinds[k], i);
      // These lists hold unId values, not table indices, as ElemCovered expects. An element whose
      // unId is 0 cannot be listed and is passed over.
      if (h == nullptr || h->state <= 0 || h->ownerId != member || h->unId == 0) continue;
      if (ListHas(RecListOf(*rec, 2 + k), h->unId)) continue;
      if (!AppendReserveId(rec, 2 + k, h->unId)) return -1;
      ++added;
    }
  }
  return added;
}

// The member's record in the list replaced by rec (appended, with a beep, when he has none).
bool StoreReserve(tb::Handle reserves, int16_t member, const std::vector<char>& rec) {
  if (reserves == nullptr) return false;
  const int32_t at = FindReserve(reserves, member);
  const int32_t total = GetHdlSize(reserves);
  // The new list is put together in a separate buffer because the new record may differ in length
  // from the old one.
  std::vector<char> all(*reserves, *reserves + total);
  if (at < 0) {
    tb::SysBeep(1);
    all.insert(all.end(), rec.begin(), rec.end());
  } else {
    ReserveRec old;
    std::memcpy(&old, all.data() + at, sizeof old);
    // The old record's own size says how much to cut out. With at 200, old.size 120 and a new
    // record of 128 bytes, bytes 200 to 319 go, and the record that followed at 320 now starts at
    // 328.
    all.erase(all.begin() + at, all.begin() + at + old.size);
    all.insert(all.begin() + at, rec.begin(), rec.end());
  }
  tb::SetHandleSize(reserves, static_cast<int32_t>(all.size()));
  // The size is read back to learn whether the resize worked; if not, the function returns before
  // any byte is copied.
  if (GetHdlSize(reserves) != static_cast<int32_t>(all.size())) return false;
  std::memcpy(*reserves, all.data(), all.size());
  return true;
}

std::vector<char> RecBytes(tb::Handle rec) {
  if (rec == nullptr || *rec == nullptr) return {};
  ReserveRec r;
  const int32_t n = GetHdlSize(rec);
  if (!ReserveRecIsSound(*rec, n)) return {};
  std::memcpy(&r, *rec, sizeof r);
  // Copies r.size bytes, the record's own length. An empty result tells AddOwnedToReserve that the
  // record is absent or unsound.
  return std::vector<char>(*rec, *rec + r.size);
}

// ---- The section windows ----

// The annotation tables of a section window's database, and the points, notes and arrows that
// follow them.
constexpr ElemTypeCode kSectionAnnotations[] = {kDimType,  kRadDimType, kAngDimType, kLabelType,   kWordType,
                                                kHatchType, kLineType,  kArcType,    kCircType,    kSplineType,
                                                kHotType,  kGroupType,  kDimElemType, kNoteType,   kArrowType};

// The settings of one pass over the databases, handed to PassSectionDb through a bare context
// pointer.
struct SectionPass {
  std::vector<int16_t> windows;  // the section windows whose markers the member holds (all: every one)
  bool all = false;
  int16_t member = 0;
  bool take = false;   // take the free elements; else free the member's (all: everybody's)
  // Clears the lock as well, and so also reaches elements that have a lock but no owner.
  bool unlock = false;
};

void PassSectionDb(void* context) {
  const SectionPass& p = *static_cast<const SectionPass*>(context);
  // The floor plan is skipped because the callers go through its tables themselves, with their own
  // rules.
  if (DbWinKind() == kFloorPlanWinKind) return;
  // In a section database the current story id is the window id, the same number that a marker
  // keeps in winId.
  const int16_t id = CurStoryInfo().current;
  if (!p.all && std::find(p.windows.begin(), p.windows.end(), id) == p.windows.end()) return;
  for (ElemTypeCode type : kSectionAnnotations) {
    if (GetElemTableInfo(type) == nullptr) continue;
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* h = LiveHead(type, i);
      if (h == nullptr) continue;
      if (p.take) {
        if (h->ownerId == 0) SetOwner(h, p.member);
        continue;
      }
      if (!p.all && h->ownerId != p.member) continue;
      // A free element needs a change only if there is a lock to clear; otherwise it is left as it
      // is.
      if (h->ownerId == 0 && (!p.unlock || h->lock == 0)) continue;
      h->ownerId = 0;
      if (p.unlock) h->lock = 0;
      UpdElemCheckSum(h, false);
    }
  }
}

void PassSections(SectionPass pass) {
  // Without windows and without all, no database could match, so the round through them is saved.
  if (!pass.all && pass.windows.empty()) return;
  RunInAllDbs(PassSectionDb, &pass);
}

}  // namespace

// Member -1 asks for the markers of everybody. Markers with winId 0 have no window and are left
// out. A window can appear twice if two markers lead to it, which does not matter to the search in
// PassSectionDb.
std::vector<int16_t> HeldSectionWindows(int16_t member) {
  std::vector<int16_t> out;
  for (int32_t i = 1, n = CountOf(kCutPlaneType); i <= n; ++i) {
    const ElemHead* h = LiveHead(kCutPlaneType, i);
    if (h == nullptr || (member != -1 && h->ownerId != member)) continue;
    const CutPlane c = ResvCopy<CutPlane>(h);
    if (c.winId != 0) out.push_back(c.winId);
  }
  return out;
}

// Marks mean "outside", so everything is marked first and the listed ids are then cleared. With
// stories 1 to 3 and the list {2}, stories 1 and 3 end up marked. An empty list therefore leaves
// everything marked, while a list starting with "all" sets no marks. A null or unsound record
// changes nothing.
void ApplyReserveMarks(tb::Handle rec, bool keepLayer1) {
  if (rec == nullptr || *rec == nullptr || !ReserveRecIsSound(*rec, GetHdlSize(rec))) return;
  const std::vector<int32_t> stories = RecList(rec, 0);
  if (!ListAll(stories)) {
    SetStoryMarks(true);
    const StoryInfo& info = PlanStoryInfo();
    StoryEntry entry{};
    for (int32_t s : stories) {
      // Compared as 32-bit values before the cast, so an id outside the plan's stories cannot turn
      // into a valid one.
      if (s < info.first || s > info.last) continue;
      if (GetStoryEntry(info, static_cast<int16_t>(s), &entry)) {
        entry.locked = 0;
        PutStoryEntry(info, static_cast<int16_t>(s), entry);
      }
    }
  }
  const std::vector<int32_t> layers = RecList(rec, 1);
  if (!ListAll(layers)) {
    int16_t max = 0;
    if (GetAttrMaxInd(kAttrLayer, &max) == 0) {
      for (int16_t l = 1; l <= max; ++l) {
        // With keepLayer1 the first layer is not marked, so its elements are not ruled out by
        // layer even if the record does not list it.
        if (l == 1 && keepLayer1) continue;
        SetLayerMark(l, true);
      }
    }
    for (int32_t l : layers) {
      // The range test comes before the cast to 16 bits: an id of 65537 would otherwise become
      // layer 1. An id without a layer gives a beep and the rest of the list goes on.
      if (l < 1 || l > 32767 || GetAttrRec(kAttrLayer, static_cast<int16_t>(l)) == nullptr) {
        tb::SysBeep(1);
        continue;
      }
      SetLayerMark(static_cast<int16_t>(l), false);
    }
  }
}

// Clears the marks on all stories and layers without looking at a record, so it can also be called
// when none were set.
void ClearReserveMarks() {
  SetStoryMarks(false);
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayer, &max) != 0) return;
  for (int16_t l = 1; l <= max; ++l) SetLayerMark(l, false);
}

// The story and layer marks of rec have to be in place. The lock is tested first and applies to
// all types. Camera paths and section markers are then decided by their id lists alone; the other
// types have to pass the marks and, when area is not null, lie inside it.
bool ElemCovered(ElemTypeCode type, int32_t index, int16_t member, bool leader, tb::Handle rec, const AreaShape* area) {
  const ElemHead* h = LiveHead(type, index);
  if (h == nullptr) return false;
  if (!leader && h->lock != 0 && h->lock != member) return false;
  if (type == kCamSetType) return ListHas(RecList(rec, 3), h->unId);
  if (type == kCutPlaneType) return ListHas(RecList(rec, 2), h->unId);
  if (StoryMarked(h->story) || LayerMarked(h->layer)) return false;
  // Only a free label counts of its own; a label of an element follows the element.
  if (type == kLabelType && ResvCopy<Label>(h).ownerKind != kFreeLabelKind) return false;
  return area == nullptr || InArea(type, index, h, area);
}

int32_t TakeReservedElems(int16_t member, tb::Handle rec) {
  const CohortixInfo& info = Cohortix();
  const bool leader = info.leader != 0;
  int32_t taken = 0;
  RecArea area(rec);
  for (ElemTypeCode type : kReservedKinds) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* h = LiveHead(type, i);
      if (h == nullptr || h->ownerId != 0 || !MayTake(h, member, leader)) continue;
      // Without a record every free element that the locks allow is taken. With one, ElemCovered
      // relies on marks that this function does not set, so they have to be applied before the
      // call.
      if (rec != nullptr && !ElemCovered(type, i, member, leader, rec, area.get())) continue;
      SetOwner(h, member);
      ++taken;
    }
  }
  // Runs after the loop because it looks for parents the member already holds. Only free
  // dependents change, and they are not part of the returned count.
  SpreadOwner(member, 0, member);
  // In the section windows whose markers he holds the annotations become his.
  SectionPass pass;
  // Collected after the loop so that windows whose markers were taken just now are included.
  pass.windows = HeldSectionWindows(member);
  pass.member = member;
  pass.take = true;
  PassSections(pass);
  return taken;
}

// Visits the dependents of the parents owned by parentOwner and changes only those whose owner is
// from. After taking, member 5 calls it with (5, 0, 5), which gives him the free dependents of his
// elements; after releasing, (0, 5, 0) frees his dependents of free elements. Dependents held by
// somebody else keep their owner.
void SpreadOwner(int16_t parentOwner, int16_t from, int16_t to) {
  auto pass = [&](ElemHead* d) {
    if (d->ownerId == from) SetOwner(d, to);
  };
  // These are the types that ForDependents has a case for; a type added there has to be listed
  // here too, or its dependents keep their old owner.
  for (ElemTypeCode type : {kWallType, kWall2Type, kColuType, kDimType, kLevDimType, kElDimType, kAngDimType,
                            kRadDimType, kHatchType, kLineType, kArcType, kSplineType}) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      const ElemHead* h = LiveHead(type, i);
      if (h != nullptr && h->ownerId == parentOwner) ForDependents(type, h, pass);
    }
  }
  // Doors and windows pass the owner on to their window dimensions (openings met above already).
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      const ElemHead* h = LiveHead(type, i);
      if (h == nullptr || h->ownerId != parentOwner) continue;
      if (ElemHead* wd = LiveHead(kWinDimType, ResvCopy<Wind>(h).winDim)) pass(wd);
    }
  }
  // A label of an element takes the element's owner.
  for (int32_t i = 1, n = CountOf(kLabelType); i <= n; ++i) {
    ElemHead* l = LiveHead(kLabelType, i);
    if (l == nullptr) continue;
    const auto label = ResvCopy<Label>(l);
    // The kind is checked against the range of element types before the cast, since it is used to
    // choose a table.
    if (label.ownerKind == kFreeLabelKind || label.ownerKind < kFirstElemType || label.ownerKind > kLastElemType) continue;
    const ElemHead* owner = LiveHead(static_cast<ElemTypeCode>(label.ownerKind), label.owner);
    if (owner != nullptr && owner->ownerId == parentOwner) pass(l);
  }
  // Cameras take the owner of their camera path.
  for (int32_t i = 1, n = CountOf(kCameraType); i <= n; ++i) {
    ElemHead* c = LiveHead(kCameraType, i);
    if (c == nullptr) continue;
    const ElemHead* set = LiveHead(kCamSetType, ResvCopy<Camera>(c).camSet);
    if (set != nullptr && set->ownerId == parentOwner) pass(c);
  }
}

void ReleaseMemberElems(int16_t member, bool unlock) {
  // The section windows he holds (every one for -1) are freed too; their markers are still his here.
  SectionPass pass;
  pass.windows = HeldSectionWindows(member);
  pass.all = member == -1;
  pass.member = member;
  pass.unlock = unlock;
  PassSections(pass);
  // Goes through every element table, not just the reserved kinds, so dependents are freed
  // directly and no SpreadOwner is needed.
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (GetElemTableInfo(type) == nullptr) continue;
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* h = GetElemRec(type, i);
      // Only state 0 is skipped. Records with a negative state, which LiveHead would refuse, are
      // freed as well.
      if (h == nullptr || h->state == 0) continue;
      if (member != -1 && h->ownerId != member) continue;
      // An element without an owner is touched only to clear its lock, and only when unlock is
      // set.
      if (h->ownerId == 0 && (!unlock || h->lock == 0)) continue;
      h->ownerId = 0;
      if (unlock) h->lock = 0;
      UpdElemCheckSum(h, false);
    }
  }
}

// Frees the selected elements without asking any record. Selected elements of other members are
// passed over, and so are dependents that somebody else holds.
void ReleaseSelectedOwner(int16_t member) {
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || item.kind == 0) continue;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    ElemHead* h = LiveHead(type, item.index);
    if (h == nullptr || h->ownerId != member) continue;
    SetOwner(h, 0);
    ForDependents(type, h, [member](ElemHead* d) {
      if (d->ownerId == member) SetOwner(d, 0);
    });
  }
}

int32_t SyncReleaseOutside(tb::Handle rec) {
  RecArea area(rec);
  // Without an area there is no inside or outside to compare, so nothing is asked and nothing
  // changes.
  if (!area.has) return 0;
  const CohortixInfo& info = Cohortix();
  const std::vector<ElemRef> outside = Sort(rec, info.curMemberId, info.leader != 0, true);
  if (outside.empty()) return 0;
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(outside.size()));
  // Button 1 leaves the elements as they are, and the result is 0 as if none had been found.
  if (DoAlertText(kReleaseAlert, kCautionAlertKind, count, nullptr, nullptr, true) == 1) return 0;
  // Each element is looked up again by type and index after the alert. SetOwner ignores null, so
  // one that is gone does no harm.
  for (const ElemRef& e : outside) SetOwner(LiveHead(e.typeCode, e.index), 0);
  // The main elements are free now, so the parents to look for have owner 0. For member 3 the call
  // is (0, 3, 0).
  SpreadOwner(0, info.curMemberId, 0);
  return static_cast<int32_t>(outside.size());
}

int32_t SyncTakeInside(tb::Handle rec, bool receiving) {
  RecArea area(rec);
  if (!area.has) return 0;
  const CohortixInfo& info = Cohortix();
  const std::vector<ElemRef> inside = Sort(rec, info.curMemberId, info.leader != 0, false);
  if (inside.empty()) return 0;
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(inside.size()));
  // While receiving, the member is only told the number; nothing is taken and 0 is returned.
  if (receiving) {
    NoteAlertSubst(kTakeNoteTexts, kTakenOnReceiveItem, count, true);
    return 0;
  }
  if (DoAlertText(kTakeAlert, kCautionAlertKind, count, nullptr, nullptr, true) == 1) return 0;
  for (const ElemRef& e : inside) SetOwner(LiveHead(e.typeCode, e.index), info.curMemberId);
  // Follows the loop above, so that dependents of the elements just taken are found through their
  // new owner.
  SpreadOwner(info.curMemberId, 0, info.curMemberId);
  return static_cast<int32_t>(inside.size());
}

bool Kill_my_reserve(tb::Handle reserves, int16_t member) {
  const int32_t at = FindReserve(reserves, member);
  if (at < 0) {
    tb::SysBeep(1);
    return false;
  }
  ReserveRec r;
  std::memcpy(&r, *reserves + at, sizeof r);
  // The record stays in the list at its full length and only its owner changes sign: 7 becomes -7.
  // No other record has to move.
  r.owner = static_cast<int16_t>(-r.owner);
  std::memcpy(*reserves + at + offsetof(ReserveRec, owner), &r.owner, sizeof r.owner);
  return true;
}

int32_t AddOwnedToReserve(int16_t member, tb::Handle rec) {
  std::vector<char> bytes = RecBytes(rec);
  if (bytes.empty()) return -1;
  const int32_t added = AddToReserve(member, &bytes, true);
  // Both -1 for a failure and 0 for nothing to add leave the handle as it was, since only the copy
  // was worked on.
  if (added <= 0) return added;
  tb::SetHandleSize(rec, static_cast<int32_t>(bytes.size()));
  if (GetHdlSize(rec) != static_cast<int32_t>(bytes.size())) return -1;
  std::memcpy(*rec, bytes.data(), bytes.size());
  return added;
}

bool ReplaceMyReserve(int16_t member, tb::Handle rec, tb::Handle reserves) {
  const int32_t added = AddOwnedToReserve(member, rec);
  if (added < 0) return false;
  // Nothing new was added, so the list is not written; this still counts as success.
  if (added == 0) return true;
  return StoreReserve(reserves, member, RecBytes(rec));
}

bool AddClientLayersToReserve(int16_t member, tb::Handle reserves) {
  const int32_t at = FindReserve(reserves, member);
  if (at < 0) return false;
  ReserveRec r;
  std::memcpy(&r, *reserves + at, sizeof r);
  // Cut out as a copy of its own, because the record lies among others in the list and cannot grow
  // in place.
  std::vector<char> bytes(*reserves + at, *reserves + at + r.size);
  // Only layers are added here. Unlike ReplaceMyReserve, the result is also false when there was
  // nothing to add, so true means the list was changed.
  if (AddToReserve(member, &bytes, false) <= 0) return false;
  return StoreReserve(reserves, member, bytes);
}

bool IsAreaMine(int16_t holder) { return holder == Cohortix().curMemberId; }
