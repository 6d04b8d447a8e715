// The clipboard commands of the plan-type windows: Cut, Copy and Clear of the selection (the Edit menu
// and the Delete key reach them through PlanEditCmd) and Paste of the clipboard's plan data.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

constexpr int16_t kCutCmd = 5;
constexpr int16_t kCopyCmd = 6;
constexpr int16_t kClearCmd = 8;

// Picture comments a copied drawing begins with: the window's view box and the copied box's top-left
// corner (-886), and the mark of a drawing that is pasted through its plan data (-888, value 4).
constexpr int16_t kCopyBoxComment = -886;
constexpr int16_t kPlanDrawingComment = -888;
constexpr int16_t kPlanDrawingValue = 4;

// command 5 Cut, 6 Copy, 8 Clear, on the selection of the plan-type window in front (with nothing
// selected, on the elements of the current story inside the drawn marquee). Copy puts the elements
// on the clipboard as a picture of them at their paper size ('PICT', beginning with the comments
// above) and as plan data; Cut deletes them only when they reached the clipboard, and says so
// otherwise; Clear deletes them. In the calculation window (23) only Copy is carried out; in a window
// that is no plan-type window Clear deletes the selection and Cut and Copy do nothing.
void CutCopyClear(int16_t command);

// Copy in a window that shows a stored image (the 3D windows, the picture windows): the image, or
// the part of it inside the marquee, as a bitmap picture on the clipboard. A window without an image
// beeps; a copy that did not reach the clipboard says so (note alert).
void CopyWinImage();

// The box of the selection list's elements with a margin of a pixel or two (the whole drawing's
// extent when none adds to it; all zeros when the box comes out empty).
void SelExtentBox(Box* box);
// The frame of the picture of a copy: the pixel rectangle pix at paper size in points (the drawing
// scale scale, sx and sy the model size of a pixel), widened by a pixel on every side when empty.
// False when it is still empty.
bool CopyPictFrame(const tb::Rect& pix, double scale, double sx, double sy, tb::Rect* frame);

// Paste in a plan-type window: the clipboard's plan data are merged into the plan as one undo step,
// placed by the user (a reference point and its new place; cancelling takes the paste back), and
// the new elements become the selection. Without plan data the clipboard's picture is pasted
// (planfile/pict_paste.h); with neither the stop alert says so. Windows of other kinds beep.
void PasteClipboard();
