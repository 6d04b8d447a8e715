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
// views and 5 the stored preview picture (not made here: the box says so), 6 the part's comment.
constexpr int16_t kPreviewSymbol2D = 1;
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
};

// Draws the preview into the current port (the dialog's); the port's clip, pen, text settings and
// the plan drawing's screen mapping are as before afterwards.
void DrawLibPreview(LibSetDlgState* state, const LibPreviewArgs& args);

// The part's comment (its "CTXT" section) in the area inset by 7 and moved 7 down, in the 9-point
// application font; at most kPreviewCommentMax characters, control characters other than returns
// shown as blanks. Nothing when the part has no comment.
void DrawPreviewComment(int32_t part, const tb::Rect& area);

// Makes the state's preview list (the working list with the preview's A and B) and frees the cached
// symbol when the list, the identifier text or the generation number differ from the ones it was
// made with; true then.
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
