// Pasting the clipboard's picture into a plan-type window: as a picture element, or, when the picture
// holds vector drawing and the user agrees, converted into lines, arcs, circles, fills and texts. The
// conversion plays the picture into the plan window through bottleneck procedures of its own, which
// make an element of each drawing operation instead of drawing it.
//
// Two procedure tables are used: the scan table, which only finds out whether the picture holds
// vector drawing and reads its mark comment (-888, a drawing copied from a plan, pasted through its
// plan data instead), and the conversion table. Comments -900 and -899 switch the conversion off and
// on again; comments 150, 151 and 154 (text begin, end and centre) join the text pieces drawn between
// them into one text block.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"

// The command id of the undo step of a pasted picture.
constexpr int16_t kPastePictCmd = 1025;

// Pastes the clipboard's picture into the plan window in front (the plan data branch of the Paste is
// PasteClipboard's): a picture marked as a copied plan drawing is refused with a note; one that holds
// vector drawing asks whether to convert it; the user then places it by a reference point and its new
// place. Everything it makes is one undo step.
void PastePlanPicture();

// Paste in the preview picture window (kind 31; other windows are left alone): the clipboard's picture
// becomes the window's image, drawn on white at the size of the marquee drawn in it (else at its own
// frame size), brought down to 128 pixels on its longer side (an empty size gives 128 x 128). No
// picture on the clipboard: stop alert; no memory for the drawing: note alert, the old image kept.
void PasteIntoPreviewWin(tb::GrafPtr window);
// The size of a preview window's image for a picture of the rectangle's size: 128 x 128 for an
// empty one, else the size with its longer side brought down to 128 (the other side in proportion).
tb::Rect PreviewImageRect(const tb::Rect& rect);

// Fills the two procedure tables (the first call) and sets the text comment state to its defaults.
void InstallPictProcs();
void ResetTextComment();

// Places and pastes one picture into rect (plan window pixels): converted into elements when convert
// is set, else as a picture element. False when nothing was pasted (placement cancelled, no memory
// for the rendering).
bool PastePicture(tb::PicHandle picture, tb::Rect rect, bool convert);
// A picture element of a copy of the picture over rect (plan window pixels); false when it could not
// be made.
bool MakePictObjElem(tb::PicHandle picture, const tb::Rect& rect);
// The picture's frame centred in the window's drawing rectangle.
void CentreRectInWin(tb::GrafPtr window, tb::PicHandle picture, tb::Rect* rect);

// The pen whose colour is nearest the port's foreground colour: the last matched pen when its colour
// is the same, else the first pen whose colour lies within a squared distance of 0.01 (of colour
// components 0..1), else the nearest (the lower index of equally near ones); with no pens the line
// tool's pen. The result is remembered for the next call.
int16_t NearestPen();
// The fill whose 8-byte pattern equals the port's pattern of the verb (paint: the pen's, erase: the
// background's, fill: the fill pattern); the last matched fill first. With no fill of that pattern,
// the solid fill.
int16_t FindFillPattern(tb::GrafVerb verb);
// True when the layer cannot take new elements: hidden, locked or not there.
bool LayerUnusable(int16_t layer);

// The element makers of the conversion (model coordinates); each is stored, logged for undo and
// takes the pen NearestPen gives. False when its table could not grow.
bool AddLineElem(Coord from, Coord to);
bool AddArcElem(Coord centre, Coord beg, Coord end);
bool AddHatchFromPoly(const Coord* points, int32_t n, tb::GrafVerb verb);

// The conversion procedures (the conversion table).
void ConvText(int16_t byteCount, const void* textBuf, tb::Point numer, tb::Point denom);
void ConvLine(tb::Point newPt);
void ConvRect(tb::GrafVerb verb, const tb::Rect* r);
void ConvRRect(tb::GrafVerb verb, const tb::Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void ConvOval(tb::GrafVerb verb, const tb::Rect* r);
void ConvArc(tb::GrafVerb verb, const tb::Rect* r, int16_t startAngle, int16_t arcAngle);
void ConvPoly(tb::GrafVerb verb, tb::PolyHandle poly);
void ConvComment(int16_t kind, int16_t dataSize, tb::Handle dataHandle);
// The text pieces collected between a text begin and end comment made into one text block when they
// share font, face and size, else each into a text of its own.
void JoinTextPieces();

// The state of the last scan: whether the picture holds vector drawing, and the mark comment's value
// (0 when it has none).
bool PictHasVector();
int16_t PictMarkValue();
// Scans a picture drawn at rect into the current port with the scan table.
void ScanPicture(tb::PicHandle picture, const tb::Rect& rect);
// Draws the picture at rect into the current port (whose mapping is the plan's) through the
// conversion table: the elements it gives are made on the current story and logged for undo.
void ConvertPicture(tb::PicHandle picture, const tb::Rect& rect);
