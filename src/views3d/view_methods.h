// The drawing-method switch of the 3D views: the options word of the view methods, the plan of the
// view passes a drawing-method code needs, and the progress steps those passes take. The passes
// themselves are run by the view-pass driver; their request and state words are the model header's
// slots 7 to 11 (band hidden-line, vector hidden-line, shaded image, visible polygons, merged
// polygons).
#pragma once

#include <cstdint>

// The options word: its low byte holds one option bit or none (1: option 2, 2: option 1, 4: option
// 3); bit 0x100 marks the option suppressed (while the 3D-view dialog draws its preview).
constexpr uint16_t kViewOption1 = 0x0002, kViewOption2 = 0x0001, kViewOption3 = 0x0004;
constexpr uint16_t kViewOptionSuppressed = 0x0100;

// Start-up: option 2.
void InitViewMethodFlags();
void QuitViewMethod();
uint16_t GetViewMethodFlags();
// option 1, 2, 3 set their bit, -1 keeps the old one, any other clears it; the suppression mark
// follows suppress. Returns the new word.
uint16_t SetViewMethodFlags(int16_t option, bool suppress);
// Option 3 is active: its bit set and not suppressed.
bool ViewOption3Active();

// The view-pass slots of the model header.
constexpr int16_t kBandHiddenSlot = 7, kVectHiddenSlot = 8, kShadedImageSlot = 9, kVisiblePgonSlot = 10,
                  kMergePgonSlot = 11;

// Clears the requests of slots 7 to 11 and requests the passes of a drawing-method code. pass and
// result are the codes the driver reads (result: what the drawing pass still draws; 0 nothing), text
// the progress text index and report the item of the driver's report list. flag asks for the polygon
// passes of code 14 (a model material with a hatched fill needs them).
void PlanViewPasses(int16_t code, bool flag, int16_t* pass, int16_t* result, int16_t* text, int16_t* report);
// The progress steps of a drawing-method code's passes.
int32_t CountViewPassSteps(int16_t code, bool a, bool b, bool c);
