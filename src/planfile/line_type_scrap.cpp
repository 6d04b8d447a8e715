/*
 * Moves the shapes of a line type pattern to and from the clipboard in the form of plan data.
 * Copying switches to a temporary database, turns each list entry into an element there, puts that
 * database on the clipboard and switches back. Pasting reads the clipboard block through the plan
 * stream as if it were a file, walks its sections and converts the records of four kinds into
 * packed list entries. Both directions borrow global state, the database in use or the plan
 * stream, and give it back on success and failure alike.
 */
#include "planfile/line_type_scrap.h"

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/plan_stream.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "edit/split_at_point.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "plandraw/redraw_seams.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_scrap.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "settings/default_settings.h"
#include "tools/hotspot_tool.h"
#include "tools/line_services.h"
#include "windows/view_contexts.h"

namespace {

constexpr int16_t kHotSect = 482;
constexpr int16_t kLineSect = 505;
constexpr int16_t kArcSect = 506;
constexpr int16_t kCircSect = 507;
constexpr int16_t kPatternDbKind = 21;  // a drawing database with an undo log of its own
constexpr int16_t kStopTexts = 708;
constexpr int16_t kNoPatternText = 13;
constexpr double kCopyScale = 0.1;

// Pens outside 1 to 127 become 1, because the pen is also the signed state byte and EntryOf takes
// a state of zero or below as not live. Callers clear the record first, so the head fields not set
// here are zero.
void HeadOf(ElemHead* head, uint8_t pen) {
  head->state = static_cast<int8_t>(pen >= 1 && pen <= 127 ? pen : 1);
  head->layer = 1;
  head->story = CurStoryInfo().current;
  head->unId = GetNewUnId();
}

// Common start of circles and arcs. It clears the whole record, so it has to run before any other
// field is set.
void ArcBase(Arc* rec, double x, double y, double r) {
  std::memset(rec, 0, sizeof *rec);
  const ArcSettings& arc = ToolDefaults().arc;
  HeadOf(&rec->head, arc.pen);
  rec->lineType = arc.lineType;
  rec->centre = Coord{x, y};
  rec->radius = r;
  rec->axisRatio = 1.0;
}

// A double of a record read in the other byte order.
double Swapped(double v) {
  unsigned char b[8];
  std::memcpy(b, &v, 8);
  // Four swaps from the outside in reverse all eight bytes.
  for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
  std::memcpy(&v, b, 8);
  return v;
}

// Copies the bytes out instead of casting the pointer, so the offset needs no alignment, and
// applies the byte order of the stream being read.
double Field(const char* rec, int off) {
  double v;
  std::memcpy(&v, rec + off, 8);
  return SwapOnRead() ? Swapped(v) : v;
}

bool Finite(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// The entry of one record: a hotspot and a line as a segment, an arc and a circle as a circle entry,
// with y turned over. False for a record that is not live or holds a value that is not finite.
bool EntryOf(int16_t id, const char* rec, double* out) {
  if (rec[0] <= 0) return false;
  switch (id) {
    case kHotSect: {
      const double x = Field(rec, 48), y = Field(rec, 56);
      // A hotspot becomes a segment of no length, with both ends on the same point.
      const double e[4] = {x, -y, x, -y};
      std::memcpy(out, e, sizeof e);
      return Finite(e, 4);
    }
    case kLineSect: {
      const double e[4] = {Field(rec, 64), -Field(rec, 72), Field(rec, 80), -Field(rec, 88)};
      std::memcpy(out, e, sizeof e);
      return Finite(e, 4);
    }
    case kArcSect: {
      // Turning y over mirrors the arc, so the angles change sign and also trade places to keep
      // the sweep direction. An arc from 10 to 80 is stored as -80 to -10.
      const double e[5] = {Field(rec, 96), -Field(rec, 104), Field(rec, 112), -Field(rec, 144), -Field(rec, 136)};
      std::memcpy(out, e, sizeof e);
      return Finite(e, 5);
    }
    default: {
      const double e[5] = {Field(rec, 96), -Field(rec, 104), Field(rec, 112), 0.0, 0.0};
      std::memcpy(out, e, sizeof e);
      return Finite(e, 5);
    }
  }
}

double At(const LineTypePattern& p, int list, int32_t entry, int field) {
  const int32_t size = list >= kPatternCircList ? kPatternArcSize : kPatternSegSize;
  double v;
  // The handle is dereferenced anew for each value, so no pointer is held across the element
  // creation between reads, which may move memory.
  std::memcpy(&v, *p.lists[list] + entry * size + field * 8, 8);
  return v;
}

// Every shape of the pattern as an element of the database in use; false at the first that cannot
// be made.
bool MakePatternElems(const LineTypePattern& p) {
  for (int list = 0; list < kPatternLists; ++list) {
    const tb::Handle h = p.lists[list];
    const int32_t size = list >= kPatternCircList ? kPatternArcSize : kPatternSegSize;
    int32_t n = h != nullptr ? p.counts[list] : 0;
    // A count beyond what the list holds takes only the entries that are there.
    if (n > 0) n = std::min(n, tb::GetHandleSize(h) / size);
    for (int32_t i = 0; i < n; ++i) {
      // An entry at (50, 20) becomes an element at (5, -2). Lengths and radii below take the same
      // factor, but no sign change.
      const double x = At(p, list, i, 0) * kCopyScale, y = -At(p, list, i, 1) * kCopyScale;
      int16_t err = 0;
      // Entries of these two lists count as points: only the first coordinate pair is used.
      if (list == 1 || list == kPatternPointList) {
        err = NewScrapHot(x, y);
      } else if (list == kPatternCircList) {
        err = NewScrapCirc(x, y, At(p, list, i, 2) * kCopyScale);
      } else if (list == kPatternArcList) {
        // The reverse of the swap in EntryOf: stored angles -80 and -10 give an arc from 10 to 80
        // again.
        err = NewScrapArc(x, y, At(p, list, i, 2) * kCopyScale, -At(p, list, i, 4), -At(p, list, i, 3));
      } else {
        err = NewScrapLine(x, y, At(p, list, i, 2) * kCopyScale, -At(p, list, i, 3) * kCopyScale);
      }
      // Elements made so far stay in the temporary database, which PutLineTypeScrap disposes of on
      // failure as well.
      if (err != 0) return false;
    }
  }
  return true;
}

// Ids other than the first three tested fall through to the circle list, so the caller must have
// checked that the section is one of the four kinds.
int32_t* ListOf(int16_t id, LineTypePattern* p, tb::Handle** list) {
  const int index = id == kHotSect ? kPatternPointList : id == kLineSect ? kPatternSegList
                    : id == kArcSect ? kPatternArcList : kPatternCircList;
  *list = &p->lists[index];
  return &p->counts[index];
}

}  // namespace

int16_t NewScrapLine(double x1, double y1, double x2, double y2) {
  // The table slot comes first: without one the function returns before any record is built or
  // stored. The other three makers follow the same order.
  const int32_t ind = NewLineInd();
  if (ind <= 0) return -1;
  Line rec;
  std::memset(&rec, 0, sizeof rec);
  const LineSettings& tool = LineToolSets();
  HeadOf(&rec.head, tool.pen);
  rec.lineType = tool.lineType;
  rec.beg = Coord{x1, y1};
  rec.end = Coord{x2, y2};
  PutLineRec(ind, &rec);
  return 0;
}

int16_t NewScrapHot(double x, double y) {
  const int32_t ind = NewHotInd();
  if (ind <= 0) return -1;
  Hot rec;
  std::memset(&rec, 0, sizeof rec);
  HeadOf(&rec.head, HotToolSets().pen);
  rec.pt = Coord{x, y};
  PutHotRec(ind, &rec);
  return 0;
}

int16_t NewScrapCirc(double x, double y, double r) {
  const int32_t ind = NewCircInd();
  if (ind <= 0) return -1;
  Circ rec;
  ArcBase(&rec, x, y, r);
  rec.wholeFigure = 1;
  // The box lets the pasted circle be drawn and found.
  rec.box = Box{x - r, y - r, x + r, y + r};
  PutCircRec(ind, &rec);
  return 0;
}

int16_t NewScrapArc(double x, double y, double r, double begAng, double endAng) {
  const int32_t ind = NewArcInd();
  if (ind <= 0) return -1;
  Arc rec;
  ArcBase(&rec, x, y, r);
  // The end points are computed from the angles, and the angles are then taken back from those
  // points, so that both descriptions of the arc agree in the stored record.
  PolarCoord(&rec.centre, &rec.beg, r, begAng);
  PolarCoord(&rec.centre, &rec.end, r, endAng);
  rec.begAng = CalcAng(&rec.centre, &rec.beg);
  rec.endAng = CalcAng(&rec.centre, &rec.end);
  UpdArcBox(&rec);
  PutArcRec(ind, &rec);
  return 0;
}

int16_t PutLineTypeScrap(const LineTypePattern& pattern) {
  // The pattern's elements are made in a database of their own while the window's waits.
  WinRef window = DbWinRef();
  // With a window, its context is stored and later loaded again. Without one, the database globals
  // are kept in a local copy.
  DbGlobals saved{};
  if (window != nullptr) StoreWinContext(window);
  else GetDbGlobals(&saved);
  NewPlanDb(nullptr, kPatternDbKind, 0);
  int16_t result = -1;
  // The order matters: the clipboard is emptied only after every element has been made, so a
  // failure among the elements leaves its old contents alone.
  if (MakePatternElems(pattern) && tb::ZeroScrap() == 0 && PutPlanScrap(false)) result = 0;
  DisposePlanDb(kPatternDbKind);
  if (window != nullptr) LoadWinContext(window, false);
  else PutDbGlobals(saved);
  return result;
}

int16_t ReadScrapGeomSect(int16_t id, int32_t length, tb::Handle list, int32_t* count) {
  *count = 0;
  const int32_t recSize = id == kHotSect ? 80 : id == kLineSect ? 120 : 208;
  const int32_t entrySize = id == kHotSect || id == kLineSect ? kPatternSegSize : kPatternArcSize;
  int32_t left = 0;
  // A line section of 240 bytes holds two records of 120; one of 250 is refused before the list is
  // resized or a record is read.
  if (list == nullptr || length < 0 || length % recSize != 0 || PlanBytesLeft(PlanRefNum(), &left) != 0 ||
      length > left) {
    return -1;
  }
  const int32_t n = length / recSize;
  // Sized for the case that every record is taken, so the loop need not grow the list; the surplus
  // is cut off at the end.
  tb::SetHandleSize(list, n * entrySize);
  if (tb::MemError() != 0 || tb::GetHandleSize(list) != n * entrySize) return -1;
  char rec[208];
  int32_t taken = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t want = recSize;
    if (StreamRead(PlanRefNum(), &want, rec) != 0 || want != recSize) return -1;
    double entry[5];
    // The rejected record has already been read, so the stream stands at the next one.
    if (!EntryOf(id, rec, entry)) continue;
    // Placed by taken, not by i, which keeps the list free of gaps: if the second of three lines
    // is not live, the others land in entries 0 and 1 and the count is 2.
    std::memcpy(*list + taken * entrySize, entry, static_cast<size_t>(entrySize));
    ++taken;
  }
  tb::SetHandleSize(list, taken * entrySize);
  *count = taken;
  return 0;
}

