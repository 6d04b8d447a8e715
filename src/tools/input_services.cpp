/*
 * Brackets a tool's work on the database and draws its small marks. A command opens an undo step,
 * passes its new records through SetNewElemGroup, ends the grouping and then closes the step;
 * EndAutoGroup has to come before EndToolStep because it counts the entries of the still open
 * step. The group, the indicators and the marks live in file-level state, so one command at a time
 * can use them. The end mark is drawn by inverting pixels, and its flag tells whether it is on the
 * screen.
 */
#include "tools/input_services.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/misc.h"
#include "settings/lib_default_recs.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "windows/loop_windows.h"
#include "windows/info_box.h"
#include "windows/window_updates.h"
#include "windows/window_frames.h"

namespace {

constexpr int16_t kPlanWinKind = 20;
constexpr int16_t kSectionWinKind = 22;
constexpr uint8_t kInputSnapKind = 34;

uint8_t gIndicators[2] = {0, 0};
uint8_t gColourFeedback = 0;

// id stays 0 until the first record asks for a group, so a command that makes nothing uses up no
// id.
struct AutoGroupState {
  int32_t id = 0;
  bool on = false;
};
AutoGroupState gGroup;

struct PointMark {
  Coord pt{};
  bool on = false;
};
PointMark gEndMark;
// Whether the input snap point is registered; the point itself is the snap state's TempSnapCoord,
// where cursor snapping reads it back (tools/snap_inputs.h).
bool gSnapPointOn = false;

// The element type of a change code that a grouped single element may stand alone with.
ElemTypeCode LoneTypeOfCode(int16_t code) {
  switch (code) {
    case kWallChange: return kWallType;
    case kLineChange: return kLineType;
    case kArcChange: return kArcType;
    case kCircChange: return kCircType;
    case kWall2Change: return kWall2Type;
    default: return static_cast<ElemTypeCode>(0);
  }
}

// The entries of the open undo step: the index of its begin marker, -1 when none is open.
int32_t OpenStepBegin() {
  const UndoLogRec& log = CurUndoLog();
  // Searches from the newest entry back to log.position, so an older step below it is not taken
  // for the open one.
  for (int32_t i = log.count - 1; i >= log.position && i >= 0; --i) {
    UndoEntry e{};
    if (GetUndoEntry(i, &e) && e.code == kStepBegCode) return i;
  }
  return -1;
}

// The pixel of a model point when it lies within the view's pixel limit.
bool PixWithinLimit(const Coord& c, tb::Point* pix) {
  // Tested as real numbers first, since a far-off point would not fit the 16-bit fields of a
  // pixel.
  const double h = XToPixReal(c.x), v = YToPixReal(c.y);
  if (std::fabs(h) > gPixLimit || std::fabs(v) > gPixLimit) return false;
  *pix = CoordToPt(c);
  return true;
}

// The foreground white for a mark while the colour-feedback flag is set.
struct WhiteWhenColour {
  tb::RGBColor kept{};
  // Remembers that the constructor changed the colour, so the old one comes back even if the flag
  // is switched in between.
  bool set = false;
  WhiteWhenColour() {
    if (gColourFeedback == 0) return;
    tb::GetForeColor(&kept);
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBForeColor(&white);
    set = true;
  }
  ~WhiteWhenColour() {
    if (set) tb::RGBForeColor(&kept);
  }
  WhiteWhenColour(const WhiteWhenColour&) = delete;
  WhiteWhenColour& operator=(const WhiteWhenColour&) = delete;
};

}  // namespace

void SetInputIndicators(int16_t first, int16_t second) {
  const uint8_t want[2] = {static_cast<uint8_t>(first != 0), static_cast<uint8_t>(second != 0)};
  for (int i = 0; i < 2; ++i) {
    if (gIndicators[i] == want[i]) continue;
    gIndicators[i] = want[i];
    UpdInfoBox(static_cast<int16_t>(7 + i));
  }
}

