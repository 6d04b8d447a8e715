#include "tools/loop_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "platform/toolbox/memory.h"
#include "base/standin_calls.h"
#include "base/screen_mapping.h"
#include "plandraw/plan_output.h"
#include "shell/dde_link.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "tools/coord_lock.h"
#include "tools/cursor_track.h"
#include "tools/input_feedback.h"
#include "tools/opening_place.h"
#include "tools/marquee_services.h"
#include "tools/wall_make_sel.h"
#include "windows/loop_windows.h"
#include "windows/window_updates.h"

namespace {
constexpr int16_t kMaxTools = 256;
// Kept as "unavailable" so that the zero start state makes every tool available.
uint8_t gOff[kMaxTools + 1];
uint8_t gPrevOff[kMaxTools + 1];
bool ToolInRange(int16_t tool) { return tool >= 1 && tool <= kMaxTools; }
int16_t gLastWorkingTool = 0;
int16_t gToolChangeLock = 0;
tb::TEHandle gTextFieldTE = nullptr;
}  // namespace

void ResetLoopTools() {
  LoopTools() = LoopToolState{};
  std::memset(gOff, 0, sizeof gOff);
  std::memset(gPrevOff, 0, sizeof gPrevOff);
  gLastWorkingTool = 0;
  gToolChangeLock = 0;
  ResetMarquee();
  SetToolCode(kArrowTool);
}

void DoToolSecondClick(const Coord&) { RecordStandInCall("DoToolSecondClick", ToolCode()); }
void ModifierFeedback() { RecordStandInCall("ModifierFeedback"); }
// A point input ending resets the input method: that is releasing the coordinate lock.
void SetInputMethod(int16_t method) { SetCoordLock(method); }
void ResetPassToolFlags() {}
void TrackToolCursor() {
  const MainLoopState& s = LoopState();
  CursorTrackState& t = CursorTrack();
  // The tracking inputs of this event: the shift state is the loop's (kept while the Info box takes
  // typed input), the other modifiers the event's own.
  const bool prevShift = (t.modifiers & kTrackShiftBit) != 0;
  t.modifiers = static_cast<uint16_t>((s.event.modifiers & ~kTrackShiftBit) | (s.shift ? kTrackShiftBit : 0));
  t.pointInputRunning = s.firstPointInput != 0 || s.furtherPointInput != 0;
  t.firstPointKind = 0;
  if (s.firstPointInput != 0) {
    if (LoopTools().textInput == 3) {
      t.firstPointKind = 3;
    } else if (const OpeningPlacement* op = CurOpeningPlacement(); op != nullptr) {
      t.firstPointKind = op->kind == 1 ? 1 : 4;
    }
  }
  t.background = s.suspended != 0;
  t.userBreakPoll = s.longOperation != 0;
  const uint8_t moved = TrackMouseMove(s.event.where);
  // A press is tracked at its own place even when the release already waits behind it: a tool takes
  // the tracked point as the click's point, and skipping the first event of a burst would hand it
  // the place of the last idle pass instead.
  if (s.event.what == tb::mouseDown) t.forceTrack = 1;
  if (IdleWindowCursor(s.event.where)) return;
  tb::WindowPtr cur = CurWin();
  if (cur == nullptr) return;
  tb::EventRecord next{};
  const bool waiting = tb::EventAvail(tb::everyEvent, &next);
  // The pass draws the lock mark and the rubber feedback in the current window.
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(reinterpret_cast<tb::GrafPtr>(cur));
  TrackEventPass(s.local, moved, waiting, PaletteHoldsKeys(), prevShift);
  tb::SetPort(old);
}
void TrackDialogCursor() { DialogWindowCursor(LoopState().event.where); }
void TrackTextCursor() {
  const MainLoopState& s = LoopState();
  CursorTrack().background = s.suspended != 0;
  CursorTrack().userBreakPoll = s.longOperation != 0;
  tb::EventRecord next{};
  const bool waiting = tb::EventAvail(tb::everyEvent, &next);
  TextWindowCursor(s.event.where, waiting);
}
void InputContextOption() { RecordStandInCall("InputContextOption"); }
namespace {
XformCopySwitchState gCopySwitch;
}  // namespace
XformCopySwitchState& XformCopySwitch() { return gCopySwitch; }
void FinishRunningFeedback() { RecordStandInCall("FinishRunningFeedback"); }
void Show3DCursor(bool on) { RecordStandInCall("Show3DCursor", on ? 1 : 0); }
void StartGuideFeedback(const Coord&) {
  RecordStandInCall("StartGuideFeedback");
  LoopTools().guideFeedback = true;
}
// Drawn: noted so, or switched on with an area (as the marquee tool and Select All leave it).
bool IsMarqueeDrawn() { return CurMarquee().shown != 0 || (IsMarqueeEnabled() && CurMarquee().area.empty == 0); }
Box GetMarqueeBox() { return CurMarquee().area.box; }
void SetMarqueeBox(const Box& box) {
  MarqueeRec& m = CurMarquee();
  m.shown = 1;
  m.area.empty = 0;
  m.area.kind = 1;
  m.area.box = box;
}
void MoveMarqueeBox(double dx, double dy) {
  Box& box = CurMarquee().area.box;
  box.xMin += dx;
  box.xMax += dx;
  box.yMin += dy;
  box.yMax += dy;
}
int16_t HitBoxCorner(const Coord& at) {
  if (CoordBuf() == nullptr) return -1;
  const auto* buf = reinterpret_cast<const Coord*>(*CoordBuf());
  for (int16_t i = 0; i < 4 && i < CoordBufCount(); ++i) {
    const Coord& c = buf[i];
    if (std::fabs(c.x - at.x) <= 3 * ScreenMapping().scaleH && std::fabs(c.y - at.y) <= 3 * ScreenMapping().scaleV) return i;
  }
  return -1;
}
tb::TEHandle& TextFieldTE() { return gTextFieldTE; }
void ActivateTextField(bool on) {
  if (gTextFieldTE == nullptr) return;
  if (on) tb::TEActivate(gTextFieldTE);
  else tb::TEDeactivate(gTextFieldTE);
}
void TextFieldClick(tb::Point where, bool shift) {
  if (gTextFieldTE != nullptr) tb::TEClick(where, shift, gTextFieldTE);
}
namespace {

// The field's height for the text's lines: one line height a line (at least one line), and one more
// when the text ends with a return (the caret stands on an empty last line).
int16_t FieldHeightForLines(tb::TEHandle te) {
  const tb::TERec* r = *te;
  if (r->lineHeight <= 0) return 0;
  int32_t lines = std::max<int32_t>(r->nLines, 1);
  const int32_t len = r->teLength;
  if (len > 0 && r->hText != nullptr && (*r->hText)[len - 1] == '\r') ++lines;
  return static_cast<int16_t>(std::min<int32_t>(lines * r->lineHeight, 32000));
}

}  // namespace