int16_t GetLineTypeScrap(LineTypePattern* pattern) {
  // The paste replaces the shapes the clipboard can bring.
  for (int l : {kPatternPointList, kPatternSegList, kPatternCircList, kPatternArcList}) pattern->counts[l] = 0;
  const PlanStreamState saved = SavePlanStream();
  ResetPlanStream();
  int16_t result = 0;
  int16_t sourceKind = 0;
  tb::Handle block = tb::NewHandle(0);
  if (block == nullptr || tb::GetScrap(block, kPlanScrapType, nullptr) < 0) {
    result = -1;
  } else {
    BeginPlanMemRead(block);
    int32_t fileSize = 0, headerSize = 0;
    PlanFileHeader h{};
    result = ReadPlanFileHeader(PlanRefNum(), &fileSize, &headerSize, &h, nullptr, nullptr, false);
    if (result == 0) sourceKind = h.sourceKind;
    // The walk starts right after the fixed-size header, wherever reading the header left the
    // position.
    if (result == 0) result = StreamSetPos(PlanRefNum(), 1, kPlanHeaderSize);
    while (result == 0) {
      int16_t id = 0;
      int32_t length = 0;
      if (GetSectHead(&id, &length) != 0) {
        result = -1;
        break;
      }
      if (id == kSectEnd || id == -4) break;
      if (id == kHotSect || id == kLineSect || id == kArcSect || id == kCircSect) {
        tb::Handle* list = nullptr;
        int32_t* count = ListOf(id, pattern, &list);
        // A pattern may come without this list. If the new handle cannot be made either, the
        // section reader refuses the null list and the paste fails.
        if (*list == nullptr) *list = tb::NewHandle(0);
        result = ReadScrapGeomSect(id, length, *list, count);
        continue;
      }
      int32_t left = 0;
      // A section that claims more bytes than the block still has ends the paste as damaged
      // instead of being stepped over.
      if (PlanBytesLeft(PlanRefNum(), &left) != 0 || length > left) {
        result = -1;
        break;
      }
      result = StreamSkip(length);
    }
    // The memory stream is closed before its block is disposed of, and only then does the saved
    // stream return.
    EndPlanMemRead();
  }
  if (block != nullptr) tb::DisposeHandle(block);
  RestorePlanStream(saved);
  if (sourceKind == 0 && result == 0) {
    const Coord origin = gUserOrigin();
    pattern->refX = origin.x;
    // Turned over like the shapes, so the reference point stays in place relative to them: an
    // origin at (3, 2) gives (3, -2).
    pattern->refY = -origin.y;
    pattern->refSet = 1;
  } else {
    pattern->refX = pattern->refY = 0.0;
    pattern->refSet = 0;
  }
  if (result != 0) {
    // Whatever the error was, the caller sees -1. Lists filled before the failure keep their
    // entries and counts.
    result = -1;
    StopAlertInd(kStopTexts, kNoPatternText, nullptr, false);
  }
  return result;
}
