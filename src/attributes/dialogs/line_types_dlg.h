// The line types dialog: dashed line types (up to six dash and gap pairs, edited by dragging
// markers along a ruler or by typing lengths) and symbol line types (a small drawing repeated with a
// gap) of attribute kind 2. Every change goes to the live store at once; Cancel puts all back.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "attributes/line_type_pattern.h"
#include "platform/toolbox/types.h"

// Runs the dialog (dialog 221) over the live line types.
void DoLineTypesDlg();

// A pattern is at most this long (4.25 inches), in millimetres on paper.
constexpr double kMaxLinePeriod = 107.95;
constexpr int16_t kMaxDashPairs = 6;

// A dashed line type record (kind 2, type 2): one item of type 3 holding a (start, length) pair of
// each dash, the lengths (dash, gap, dash, gap, ... in millimetres) times the size factor (1 for
// sizes fixed on paper, lineFlags 1; defineScale x 0.001 for sizes that grow with the plan). A
// pointer block the caller disposes; null when memory is short.
tb::Ptr MakeDashedLineType(int16_t index, const char* name, int16_t lineFlags, double defineScale, int16_t pairs,
                           const double* lengths);
// The dash and gap lengths (millimetres) of a dashed line type record, read bounded by its length;
// the pair count, or -1 when the record holds no dash item.
int16_t ReadDashedLineType(const char* rec, double* lengths);

// A length typed into field i: negative becomes 0, and it is cut so that the total of all twelve
// stays within the period limit.
double ClampTypedLength(const double* lengths, int16_t i, double typed);
// The pair count changed: new lengths share what is left of the period limit (at most 5 mm each),
// dropped ones become 0.
void SetPairCount(double* lengths, int16_t* pairs, int16_t count);
// Marker c (0 .. 2 x pairs - 1) dragged to x millimetres from the start, as the editor moves it.
void MoveMarker(double* lengths, int16_t pairs, int16_t c, double x);
// The name to offer for a new attribute: in copy mode the name with the copy prefix and suffix of
// string list 706, else the title (or the kind's name); a name taken gets "-002", "-003" ... out
// holds 32 bytes.
void SuggestAttrName(const char* name, int16_t kind, bool copyMode, const char* title, int16_t firstNumber,
                     char* out);
// The next lower live line type index (0 when none).
int16_t PrevLineTypeInd(int16_t index);

// The clipboard of a symbol line's drawing (Copy and Paste of the dialog), filled at start-up with
// the plan files' pattern copy and paste; while none is set the buttons beep.
struct LineTypeScrapHooks {
  int16_t (*putPattern)(const LineTypePattern& pattern);  // 0 when it reached the clipboard
  int16_t (*getPattern)(LineTypePattern* pattern);        // 0 when the lists were filled
};
void SetLineTypeScrapHooks(const LineTypeScrapHooks& hooks);

// Symbol items by item type (millimetres; x along the line, y across it) as the pattern's lists, in
// millimetres (the clipboard copy makes a tenth of them plan units): ticks (1, across lineHeight), points on the
// axis (2), dashes (3), points (4), vertical (6) and horizontal (7) segments, segments (9), circles
// (11) and arcs (12) in lists 0 to 8. The lists are new handles the caller disposes.
void SymbolToElements(const std::map<int16_t, std::vector<double>>& items, double lineHeight, LineTypePattern* pattern);
// Pasted lists (plan units, ten millimetres each) sorted into symbol items in millimetres: the reference point (when set,
// else the left of the shapes' box) is x = 0 and the middle of the box in y is the axis; a horizontal
// segment on the axis is a dash (3), any other horizontal one type 7; a vertical one across the whole
// box a tick (1), any other type 6; other segments type 9; a point on the axis type 2, any other 4;
// circles 11, arcs 12. The line height becomes the box's height.
void ClassifyPastedElems(const LineTypePattern& pattern, std::map<int16_t, std::vector<double>>* items,
                         double* lineHeight);