bool InputIndicatorOn(int index) { return index >= 0 && index < 2 && gIndicators[index] != 0; }
uint8_t& ColourFeedback() { return gColourFeedback; }

// ---- Undo steps ----------------------------------------------------------------------------------

void BeginToolStep(int16_t commandId) {
  TrimUndoLog();
  // A memory shortage left over from an earlier command must not roll this one back.
  ClearMemFullFlag();
  LogElemChange(kStepBegCode, commandId);
}

void EndToolStep(int16_t commandId) { CloseStepOrRollBack(commandId); }

void LogOneChangeStep(int16_t code, int32_t index) {
  BeginToolStep(code);
  LogElemChange(code, index);
  EndToolStep(code);
}

// ---- Automatic grouping --------------------------------------------------------------------------

void BeginAutoGroup(int16_t, int16_t, bool on) {
  gGroup = AutoGroupState{};
  const int16_t front = CurWinKind();
  gGroup.on = GroupOption() && on && (front == kPlanWinKind || front == kSectionWinKind);
}

void SetNewElemGroup(ElemHead* rec) {
  if (!gGroup.on || rec == nullptr) return;
  if (gGroup.id == 0) gGroup.id = FirstFreeGroupId();
  if (gGroup.id == 0) {
    // Every group id is taken: the command's elements are made ungrouped, said once by a beep.
    gGroup.on = false;
    tb::SysBeep(1);
    return;
  }
  rec->group = gGroup.id;
  rec->topGroup = gGroup.id;
}

void EndAutoGroup() {
  if (gGroup.id != 0) {
    const int32_t beg = OpenStepBegin();
    UndoEntry change{};
    // Two entries from the marker on mean the marker and one change: with the marker at 10 and
    // count 12, entry 11 is the sole change. Its value is then taken as the element's index.
    if (beg >= 0 && CurUndoLog().count - beg == 2 && GetUndoEntry(beg + 1, &change) && change.value > 0) {
      const ElemTypeCode type = LoneTypeOfCode(change.code);
      ElemHead* rec = type != 0 && change.value <= GetElemCount(type, nullptr, false) ? GetElemRec(type, change.value) : nullptr;
      if (rec != nullptr && rec->group == gGroup.id) {
        // A single element needs no group of its own.
        rec->group = 0;
        rec->topGroup = 0;
        // The checksum is recomputed after both group fields are cleared; the zeroed id then skips
        // NewGroup below.
        rec->checkSum = CalcElemCheckSum(rec);
        gGroup.id = 0;
      }
    }
    if (gGroup.id != 0) NewGroup(gGroup.id, 0, 0, nullptr, true);
  }
  gGroup = AutoGroupState{};
}

int32_t AutoGroupId() { return gGroup.id; }

// ---- Element ID texts ----------------------------------------------------------------------------

void IncElemIdText(char* text) {
  if (text == nullptr) return;
  const int16_t front = CurWinKind();
  if (front == 21 || front == 23 || front == 24 || GetUnIdCounter() == 0) return;
  bool carry = false;
  // Runs from the last character: in 7B9C the C is skipped, 9 becomes 0 and sets the carry, and B
  // ends the run, giving 7B0C. A carry thus stays within one block of digits.
  for (size_t i = std::strlen(text); i-- > 0;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '9') {
      text[i] = '0';
      carry = true;
    } else if (std::isdigit(c)) {
      text[i] = static_cast<char>(c + 1);
      return;
    } else if (carry) {
      return;
    }
  }
}

void IncrLibDefaultId(int16_t id) { IncrIdText(LibDefaultIdText(id)); }

void CopyStrMax(char* dst, const char* src, int32_t size) {
  if (dst == nullptr || size <= 0) return;
  // Zeroing the whole field leaves no old bytes behind a shorter text; as it precedes the copy,
  // src must not overlap dst.
  std::memset(dst, 0, static_cast<size_t>(size));
  if (src == nullptr) return;
  for (int32_t i = 0; i < size - 1 && src[i] != '\0'; ++i) dst[i] = src[i];
}

