// The preview box of the library-part settings dialogs: the chosen part as it would be placed with
// the dialog's current values. Mode 1 draws the part's 2D symbol (drawn by its 2D script with the
// dialog's parameter values when the part has one, else its stored symbol), turned, mirrored and
// fitted into the box; without a usable part the box names what is missing. The symbol is kept in
// the dialog's LibSetDlgState and drawn again from there until the parameters, the sizes or the
// identifier change, so redrawing the box (an update, a click elsewhere) runs no script.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "settings/lib_settings_records.h"

// What the preview shows (the value of the dialogs' preview pop-up): 1 the 2D symbol, 2 to 4 the 3D
// views (the part's 3D script built into the scratch model and its edges drawn, seen from the
// south-west and above for 2, from the south for 3 and 4; recorded as a picture that is drawn again
// while the angle, pen, material, mirror and view stay the same), 5 the part's stored preview
// picture, 6 the part's comment; any other value names itself not made.
constexpr int16_t kPreviewSymbol2D = 1;
constexpr int16_t kPreviewPicture = 5;
constexpr int16_t kPreviewComment = 6;
// The most of a comment that the box shows.
constexpr int32_t kPreviewCommentMax = 4096;

// STR# 539: the notes written over a preview (1 the 2D script failed, 2 the 3D script failed, 3
// interrupted, 4 a view mode not made here); STR# 538: the texts of an empty preview (2 a room stamp,
// 3 any other part).
constexpr int16_t kPreviewNotes = 539;
constexpr int16_t kPreviewEmptyTexts = 538;

// The values a dialog hands to its preview.
struct LibPreviewArgs {
  int32_t part = 0;         // the library-part index, 0 none
  int16_t kind = 3;         // 1 door, 2 window, 3 object, 4 lamp
  tb::Rect rect{};          // the preview item
  int16_t pen = 1;          // negative: each record in its own pen
  double angleDeg = 0.0;
  double scaleA = 1.0;      // objects and lamps: the factors of the part's stored symbol
  double scaleB = 1.0;
  double sizeA = 1.0;       // the sizes the script runs with (A and B)
  double sizeB = 1.0;
  bool scaleMode = true;    // objects and lamps: A and B are the part's own times the factors
  bool mirrored = false;
  int16_t mode = kPreviewSymbol2D;
  // The values the script sees besides its parameters: objects and lamps their elevation (first),
  // doors and windows their sill height (first) and inset depth (second); the material item's value;
  // the shaped inset's three values (doors and windows with a shaped inset, else 0).
  double firstValue = 0.0;
  double secondValue = 0.0;
  int16_t value7 = 0;
  double inset[3] = {0.0, 0.0, 0.0};
  // Objects and lamps in mode 1: when given, receives the symbol's hotspots as Coords in model units
  // of the symbol placed at the origin with the preview's angle, factors and mirror (the offsets of
  // the insertion point that the object tool keeps); emptied otherwise.
  tb::Handle anchors = nullptr;
};

// Draws the preview into the current port (the dialog's); the port's clip, pen, text settings and
// the plan drawing's screen mapping are as before afterwards. True when the user broke off the
// drawing (Command-period or Escape during a script run); the break is cleared and the input that
// asked for it dropped. A broken 3D run shows note 3 of STR# 539 in its picture.
bool DrawLibPreview(LibSetDlgState* state, const LibPreviewArgs& args);

// The part's comment (its "CTXT" section) in the area inset by 7 and moved 7 down, in the 9-point
// application font; at most kPreviewCommentMax characters, control characters other than returns
// shown as blanks. Nothing when the part has no comment.
void DrawPreviewComment(int32_t part, const tb::Rect& area);

// Makes the state's preview list (the working list with the preview's A and B) and frees the cached
// symbol when the list, a script global that the last run read (a bit of usedGlobals set, compared
// within 0.0001 with the snapshot taken then), the identifier text or the generation number differ
// from the ones it was made with; true then. A new snapshot of the globals is taken each time.
bool PreparePreviewPars(LibSetDlgState* state, double a, double b);

// The model box the preview shows for a symbol box placed by tr: the four corners transformed;
// objects and lamps get 0.2 of the width and of the height more on each side. A width below 0.0001
// becomes 0.1 x the height (1.0 when the height is also below 0.0001), a height below 0.0001 0.1 x
// the width.
Box PreviewBox(const Box& symbolBox, const Transf& tr, bool objectLike);

// The screen mapping (model units per pixel and the model point of pixel (0, 0)) that shows box
// centred in area with its proportions kept.
void PreviewMapping(const Box& box, const tb::Rect& area, double* scaleH, double* scaleV, double* originX,
                    double* originY);

// The part's stored preview picture (its "GIFF" section, a GIF of at most 16 MB) decoded into the
// state's pictGIF, which is freed first; nil when the part has none, is missing or does not decode.
// *partIndex is the part (0: none).
void LoadPartGifPreview(const int32_t* partIndex, LibSetDlgState* state);
// The stored picture in the area at its own size, centred on each axis where it is smaller and cut
// to the area where it is larger; the empty-preview text of STR# 538 when there is none.
void DrawPreviewPicture(LibSetDlgState* state, int32_t part, int16_t kind, int16_t pen, const tb::Rect& area);

// The anchor square of the object dialog in tool mode (selCount 0, a part, mode 1): a 12 x 12 frame
// centred where the last 2D preview drew anchor anchorIndex (1-based) of the list, drawn in XOR mode
// with a 2-pixel pen, so that drawing it twice leaves the pixels as they were. Nothing otherwise.
void DrawAnchorMark(const tb::Rect& rect, int32_t part, int32_t selCount, int32_t anchorIndex, tb::Handle anchors,
                    int16_t mode);
// A click at where (local coordinates of the dialog) in the preview rect: the first anchor drawn
// within 5 pixels of it (squared distance below 26) becomes the anchor, its square replacing the old
// one. True when the anchor changed. Tool mode, a part and mode 1 only, as DrawAnchorMark.
bool PickAnchorHotspot(int32_t part, int32_t selCount, tb::Point where, int32_t* anchorIndex, const tb::Rect& rect,
                       tb::Handle anchors, int16_t mode);
// Where the last 2D preview drew a model point of its symbol (local coordinates of its port); false
// when the last preview drew no symbol.
bool PreviewPixelOf(Coord c, tb::Point* pt);
