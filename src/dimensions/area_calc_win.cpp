/*
 * Computes the marked rooms' areas into a sheet and turns that sheet into drawing elements of a
 * result window, which can be saved as an RTF file. RunAreaCalc collects and calculates rooms in
 * the plan window's context, then SheetToElems stores the shown items as line, arc and word
 * records in the result window's database. SaveAreaCalcRTF later reads those records, not the
 * sheet, and hands them to the output hooks band by band, using the break list that the
 * calculation left behind. Database access depends on which window's context is live, so the steps
 * go through InWinContext.
 */
#include "dimensions/area_calc_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/window_services.h"
#include "dialogs/error_alerts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "plandraw/disp_list.h"
#include "plandraw/plan_redraw.h"
#include "shell/main_loop.h"
#include "tools/text_tool.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"

namespace {

constexpr int16_t kPlanKind = 20;
constexpr int16_t kCalcKind = 23;
constexpr int16_t kRtfFileKind = 36;
constexpr double kUpright = 1.5707963267948966;

// Answers true, so with the default hooks ShowAreaCalcWin recalculates each time.
bool NoOutdated(int16_t) { return true; }
void NoRemember(int16_t, int16_t) {}
// Leaves the marks at zero, so by default no room is calculated.
bool NoMarks(int16_t, int16_t, uint8_t*, int32_t) { return false; }
bool StoryFirst() { return true; }
// Refusing to open makes SaveAreaCalcRTF delete its new file and return false before it writes
// anything.
bool NoOpen(tb::WindowPtr, int16_t) { return false; }
void NoClose() {}
int16_t NoError() { return 0; }
bool NotBroken() { return false; }
void NoHeader() {}
void NoPara(double) {}
void NoLine(const Line&, double) {}
void NoArc(const Arc&, double) {}
void NoText(const Word&, double) {}

// Filled by position, so the order must follow the struct's members; NoClose fills two slots of
// the same signature.
constexpr AreaCalcListHooks kDefaultHooks{NoOutdated, NoRemember, NoMarks, StoryFirst, NoOpen, NoClose, NoError,
                                          NotBroken,  NoHeader,   NoClose, NoPara,     NoLine, NoArc,   NoText};
AreaCalcListHooks gHooks = kDefaultHooks;

// Runs fn with the context of window live, and gives the context back to the window that had it.
template <typename Fn>
void InWinContext(tb::WindowPtr window, Fn fn) {
  tb::WindowPtr prev = DbWinRef();
  // When the window is already live, fn works on the live context directly, with no store or load,
  // which lets calls nest.
  if (prev == window) {
    fn();
    return;
  }
  if (prev != nullptr) StoreWinContext(prev);
  LoadWinContext(window, true);
  fn();
  // What fn changed must be stored before the previous window's context is loaded over it. With no
  // previous window, this context stays live.
  StoreWinContext(window);
  if (prev != nullptr) LoadWinContext(prev, true);
}

template <typename T>
const T* SheetItems(tb::Handle h) {
  return h != nullptr ? reinterpret_cast<const T*>(*h) : nullptr;
}

// Adds one sheet line to the live database; the item is dropped when no index is to be had.
void StoreSheetLine(const SheetLine& item) {
  const int32_t ind = NewLineInd();
  if (ind == 0) return;
  Line rec;
  std::memset(&rec, 0, sizeof rec);
  // The pen code becomes the element state. Both codes, 1 and 4, are above 0, which WriteSheetBand
  // requires for output.
  rec.head.state = static_cast<int8_t>(item.pen);
  rec.head.layer = 1;
  rec.beg = item.beg;
  rec.end = item.end;
  rec.lineType = item.lineType;
  PutLineRec(ind, &rec);
}

// False means that no arc index was to be had, and SheetToElems then stops storing arcs.
bool StoreSheetArc(const SheetArc& item) {
  const int32_t ind = NewArcInd();
  if (ind == 0) return false;
  Arc rec;
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = static_cast<int8_t>(item.pen);
  rec.head.layer = 1;
  rec.lineType = item.lineType;
  rec.centre = item.centre;
  rec.radius = item.radius;
  rec.beg = item.beg;
  rec.end = item.end;
  // The sheet item holds points only, so both angles are derived from the centre; beg and end must
  // keep their counter-clockwise order.
  rec.begAng = CalcAng(&item.centre, &item.beg);
  rec.endAng = CalcAng(&item.centre, &item.end);
  rec.axisAngle = 0.0;
  rec.axisRatio = 1.0;
  CalcArcBox(&rec.box, &item.beg, &item.end, &item.centre);
  PutArcRec(ind, &rec);
  return true;
}

// The last measured line height with the font settings it belongs to. One instance serves all
// texts of a sheet, so a run of texts with equal settings is measured once.
struct LineMeasure {
  bool valid = false;
  int16_t font = 0;
  uint8_t face = 0;
  double slant = 0.0, size = 0.0, spacing = 0.0;
  double height = 0.0;
};

void StoreSheetText(const SheetText& item, const char* chars, int32_t charsUsed, LineMeasure* measure) {
  if (item.textOffs < 0 || item.textOffs >= charsUsed) return;
  const char* text = chars + item.textOffs;
  // Bounded by the rest of the buffer, so a text without its terminating zero is not read past the
  // end.
  const int32_t len = static_cast<int32_t>(strnlen(text, static_cast<size_t>(charsUsed - item.textOffs)));
  Word rec;
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.anchor = item.pos;
  rec.textSize = item.size;
  rec.spacing = -1.0;
  rec.slant = kUpright;
  rec.font = WordToolSets().font;
  rec.anchorCode = 1;
  rec.lineCount = 1;
  const std::string s(text, static_cast<size_t>(len));
  // The width depends on the characters and is measured for each text, unlike the height below.
  rec.blockWidth = MeasureTextWidth(rec.font, rec.face, rec.slant, rec.textSize, s.c_str());
  if (!measure->valid || measure->font != rec.font || measure->face != rec.face || measure->slant != rec.slant ||
      measure->size != rec.textSize || measure->spacing != rec.spacing) {
    double baseline = 0.0;
    MeasureTextLine(rec.font, rec.face, rec.slant, rec.textSize, rec.spacing, &measure->height, &baseline);
    measure->valid = true;
    measure->font = rec.font;
    measure->face = rec.face;
    measure->slant = rec.slant;
    measure->size = rec.textSize;
    measure->spacing = rec.spacing;
  }
  rec.blockHeight = measure->height;
  if (item.anchor == 1) {
    // A centred piece letter: its box is moved so that its middle lies on the item's position.
    const double f = CurDrawScale().factor > 0.0 && std::isfinite(CurDrawScale().factor) ? CurDrawScale().factor : 1.0;
    // Half the box, scaled by the factor: width 8, height 4 and factor 0.5 move the anchor 2 to
    // the left and 1 up.
    rec.anchor.x -= rec.blockWidth / 2.0 * f;
    rec.anchor.y += measure->height / 2.0 * f;
  }
  const int32_t ind = NewWordInd();
  if (ind == 0) return;
  const int32_t memo = NewTextMemoInd();
  if (memo <= 0) return;
  // Line starts of a one-line text, closed by its end: 12 characters give 0 and 12. The end is
  // capped at 32767 to fit 16 bits.
  const int16_t starts[2] = {0, static_cast<int16_t>(std::min<int32_t>(len, 32767))};
  if (!PutTextMemoData(memo, text, starts, len, static_cast<int32_t>(sizeof starts))) return;
  // The word refers to the memo only after the text has been put there.
  rec.text = memo;
  PutWordRec(ind, &rec);
}

// The top belongs to the band and the bottom does not, so an item on a shared edge is written
// once: y = -5 falls outside the band 0 to -5 and inside the band -5 to -9.
bool YIn(double y, double top, double bottom) { return y > bottom && y <= top; }

}  // namespace