// ---- Marks ---------------------------------------------------------------------------------------

void ToggleEndMark(const Coord* pt, bool toggle) {
  if (pt != nullptr) gEndMark.pt = *pt;
  else if (!gEndMark.on) return;
  tb::Point pix{};
  // Leaving before the flag is flipped keeps an undrawn mark from counting as shown.
  if (!PixWithinLimit(gEndMark.pt, &pix)) return;
  tb::PenMode(tb::patXor);
  // Right and bottom are exclusive: a pixel at h 100 gives 97 to 104, seven columns centred on it.
  const tb::Rect r{static_cast<int16_t>(pix.v - 3), static_cast<int16_t>(pix.h - 3), static_cast<int16_t>(pix.v + 4),
                   static_cast<int16_t>(pix.h + 4)};
  tb::InvertRoundRect(&r, 6, 6);
  tb::PenNormal();
  if (toggle) gEndMark.on = !gEndMark.on;
}

bool IsEndMarkShown() { return gEndMark.on; }

void ToggleInputSnapPoint(const Coord* pt, bool toggle) {
  Coord& remembered = SnapInputs().tempSnapCoord;
  if (pt != nullptr) remembered = *pt;
  else if (!gSnapPointOn) return;
  // Flipped first, so the flag then says whether to add or remove. Pass null to remove the point
  // that was added, since another point would already have replaced it in remembered.
  if (toggle) gSnapPointOn = !gSnapPointOn;
  const SnapKey key{kInputSnapKind, 0, 1};
  if (gSnapPointOn) AddSnapPoint(CoordToPt(remembered), key, 1);
  else RemoveSnapPoint(CoordToPt(remembered), key, 1);
}

bool IsInputSnapPointOn() { return gSnapPointOn; }

void DrawPixLine(const tb::Point* p1, const tb::Point* p2) {
  if (p1 == nullptr || p2 == nullptr) return;
  // Must be a named object: it keeps the white until the function returns, then puts the old
  // colour back.
  WhiteWhenColour colour;
  tb::MoveTo(p1->h, p1->v);
  tb::LineTo(p2->h, p2->v);
}

void DrawCrossMark(tb::Point pt) {
  WhiteWhenColour colour;
  const tb::Rect r{static_cast<int16_t>(pt.v - 4), static_cast<int16_t>(pt.h - 4), static_cast<int16_t>(pt.v + 5),
                   static_cast<int16_t>(pt.h + 5)};
  tb::FrameOval(&r);
  // LineTo includes its end pixel, so h - 6 to h + 5 is 12 pixels, reaching past the circle's h -
  // 4 to h + 4.
  tb::MoveTo(static_cast<int16_t>(pt.h - 6), pt.v);
  tb::LineTo(static_cast<int16_t>(pt.h + 5), pt.v);
  tb::MoveTo(pt.h, static_cast<int16_t>(pt.v - 6));
  tb::LineTo(pt.h, static_cast<int16_t>(pt.v + 5));
}

void DrawTangentMark(tb::Point pt) {
  WhiteWhenColour colour;
  const tb::Rect r{static_cast<int16_t>(pt.v - 4), static_cast<int16_t>(pt.h - 4), static_cast<int16_t>(pt.v + 5),
                   static_cast<int16_t>(pt.h + 5)};
  tb::FrameOval(&r);
  // Up, down-left and down-right from the centre to the circle.
  static constexpr int16_t kStrokes[3][2] = {{0, -3}, {-3, 2}, {3, 2}};
  for (const auto& s : kStrokes) {
    tb::MoveTo(pt.h, pt.v);
    tb::LineTo(static_cast<int16_t>(pt.h + s[0]), static_cast<int16_t>(pt.v + s[1]));
  }
}
