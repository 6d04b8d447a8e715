// The input tools' state that the event loop, point input and the windows read: the current click
// method, the cursor and input points, the feedback mode and the snap of the input point. The tools
// write it; tools/loop_tools.h has the services that act on it.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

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
