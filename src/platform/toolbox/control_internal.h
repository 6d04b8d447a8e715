// What the Control Manager's modules share: the geometry of the parts and the drawing of one
// control. Used by the Control Manager modules only.
#pragma once

#include "platform/toolbox/controls.h"

namespace tb::ctl {

int16_t KindOf(ControlHandle c);  // the procID without its variant bits (pop-ups keep theirs)

// The definition installed for a kind defined outside the Control Manager (nil when none).
const ControlDefinition* DefinitionOf(ControlHandle c);

// Scroll bar parts, in the owner's local coordinates.
struct ScrollGeometry {
  bool vertical = true;
  Rect up{}, down{}, track{};
  bool hasThumb = false;
  Rect thumb{};
};
ScrollGeometry ScrollParts(ControlHandle c);

// Picture pop-up cells: the picture, its frame size and the layout of its cells.
struct PictureCells {
  Handle picture = nullptr;
  int16_t width = 0, height = 0;  // the whole picture
  int16_t columns = 1, rows = 1, count = 0;
  bool strip = false;  // the control shows every cell
};
PictureCells PictureLayout(ControlHandle c);
// Cell k (1 .. count) of a picture whose top-left lies at origin.
Rect CellRect(const PictureCells& cells, Point origin, int16_t k);
// Where the whole picture lies when the control pops it up: the chosen cell over the control.
Point PopupPictureOrigin(ControlHandle c, const PictureCells& cells);
// The box of a pop-up menu control (the part right of its title).
Rect PopupBox(ControlHandle c);

// Draws the control now in its owner's port (nothing when it is hidden).
void DrawNow(ControlHandle c);
// Draws a whole picture with the cells of a picture pop-up, chosen cell marked, at origin.
void DrawPictureCells(ControlHandle c, const PictureCells& cells, Point origin, const Rect& clip);
void DrawPicture(Handle picture, const Rect& frame);

}  // namespace tb::ctl
