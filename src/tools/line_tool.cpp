/*
 * Turns a click into straight lines, each stored by NewLineFromPts and then logged. InputLine asks
 * for the further points and stores single and chained lines inside its loop; for both rectangle
 * methods the loop only settles the first edge, and MakeLineRect asks for the rest. Once the
 * coordinate buffer is allocated, every path runs through the closing calls at the end, which
 * match the group, tool step and buffer opened before.
 */
#include "tools/line_tool.h"

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "database/undo_log.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/line_arc_chain.h"
#include "tools/line_services.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kLineTool = 21;
constexpr int16_t kPromptList = 522;
constexpr int16_t kRotRectPrompt = 4;
constexpr int16_t kPointsPrompt = 5;
constexpr int16_t kCornerPrompt = 6;
constexpr uint8_t kBegArrowBit = 1;
constexpr uint8_t kEndArrowBit = 2;

// Compares screen positions, so points with different coordinates still count as equal when they
// map to one pixel at the current view.
bool LineSamePixel(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

uint8_t ArrowBits() { return static_cast<uint8_t>(ToolDefaults().lineArrow.head.state); }

// The four lines of a rectangle from its first edge p1-p2: the opposite corner is asked, then the
// lines run corner 1 to 2, 2 to 3, 3 to 4 and 4 back to 1, without arrows.
void MakeLineRect(const Coord& p1, const Coord& p2) {
  PushPrompt(kPromptList, kCornerPrompt, 0);
  Coord corners[5];
  SnapInfo hit{};
  const bool done = InputRectThird(&p1, &p2, corners, &hit, false, false);
  PopPrompt();
  if (!done) return;
  // The fourth line ends at corners[4], so InputRectThird must fill five entries, the last
  // repeating the first. Lines stored before a failure stay.
  for (int i = 0; i < 4 && MemFullFlag() == 0; ++i) {
    const int32_t ind = NewLineFromPts(&corners[i], &corners[i + 1], false, false, false, false);
    if (ind == 0) {
      SetMemFullFlag();
      break;
    }
    LogElemChange(kLineChange, ind);
  }
}

}  // namespace

void InstallLineTool() { ToolRoutines().inputLine = InputLine; }

void InputLine(Coord click) {
  if (!CheckToolLayer(LineToolSets().layer, kLineTool)) return;
  if (ToolClickTracing()) {
    TraceElemWithLines(kLineTool);
    return;
  }
  const int16_t method = GetToolMethods().lineMethod;
  if (method < kLineSingle || method > kLineRotRect) return;
  if (!AllocCoordBuf(1)) return;
  bool prompted = true;
  if (method == kLineRotRect) PushPrompt(kPromptList, kRotRectPrompt, 0);
  else if (method != kLineRect) PushPrompt(kPromptList, kPointsPrompt, 0);
  else prompted = false;

  bool begArrow = (ArrowBits() & kBegArrowBit) != 0;
  // A chain's last line is unknown until input ends, so its end arrow is left to
  // GiveChainEndArrow.
  bool endArrow = (ArrowBits() & kEndArrowBit) != 0 && method != kLineChain;
  BeginAutoGroup(0, 0, method >= kLineChain);
  BeginToolStep(kLineTool);

  Coord start = click, end = click;
  bool done = false;
  int32_t made = 0, last = 0;
  for (;;) {
    SnapInputs().inputPts.assign({start});
    PutCoordBuf(1, &start);
    end = start;
    if (method == kLineRect) {
      done = true;
      break;
    }
    ToggleInputSnapPoint(&start, true);
    PointInputKind() = 0;
    SnapInfo snap{};
    // A point on the start's pixel counts as no point, which ends a chain and drops a single line.
    done = InputPointFrom(start, &end, SnapInfo{}, &snap, nullptr) != 0 && !LineSamePixel(end, start);
    ToggleInputSnapPoint(nullptr, true);
    if (done && method <= kLineChain) {
      if (method == kLineSingle) {
        // Read again after the point input, so a setting changed meanwhile takes effect.
        begArrow = (ArrowBits() & kBegArrowBit) != 0;
        endArrow = (ArrowBits() & kEndArrowBit) != 0;
      }
      const int32_t ind = NewLineFromPts(&start, &end, begArrow, endArrow, false, false);
      if (ind == 0) {
        SetMemFullFlag();
        break;
      }
      LogElemChange(kLineChange, ind);
      ++made;
      last = ind;
      // The next chain line starts where this one ended; a rotated rectangle skips this and keeps
      // the click as start.
      start = end;
    }
    begArrow = false;
    if (method != kLineChain || !done || MemFullFlag() != 0) break;
  }
  if (method == kLineChain && MemFullFlag() == 0) GiveChainEndArrow(kLineTool, last, false, false, made);
  if (prompted) PopPrompt();
  // For kLineRect start and end are both the click, so the first edge passed on has no length.
  if ((method == kLineRect || method == kLineRotRect) && done) MakeLineRect(start, end);

  EndAutoGroup();
  EndToolStep(kLineTool);
  FreeCoordBuf();
  SnapInputs().inputPts.clear();
}
