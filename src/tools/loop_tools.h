// The input tools' state that the event loop and point input read, and the tool services they call.
//
// The input tools are not built yet: the current tool, the click method, the cursor and input points
// and the feedback mode are plain values that the tools (and tests) set; each service records its
// call (base/standin_calls.h), and the element pick answers what a test put under the cursor.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "tools/input_feedback.h"  // feedback cursors, marquee
#include "tools/rubber_wall.h"     // DrawRubberShape, DrawRubberLine
#include "tools/snap_dirs.h"  // EndGuideFeedback
#include "tools/tool_dispatch.h"  // DoToolClick
#include "geom/geom_types.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/types.h"

constexpr int16_t kArrowTool = 1;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kTextTool = 17;

// How an input point was snapped (the tools' 24-byte record).
struct SnapInfo {
  int16_t kind;      // what the point snapped to (0: nothing)
  int16_t part;
  int32_t index;
  Coord offset;
};
static_assert(sizeof(SnapInfo) == 24);

struct LoopToolState {
  int16_t clickMethod = 1;        // 1: a point is entered by the mouse-down; 2: by the mouse-up
  Coord cursor{};                 // the cursor's model coordinates
  Coord inputPoint{};             // the point a click or key gives the running input (InputCurPt)
  int16_t feedbackMode = 0;       // which rubber-band feedback runs
  int16_t textInput = 0;          // 3 while a text field is being typed into
  int16_t toolModeWord = 0;
  int16_t inputMode = 0;          // the input mode word (3: the input runs in the Info box)
  bool interruptible = false;     // the running input may be interrupted (suspend, menus)
  bool keepFirstPointStates = false;  // the running tool takes element clicks during its first point
  bool marqueeDrag = false;
  bool marqueeEdit = false;
  bool cursor3D = false;          // the 3D cursor feedback (and tracking) is on
  bool polygonFeedback = false;
  bool callerSetCursors = false;  // the caller set the feedback cursors itself
  int16_t constructionMethod = 0;
  Coord startPoint{};             // the rubber band's origin during further-point input
  SnapInfo snap{};                // how the input point was snapped
  SnapInfo prevSnap{};            // the snap information kept at the start of a first point
  SnapInfo startSnap{};           // the start point's, given by the caller
  int16_t inputMethod = 0;        // the tool's input method
  bool guideFeedback = false;     // the guide-line feedback runs
  bool guideLinesOn = true;       // the guide lines are switched on
  bool infoRefSet = false;        // the Info box shows a reference point
  Coord infoRef{};                // the Info box's reference point
  SnapInfo infoRefSnap{};         // and its information
  bool textFieldExists = false;   // the text input has a text edit record and a field
  tb::Rect textField{};           // the text field (local coordinates)
  bool paletteDoneClick = false;  // the last done came from a palette's done button
  bool cornerHit = false;         // the last GetInputPoint click hit a corner of the edited box
  int16_t cornerIndex = 0;        // which corner (0 .. 3)
  bool transformInput = false;    // a transform's input runs
  bool infoBoxHoldsKeys = false;  // the Info box takes the keys of that input
  bool handleEdit = false;        // an element is being edited by its handles
  bool digitizerOn = false;
  bool constraintKey = false;     // the tools' constraint key is held
  bool cursorUpdate = false;      // the cursor is to be set again
  bool key54 = false;             // key code 54 is held (outside dialog windows)
  int16_t pen = 1;                // the current pen
};
LoopToolState& LoopTools();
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
// The name of a user tool's library-part file kind (false: none).
bool ToolKindName(int16_t tool, char* name);
// The last tool other than the arrow, and the word that locks tool changes.
int16_t& LastWorkingTool();
int16_t& ToolChangeLock();
void SetToolCursors();
// Fits the selected elements to a clicked element (the tools' fitting input).
void FitElemCmd(int16_t flag);
