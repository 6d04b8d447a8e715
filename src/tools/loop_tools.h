// The tool services that the event loop and point input call (their state: shell/loop_tool_state.h).
//
// The input tools are not built yet: the current tool, the click method, the cursor and input points
// and the feedback mode are plain values that the tools (and tests) set; each service records its
// call (base/standin_calls.h), and the element pick answers what a test put under the cursor.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "shell/loop_tool_state.h"
#include "tools/input_feedback.h"  // feedback cursors, marquee
#include "tools/rubber_wall.h"     // DrawRubberShape, DrawRubberLine
#include "tools/snap_dirs.h"  // EndGuideFeedback
#include "tools/tool_dispatch.h"  // DoToolClick
#include "geom/geom_types.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/types.h"

// Back to the start state (the marquee emptied as well).
void ResetLoopTools();
// The current tool is the toolbox's (ToolCode, base/tools_typesets.h).

// Recorded tool services.
void DoToolSecondClick(const Coord& at);
void ModifierFeedback();
void SetInputMethod(int16_t method);
void ResetPassToolFlags();
// The cursor tracking of one event in a drawing window (classes 1, 2, 4): the inputs taken from the
// event loop, the move detected, the idle cursors of the window parts, then the tracking pass.
void TrackToolCursor();
void InputContextOption();
// The copy switch of a running move, rotate or mirror command: while its input offers it, the input's
// context menu has "Make Copies", which clears inPlace (the command then copies; its undo step keeps
// the name it began with). The command reads inPlace back when its input is done.
struct XformCopySwitchState {
  bool offered = false;
  bool inPlace = true;
};
XformCopySwitchState& XformCopySwitch();
void FinishRunningFeedback();
void Show3DCursor(bool on);
void StartGuideFeedback(const Coord& from);
// The plan window's marquee (tools/marquee_services.h): whether one is drawn, its box (an axis-aligned
// box area) set and moved (emptied by KillMarquee, tools/input_feedback.h).
bool IsMarqueeDrawn();
Box GetMarqueeBox();
void SetMarqueeBox(const Box& box);
void MoveMarqueeBox(double dx, double dy);
// The corner of the box in the coordinate buffer (base/handle_utils.h) that the point hits (-1: none).
int16_t HitBoxCorner(const Coord& at);
// The text field of the running text input: its text edit record (owned by the tool that set the
// field up; null when the field has none), activated or deactivated, a click or a typed key handed to
// it, its frame drawn in the invert mode (drawn twice it is gone).
tb::TEHandle& TextFieldTE();
void ActivateTextField(bool on);
void TextFieldClick(tb::Point where, bool shift);
void TextFieldKey(uint8_t ch);
void FrameTextField(const tb::Rect& frame);
// Grows the field downwards to show every line of its text (one line height a line, one more after a
// final return), never lower than it was made nor beyond the port's bottom; the frame moves with it
// and the grown field is drawn anew. True when it grew.
bool GrowTextField(tb::TEHandle te);
bool PtInTextField(tb::Point where);
// The toolbox's tools: 1 .. ToolCount() (26 built-in, then the user tools), each available or not,
// with its availability before the last SetToolsForWinKind that remembered it.
constexpr int16_t kBuiltInTools = 26;
int16_t ToolCount();
bool IsToolAvailable(int16_t tool);
void SetToolAvailable(int16_t tool, bool on);
bool WasToolAvailable(int16_t tool);
void SaveToolAvailability(int16_t tool);
// The library-part kind of a user tool's default (0 for the built-in tools).
int16_t ToolLibPartKind(int16_t tool);
// The name of a user tool's library-part file kind as the link's kind record gives it, at most 31
// bytes and a zero (false: none).
bool ToolKindName(int16_t tool, char* name);
// The last tool other than the arrow, and the word that locks tool changes.
int16_t& LastWorkingTool();
int16_t& ToolChangeLock();
void SetToolCursors();
// Element Fitting's first item (flag 0): walls along the selected lines, arcs, circles, splines,
// slabs, roofs, fills and rooms (with nothing selected, those inside the marquee), in one undo step.
void FitElemCmd(int16_t flag);
