// The coordinate box: the floating palette (window kind 10, palette number 1) that shows the running
// input values of the current tool (x, y, z in 3D input, distance and angle) and lets the user type
// any of them to enter a point exactly.
//
// The values come from base/coord_box_values.h, which hands each changed field to PutCoordBoxValue;
// the palette set (windows/palettes.h) opens the palette and attaches its port here. Every field drawn
// (the lock field too) is recorded with its style, value and the port and text size it was drawn with;
// a port that is the palette dialog also gets the field's text drawn in its field rectangle.
//
// Typing: a field letter (or a click in a field) opens the field in a TextEdit record with its value
// selected; Return or Enter enter the typed point, Tab moves to the next field, "+" and "-" after a
// number add it to or take it from the value the field had.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/textedit.h"

// Opens the box on a port (null closes it); small is its small form.
void OpenCoordBox(tb::GrafPtr port, bool small);
bool IsCoordBoxOpen();
tb::GrafPtr CoordBoxPort();
bool IsCoordBoxSmall();

// Sets the state of icon 4 (relative x/y) or 5 (relative polar) and redraws it.
void DrawCoordBox(bool on, int16_t icon, int16_t reserved);
bool GetCoordBoxIcon(int16_t icon);
// Draws one value field (slot 1 x, 2 y, 3 z, 4 distance, 5 angle in degrees) with its style: the field
// number while live, 0 greyed.
void PutCoordBoxValue(int16_t slot, int16_t style, double value);
// Draws the lock field, which marks the locked coordinate (the lock kind, 0 none); recorded as a draw
// of slot kCoordLockField with the lock kind as its style.
constexpr int16_t kCoordLockField = 6;
void PutCoordBoxLock(int16_t lock);
// The lock kind the lock field shows (0 until it is drawn).
int16_t ShownCoordBoxLock();

struct CoordFieldDraw {
  int16_t slot;
  int16_t style;
  double value;
  tb::GrafPtr port;  // the current port when it was drawn
  int16_t textSize;  // the port's text size when it was drawn
  bool fract;        // fractional widths were on
};
const std::vector<CoordFieldDraw>& GetCoordFieldDraws();
void ClearCoordFieldDraws();
// Closed, icons off, no lock shown, no draws, no field typed, the field letters at their defaults.
void ResetCoordBoxWindow();

// ---- The palette's fields ----

// Typed field codes (the edited field): 3 x, 4 y, 5 distance, 6 angle.
enum : int16_t { kEditX = 3, kEditY = 4, kEditDistance = 5, kEditAngle = 6 };
// Reads the field rectangles from the palette dialog (items 3, 4, 11 for z in the 3D input mode, 5, 6)
// and whether it is one of the wide dialogs.
void ReadCoordFieldRects(tb::DialogPtr dialog, bool threeD, bool wide);
tb::Rect CoordFieldRect(int16_t slot);  // slot 1 x, 2 y, 3 z, 4 distance, 5 angle; empty otherwise
bool IsCoordBoxWide();
// The ten field letters: x, y, distance, angle, then a second letter for each of the four, then z and
// its second letter.
void SetCoordFieldLetters(const char* letters);
// The typed field a letter selects (0 none).
int16_t CoordFieldOfLetter(char letter);
// The text a field shows for a value: lengths in the working length unit (with thousands separators
// for the metric units and decimal feet), the angle in the working angle unit; a text longer than 10
// characters (16 in the wide form) becomes seven asterisks (ten). Distance -1 and angle 361 are blank.
void CoordFieldText(int16_t slot, double value, bool wide, char out[64]);
// A length as the palettes show it: the working length unit, with thousands separators for the
// metric units and decimal feet (no width rule).
void PaletteLengthText(double value, char out[64]);
// Pastes the scrap into a palette's TextEdit field; a scrap of more than one line, or a result that
// would reach 32,001 characters, is refused with a beep.
void PasteOneLine(tb::TEHandle te);
// Draws one value field (field 0 erases only); a field being typed is not drawn over.
void SetCoordField(const tb::Rect& rect, int16_t field, double value);
// Draws the labels (each field letter and ":") and every value field of the palette.
void DrawCoordBoxFields();
// The last value put into a slot.
double ShownCoordValue(int16_t slot);

// The palette's event handler (dialog ids 4009-4024): true when the event was the palette's.
bool HandleCoordBoxEvent(tb::WindowPtr window, const tb::EventRecord& event);
// The point lies in one of the four typed fields (x, y, distance, angle).
bool CoordBoxHit(tb::Point globalPoint);
// The field being typed (0 none) and the point the typing builds.
int16_t CoordEditField();
Coord CoordEditPoint();
// Accepts an open field and moves the cursor point to it (the event loop, before other events).
void AcceptCoordBoxEdit();
// Drops an open field without taking its text (the palette closes).
void CancelCoordBoxEdit();

// The point typed in the box, handed to the running input of the tools when it is entered.
struct TypedCoordInput {
  bool set = false;
  Coord point{};
  double distance = 0.0;
  double angle = 0.0;  // degrees
};
TypedCoordInput& CoordTypedInput();