void TextFieldKey(uint8_t ch) {
  if (gTextFieldTE == nullptr) return;
  // The field holds at most what a TextEdit record can: further characters are refused.
  const bool grows = ch != 8 && ch != 127 && (ch < 28 || ch > 31);
  if (grows && (*gTextFieldTE)->teLength >= tb::kTEMaxLength) {
    tb::SysBeep(1);
    return;
  }
  tb::TEKey(ch, gTextFieldTE);
  GrowTextField(gTextFieldTE);
}
namespace {

// The width of the widest line of a field, in pixels (from where its first and last characters
// stand).
int16_t WidestLinePixels(tb::TEHandle te) {
  const tb::TERec* r = *te;
  const int32_t len = std::clamp<int32_t>(r->teLength, 0, tb::kTEMaxLength);
  const int32_t lines = std::clamp<int32_t>(r->nLines, 1, tb::kTEMaxLength);
  int32_t widest = 0;
  for (int32_t i = 0; i < lines; ++i) {
    const int32_t from = std::clamp<int32_t>((*te)->lineStarts[i], 0, len);
    int32_t to = i + 1 < lines ? std::clamp<int32_t>((*te)->lineStarts[i + 1], from, len) : len;
    if (to > from && r->hText != nullptr && (*r->hText)[to - 1] == '\r') --to;
    if (to <= from) continue;
    const tb::Point a = tb::TEGetPoint(static_cast<int16_t>(from), te);
    const tb::Point b = tb::TEGetPoint(static_cast<int16_t>(to), te);
    widest = std::max<int32_t>(widest, std::abs(b.h - a.h));
  }
  return static_cast<int16_t>(std::min<int32_t>(widest, 32000));
}

constexpr int16_t kCaretRoom = 4;

}  // namespace

