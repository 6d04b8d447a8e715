// The input tools' state that the event loop and point input read, and the tool services they call.
//
// The input tools are not built yet: the current tool, the click method, the cursor and input points
// and the feedback mode are plain values that the tools (and tests) set; each service records its
// call (base/standin_calls.h), and the element pick answers what a test put under the cursor.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

constexpr int16_t kArrowTool = 1;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kTextTool = 17;

struct LoopToolState {
  int16_t tool = kArrowTool;      // the current tool
  int16_t clickMethod = 1;        // 1: a point is entered by the mouse-down; 2: by the mouse-up
  Coord cursor{};                 // the cursor's model coordinates
  Coord inputPoint{};             // the point of the last click or key
  int16_t feedbackMode = 0;       // which rubber-band feedback runs
  int16_t textInput = 0;          // 3 while a text field is being typed into
  int16_t toolModeWord = 0;
  int16_t inputMode = 0;          // the input mode word (3: the input runs in the Info box)
  bool interruptible = false;     // the running input may be interrupted (suspend, menus)
  bool keepFirstPointStates = false;  // the running tool takes element clicks during its first point
  bool marqueeDrawn = false;
  bool marqueeDrag = false;
  bool marqueeEdit = false;
  bool cursor3D = false;          // the 3D cursor feedback (and tracking) is on
  bool polygonFeedback = false;
  bool callerSetCursors = false;  // the caller set the feedback cursors itself
  int16_t constructionMethod = 0;
  int16_t snapKind = 0;           // what SnapCursorPt finds under the cursor: selection-item kind
  int32_t snapIndex = 0;          // and index
  int32_t trackCount = 0;         // cursor-tracking calls (not recorded: one per pass)
};
LoopToolState& LoopTools();
void ResetLoopTools();

// Recorded tool services.
void DoToolClick(const Coord& at);
void DoToolSecondClick(const Coord& at);
void ModifierFeedback();
void DrawRubberLine(const Coord& from, const Coord& to);
void DrawRubberShape(const Coord& from, const Coord& to);
void SetFeedbackCursors(const int16_t kinds[6]);
void SetToolCursorKinds(int16_t which);
void SetInputMethod(int16_t method);
void EndGuideFeedback();
void ResetPassToolFlags();
void TrackToolCursor();
void InputContextOption();
void FinishRunningFeedback();
void Show3DCursor(bool on);
void StartRubberBand(const Coord& at);
void FinishRubberBand(const Coord& at);
// The element under the cursor among the tool's element kinds: its selection-item kind (0: none).
int16_t SnapCursorPt(int32_t* index);
