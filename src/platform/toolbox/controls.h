// The Control Manager: buttons, check boxes, radio buttons, scroll bars, pop-up menus and picture
// pop-ups in windows, with the Windows look (system colours, 3D edges).
//
// A control record lives in a relocatable block; a window's controls form a list from its
// controlList (the newest first). Rectangles are in the owner window's local coordinates. A control
// is drawn into its owner's port, its background erased in the port's background colour.
//
// Kinds (procID): pushButProc, checkBoxProc, radioButProc (+ useWFont), scrollBarProc (16 pixels
// thick, a fixed 16-pixel thumb), popupMenuProc (the menu is in the control's data: minimum is the
// menu id when made, then 1 .. the item count), and kPicturePopupProc: the picture whose resource id
// the control's reference names shows its choices side by side (minimum -1: in two rows,
// columns = (max - 1) / 2 + 1); a control as large as the picture shows them all as a strip of
// cells, a smaller one shows the chosen cell and pops the whole picture up when clicked.
//
// TrackControl follows the polled mouse: buttons and boxes show pressed while the mouse is in their
// part; arrows and page parts call the action procedure at the press and at every poll after it,
// with the part code while the mouse is over the part and 0 when it is off; the thumb follows the
// mouse as an outline and sets the value where it is let go (nothing when let go more than 32
// pixels beside the bar).
#pragma once

#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"

namespace tb {

struct ControlRecord;
using ControlPtr = ControlRecord*;
using ControlHandle = ControlRecord**;
using ControlRef = ControlHandle;
using ControlActionProcPtr = void (*)(ControlHandle theControl, int16_t partCode);
using ControlActionUPP = ControlActionProcPtr;

struct ControlRecord {
  ControlHandle nextControl;
  WindowPtr contrlOwner;
  Rect contrlRect;
  uint8_t contrlVis;     // 255 visible, 0 hidden
  uint8_t contrlHilite;  // 0 active, 1..253 the part shown pressed, 255 inactive
  int16_t contrlValue;
  int16_t contrlMin;
  int16_t contrlMax;
  Handle contrlDefProc;
  Handle contrlData;
  ControlActionUPP contrlAction;
  intptr_t contrlRfCon;  // pointer-wide
  Str255 contrlTitle;
  // This layer's own fields.
  int16_t procID;
  int16_t titleWidth;  // pop-up menus: the room of the title left of the box
  uint8_t isDefault;   // a push button drawn with the default frame
  uint8_t spare;
};

// The data of a pop-up menu control.
struct PopupPrivateData {
  MenuHandle mHandle;
  int16_t mID;
};
using PopupPrivateDataHandle = PopupPrivateData**;

enum : int16_t {
  pushButProc = 0,
  checkBoxProc = 1,
  radioButProc = 2,
  useWFont = 8,
  scrollBarProc = 16,
  popupMenuProc = 1008,
  popupFixedWidth = 1,
  kPicturePopupProc = 1040,
};

// Part codes.
enum : int16_t {
  inPopUpMenu = 1,
  inButton = 10,
  inCheckBox = 11,
  inUpButton = 20,
  inDownButton = 21,
  inPageUp = 22,
  inPageDown = 23,
  inThumb = 129,
};

constexpr int16_t kScrollBarWidth = 16;
// TrackControl's actionProc meaning "use the control's own action procedure".
inline const ControlActionUPP kUseControlAction = reinterpret_cast<ControlActionUPP>(-1);

ControlHandle NewControl(WindowPtr owner, const Rect* boundsRect, ConstStringPtr title, Boolean visible,
                         int16_t value, int16_t min, int16_t max, int16_t procID, intptr_t refCon);
// From 'CNTL' (bounds, value, visible, max, min, procID, refCon, title); nil when missing or damaged
// (ResError mapReadErr).
ControlHandle GetNewControl(int16_t controlID, WindowPtr owner);
void DisposeControl(ControlHandle theControl);
void KillControls(WindowPtr theWindow);

void DrawControls(WindowPtr theWindow);
void Draw1Control(ControlHandle theControl);
void UpdateControls(WindowPtr theWindow, RgnHandle updateRgn);
void ShowControl(ControlHandle theControl);
void HideControl(ControlHandle theControl);
void MoveControl(ControlHandle theControl, int16_t h, int16_t v);
void SizeControl(ControlHandle theControl, int16_t w, int16_t h);
void HiliteControl(ControlHandle theControl, int16_t hiliteState);

// The part at a local point: FindControl looks through the window's visible active controls.
int16_t FindControl(Point thePoint, WindowPtr theWindow, ControlHandle* theControl);
int16_t TestControl(ControlHandle theControl, Point thePt);
int16_t TrackControl(ControlHandle theControl, Point startPt, ControlActionUPP actionProc);

int16_t GetControlValue(ControlHandle theControl);
void SetControlValue(ControlHandle theControl, int16_t theValue);  // kept within min .. max
int16_t GetControlMinimum(ControlHandle theControl);
void SetControlMinimum(ControlHandle theControl, int16_t minValue);
int16_t GetControlMaximum(ControlHandle theControl);
void SetControlMaximum(ControlHandle theControl, int16_t maxValue);
void GetControlTitle(ControlHandle theControl, StringPtr title);
void SetControlTitle(ControlHandle theControl, ConstStringPtr title);
void getcontroltitle(ControlHandle theControl, char* title);  // 256 bytes
void setcontroltitle(ControlHandle theControl, const char* title);
intptr_t GetControlReference(ControlHandle theControl);
void SetControlReference(ControlHandle theControl, intptr_t data);
ControlActionUPP GetControlAction(ControlHandle theControl);
void SetControlAction(ControlHandle theControl, ControlActionUPP actionProc);
// The menu of a pop-up menu control (nil for other kinds).
MenuHandle GetControlPopupMenuHandle(ControlHandle theControl);

// The layer's own calls.
// Kinds of control defined outside the Control Manager (a library's own controls), by procID: the
// procedures that draw one in its owner's port (current, its state kept around the call), give the
// part under a local point (0 none) and follow a press on a part (true when the value was changed).
struct ControlDefinition {
  void (*draw)(ControlHandle theControl);
  int16_t (*test)(ControlHandle theControl, Point thePt);
  bool (*track)(ControlHandle theControl, Point startPt);
};
// Installs the definition of a kind (nil removes it); the kinds the Control Manager draws itself
// cannot be replaced.
void SetControlDefinition(int16_t procID, const ControlDefinition* definition);
// A push button with the default frame (dialogs mark their default item).
void SetControlDefault(ControlHandle theControl, bool isDefault);
// The rectangle of a part (an arrow, the thumb, a page area, the box of a pop-up menu, a picture
// cell k as part 1000 + k).
bool GetControlPartRect(ControlHandle theControl, int16_t part, Rect* r);
bool IsValidControl(ControlHandle theControl);

}  // namespace tb