// The field grows downwards to show every line of the text (it never becomes lower than it was
// made, and never reaches beyond the window's bottom); a field that breaks its lines at returns only
// (a text placed at a point) also grows sideways to its widest line: to the right when it is
// left-aligned, to the left when right-aligned, both ways when centred. Its frame is moved with it.
// True when it grew.
bool GrowTextField(tb::TEHandle te) {
  if (te == nullptr) return false;
  LoopToolState& tools = LoopTools();
  const tb::Rect old = tools.textField;
  tb::Rect grown = old;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  const int16_t want = FieldHeightForLines(te);
  if (want > old.bottom - old.top) {
    int16_t bottom = static_cast<int16_t>(std::min<int32_t>(old.top + want, 32000));
    if (port != nullptr) bottom = std::min<int16_t>(bottom, static_cast<int16_t>(port->portRect.bottom - 3));
    if (bottom > old.bottom) grown.bottom = bottom;
  }
  if ((*te)->crOnly < 0) {
    const int32_t extra = int32_t{WidestLinePixels(te)} + kCaretRoom - (old.right - old.left);
    if (extra > 0) {
      const int16_t just = (*te)->just;
      const int32_t left = just == tb::teJustRight ? old.left - extra : just == tb::teJustCenter ? old.left - extra / 2 : old.left;
      grown.left = static_cast<int16_t>(std::clamp<int32_t>(left, -32000, 32000));
      grown.right = static_cast<int16_t>(std::clamp<int32_t>(int32_t{grown.left} + (old.right - old.left) + extra, -32000, 32000));
    }
  }
  if (grown.bottom == old.bottom && grown.left == old.left && grown.right == old.right) return false;
  tb::Rect frame = old;
  tb::InsetRect(&frame, -2, -2);
  FrameTextField(frame);  // the frame is drawn in xor mode: drawn again it goes
  tools.textField = grown;
  (*te)->viewRect = grown;
  (*te)->destRect.left = grown.left;
  (*te)->destRect.right = grown.right;
  (*te)->destRect.bottom = std::max<int16_t>((*te)->destRect.bottom, grown.bottom);
  tb::TECalText(te);
  tb::EraseRect(&grown);
  tb::TEUpdate(&grown, te);
  frame = grown;
  tb::InsetRect(&frame, -2, -2);
  FrameTextField(frame);
  return true;
}

void FrameTextField(const tb::Rect& frame) {
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  tb::FrameRect(&frame);
  tb::SetPenState(&saved);
}
bool PtInTextField(tb::Point where) {
  return LoopTools().textFieldExists && where.h >= LoopTools().textField.left && where.h < LoopTools().textField.right &&
         where.v >= LoopTools().textField.top && where.v < LoopTools().textField.bottom;
}
int16_t ToolCount() {
  const int16_t users = UserToolCount();
  const int16_t count = users > kBuiltInTools ? users : kBuiltInTools;
  return count < kMaxTools ? count : kMaxTools;
}
bool IsToolAvailable(int16_t tool) { return ToolInRange(tool) && gOff[tool] == 0; }
void SetToolAvailable(int16_t tool, bool on) {
  if (ToolInRange(tool)) gOff[tool] = on ? 0 : 1;
}
bool WasToolAvailable(int16_t tool) { return ToolInRange(tool) && gPrevOff[tool] == 0; }
void SaveToolAvailability(int16_t tool) {
  if (ToolInRange(tool)) gPrevOff[tool] = gOff[tool];
}
int16_t ToolLibPartKind(int16_t tool) {
  if (tool <= kBuiltInTools || tool > UserToolCount() || UserTools() == nullptr) return 0;
  const int64_t at = int64_t{tool} * 16 + 14;
  if (at + 2 > tb::GetHandleSize(UserTools())) return 0;
  int16_t kind = 0;
  std::memcpy(&kind, *UserTools() + at, sizeof kind);
  return kind;
}
bool ToolKindName(int16_t tool, char* name) {
  if (name == nullptr) return false;
  name[0] = '\0';
  LinkFileKind rec{};
  const int16_t kind = ToolLibPartKind(tool);
  if (kind == 0 || !MakeLinkFileKind(kind, &rec)) return false;
  const size_t n = strnlen(rec.kindName, sizeof rec.kindName - 1);
  std::memcpy(name, rec.kindName, n);
  name[n] = '\0';
  return n > 0;
}
int16_t& LastWorkingTool() { return gLastWorkingTool; }
int16_t& ToolChangeLock() { return gToolChangeLock; }
void SetToolCursors() { RecordStandInCall("SetToolCursors"); }
void FitElemCmd(int16_t flag) {
  // From the menu (flag 0) the walls follow the selection, or the marquee when nothing is selected.
  if (flag == 0) WallsFromSelection(false, nullptr);
}