AreaCalcListHooks& GetAreaCalcListHooks() { return gHooks; }
void ResetAreaCalcListHooks() { gHooks = kDefaultHooks; }

// Writes into whichever database is live, so the result window's context must be loaded first.
// Hidden items, such as pieces that did not add up to the room's area, are left out.
void SheetToElems(const AreaCalcSheet* sheet) {
  if (sheet == nullptr) return;
  if (const SheetLine* lines = SheetItems<SheetLine>(sheet->lineItems)) {
    for (int32_t i = 0; i < sheet->nLines; ++i) {
      if (lines[i].shown != 0) StoreSheetLine(lines[i]);
    }
  }
  if (const SheetArc* arcs = SheetItems<SheetArc>(sheet->arcItems)) {
    for (int32_t i = 0; i < sheet->nArcs; ++i) {
      if (arcs[i].shown != 0 && !StoreSheetArc(arcs[i])) break;
    }
  }
  const SheetText* texts = SheetItems<SheetText>(sheet->textItems);
  if (texts == nullptr || sheet->chars == nullptr) return;
  // The smaller of the recorded count and the real block size limits all reading of characters.
  const int32_t charsUsed = std::min(sheet->charsUsed, tb::GetHandleSize(sheet->chars));
  // The setting holds while the texts are measured and is switched back only if this call returned
  // true.
  const bool changed = SetPlanFractFonts(true);
  LineMeasure measure;
  for (int32_t i = 0; i < sheet->nTexts; ++i) {
    if (texts[i].shown != 0) StoreSheetText(texts[i], *sheet->chars, charsUsed, &measure);
  }
  if (changed) SetPlanFractFonts(false);
}

