// The clipboard commands of the plan-type windows: Cut, Copy and Clear of the selection (the Edit menu
// and the Delete key reach them through PlanEditCmd) and Paste of the clipboard's plan data.
#pragma once

#include <cstdint>

#include "geom/elem_edges.h"
#include "geom/geom_types.h"
#include "database/record_layouts.h"
#include "platform/toolbox/quickdraw_types.h"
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

// Copy in the 3D window: with the pixel-image method (or the vector output's line mode 1) its
// image as CopyWinImage copies it; otherwise its vector drawing as a picture (at paper size with
// line mode 3, else at the window's size; beginning with the -888 mark) and, beside it, as plan
// data of its lines and fills. A copy that did not fully reach the clipboard says so (note alert);
// a drawing that stopped short puts the picture without plan data.
void Copy3DView();

// The recording of the 3D window's vector drawing for a copy (Copy3DView), as the 3D vector output
// hands it over. A line: its Line record (pen, layer, begin and end on the drawing plane) and its
// two ends in picture points (h, v). A polygon: coords 1..nPoints (entry 0 unused), ends[0] = 0 and
// ends[k] the last point of contour k, its pens, fill (0: the solid fill in colour), layer, fill
// origin, colour (nil: black) and shade (0 solid, 1..4 the standard patterns); its picture points
// are h = x scale, v = (height - y) scale. Outside a copy nothing is recorded. 0; -1111 when memory
// ran short (the copy then fails).
// Copy3DView starts and stops the recording around the drawing; Stop drops what was recorded and
// answers how many lines and polygons that was.
void StartVectPictRecording();
int32_t StopVectPictRecording();
int16_t PictLineOut(const Line* rec, int16_t h1, int16_t v1, int16_t h2, int16_t v2);
int16_t PictPolyOut(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t pen,
                    int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY, double height,
                    double scale, const tb::RGBColor* colour, int16_t shade);

// The current port's pen around the drawing of a copy: mode 0 notes its visibility, sets it to 0 and
// shows the pen; mode 1 puts the noted visibility back and hides the pen (the copy's drawing is then
// recorded into its picture without reaching the screen; the copy shows the pen again afterwards).
void PicturePenReset(int16_t mode);

// Adds to the selected flags the elements inside the marquee on every story of the plan, of the kinds
// a copy across stories takes, with the other members of their groups; mode 1 (Cut) only editable
// ones, mode 0 (Copy) all. Nothing for an empty marquee.
void SelectAreaForCopy(const AreaShape* marquee, int16_t mode);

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