// Start with index, top and bottom at 0. Each call begins at the previous bottom and adds
// distances up to the next flag 1 or the end of the list: distances 3 (flag 0), 4 (flag 1) and 5
// (flag 1) give the bands 0 to -7 and -7 to -12.
bool NextSheetBand(int32_t* index, double* top, double* bottom) {
  const int32_t n = SheetBreakCount();
  if (*index >= n) return false;
  *top = *bottom;
  while (*index < n) {
    const int32_t i = (*index)++;
    *bottom -= SheetBreakDist(i);
    if (SheetBreakFlag(i) == 1) break;
  }
  return true;
}

// Scans all elements anew for each band. Lines and arcs need both end points inside it; one whose
// ends lie in different bands is not written. The hooks also get the band's top.
void WriteSheetBand(double top, double bottom) {
  const int32_t nLines = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= nLines; ++i) {
    Line rec;
    std::memcpy(&rec, GetLineRec(i), sizeof rec);
    if (rec.head.state > 0 && YIn(rec.beg.y, top, bottom) && YIn(rec.end.y, top, bottom)) gHooks.putRTFLineObj(rec, top);
  }
  const int32_t nArcs = GetElemCount(kArcType, nullptr, false);
  for (int32_t i = 1; i <= nArcs; ++i) {
    Arc rec;
    std::memcpy(&rec, GetArcRec(i), sizeof rec);
    if (rec.head.state > 0 && YIn(rec.beg.y, top, bottom) && YIn(rec.end.y, top, bottom)) gHooks.putRTFArcObj(rec, top);
  }
  const int32_t nWords = GetElemCount(kWordType, nullptr, false);
  for (int32_t i = 1; i <= nWords; ++i) {
    Word rec;
    std::memcpy(&rec, GetWordRec(i), sizeof rec);
    if (rec.head.state > 0 && YIn(rec.anchor.y, top, bottom)) gHooks.putRTFTextObj(rec, top);
  }
}

bool SaveAreaCalcRTF(const char* name, int16_t dirRef) {
  tb::WindowPtr window = FindWin(kCalcKind);
  if (window == nullptr || name == nullptr) return false;
  char cname[32];
  // At most 31 characters, which with the terminating zero fill cname.
  if (std::strlen(name) > 31) return false;
  std::strcpy(cname, name);
  int16_t ref = 0;
  int16_t err = CreateSaveFileRef(dirRef, cname, &ref);
  if (err == 0) {
    err = OpenFileRef(ref, tb::fsWrPerm);
    if (err != 0) DeleteFileRef(&ref);
  }
  if (err != 0) {
    ErrorAlert(709, 10, err);
    return false;
  }
  int16_t refNum = 0;
  if (GetFileRefRefNum(ref, &refNum) != 0 || refNum == 0 || !gHooks.openListOutput(nullptr, refNum)) {
    CloseFileRef(ref);
    DeleteFileRef(&ref);
    return false;
  }
  InWinContext(window, [] {
    gHooks.writeRTFHeader();
    int32_t index = 0;
    double top = 0.0, bottom = 0.0;
    while (NextSheetBand(&index, &top, &bottom)) {
      WriteSheetBand(top, bottom);
      // The bottom is the lower value, so the difference is the band's positive height: 0 and -7
      // give 7.
      gHooks.putRTFPara(top - bottom);
    }
    gHooks.writeRTFEnd();
  });
  // A write error was shown by the channel (once); the temporary file goes below.
  const int16_t writeErr = gHooks.listWriteError();
  const bool broken = gHooks.listOutputBroken();
  // The channel is closed before the file under it, and after its error and break states have been
  // read.
  gHooks.closeListOutput();
  err = writeErr;
  const int16_t closeErr = CloseFileRef(ref);
  // An earlier write error takes precedence over the error from closing.
  if (err == 0) err = closeErr;
  if (err == 0 && !broken) {
    int32_t creator = 0, type = 0;
    GetFileKindInfo(kRtfFileKind, nullptr, nullptr, &creator, &type, nullptr);
    err = FinishSaveFileRef(ref, creator, type);
    if (err == 0) {
      FreeFileRef(&ref);
      return true;
    }
  }
  // The temporary file goes; an existing file of the name was never touched.
  DeleteFileRef(&ref);
  // A user break alone leaves err at 0, so the file is removed without an alert.
  if (err != 0 && writeErr == 0) ErrorAlert(709, 7, err);
  return false;
}

void RunAreaCalc(tb::WindowPtr plan, tb::WindowPtr result) {
  if (plan == nullptr || result == nullptr) return;
  // A break asked for before the run does not end it.
  ClearUserBreak();
  bool broken = false;
  AreaCalcSheet* sheet = nullptr;
  bool ran = false;
  InWinContext(plan, [&] {
    const int32_t count = GetElemCount(kRoomType, nullptr, false);
    std::vector<uint8_t> marks;
    try {
      // Rooms count from 1, so entry 0 is unused: 3 rooms need 4 marks.
      marks.assign(static_cast<size_t>(count) + 1, 0);
    } catch (const std::bad_alloc&) {
      tb::SysBeep(1);
      return;
    }
    // Set just before the cursor is pushed; a failed allocation returns earlier, and the exit
    // below then skips the matching PopCursor.
    ran = true;
    gHooks.markListedElems(kCalcKind, -1, marks.data(), count + 1);
    PushCursor(kBusyCursorKind);
    sheet = NewAreaCalcSheet();
    std::vector<RoomSortItem> list;
    broken = !CollectCalcRooms(marks.data(), count + 1, &list, gHooks.sortByStoryFirst());
    if (sheet != nullptr) {
      SetCurAreaCalcSheet(sheet);
      for (const RoomSortItem& e : list) {
        if (broken) break;
        if (e.room < 1 || e.room > count) continue;
        Room room;
        std::memcpy(&room, GetRoomRec(e.room), sizeof room);
        CalcAreaSteps(&room, false);
        SpinBusyCursor();
        // Tested after each room, so the room in progress is always finished.
        if (TestUserBreak()) broken = true;
      }
      // Detached here because the sheet is disposed below; a later calculation must not write into
      // it.
      SetCurAreaCalcSheet(nullptr);
    }
  });
  if (!ran) return;
  if (CurWin() != result) ActivateWin(result, true);
  InWinContext(result, [&] {
    // After a break the window stays empty.
    if (!broken) SheetToElems(sheet);
    if (!broken) ShowActualSizeAtTop();
  });
  // Only now, since SheetToElems has read the items and characters from the sheet.
  DisposeAreaCalcSheet(&sheet);
  PopCursor();
  RedrawWindow(6, CurWin());
}

void OpenAreaCalcWin() {
  tb::WindowPtr plan = FindWin(kPlanKind);
  if (plan == nullptr) return;
  InWinContext(plan, [] { gHooks.rememberListState(kCalcKind, 0); });
  tb::WindowPtr result = FindWin(kCalcKind);
  if (result == nullptr) {
    result = OpenWinOfKind(nullptr, nullptr, kCalcKind, plan);
    if (result == nullptr) return;
  } else {
    // The window stays where the user put it; its database is made anew, empty.
    InWinContext(result, [result] {
      // Selection and display lists are emptied while the old database still exists; then it is
      // replaced within the same context.
      ClearSelList();
      ClearDispLists();
      DisposePlanDb(kCalcKind);
      NewPlanDb(result, kCalcKind, 0);
    });
  }
  ActivateWin(result, true);
  // Shows the emptied window before the calculation starts.
  RedrawWindow(6, CurWin());
  RunAreaCalc(plan, result);
}

void ShowAreaCalcWin() {
  tb::WindowPtr plan = FindWin(kPlanKind);
  tb::WindowPtr result = FindWin(kCalcKind);
  // Stays true without a plan window; OpenAreaCalcWin is then called and returns at once.
  bool outdated = true;
  if (plan != nullptr) InWinContext(plan, [&] { outdated = gHooks.isListWinOutdated(kCalcKind); });
  if (result == nullptr || outdated) {
    OpenAreaCalcWin();
  } else {
    ActivateWin(result, true);
  }
}
