/*
 * Turns a drawing-method code into run requests on the model's view-pass slots, in most cases
 * leaving out a pass whose slot already reads done. PlanViewPasses only plans: it writes the
 * requests and the codes that tell the driver what to run and what is still to be drawn. The
 * shared options word adds the vector hidden-line pass to codes 16 to 19 while option 3 is active,
 * and CountViewPassSteps consults the same option, so the word should not change between the two
 * calls.
 */
#include "views3d/view_methods.h"

#include "M/store/model_store.h"
#include "M/store/render_mats.h"
#include "M/store/view3d_access.h"

namespace {

uint16_t gFlags = kViewOption2;

// The first value is written to a slot to ask for its pass; the second is what a slot reads once
// its result can be used again.
constexpr int16_t kRequested = 2;
constexpr int16_t kDone = 8;

bool Done(int16_t slot) { return m3d::GetModelSlot(slot) == kDone; }
void Request(int16_t slot) { m3d::SetSlotRun(slot, kRequested); }

}  // namespace

void InitViewMethodFlags() { gFlags = kViewOption2; }
void QuitViewMethod() {}
uint16_t GetViewMethodFlags() { return gFlags; }

// The suppression mark is built anew on each call and not carried over. From 0x0002, option -1
// with suppress gives 0x0102, and -1 without it gives 0x0002 again.
uint16_t SetViewMethodFlags(int16_t option, bool suppress) {
  uint16_t low = gFlags & 0xFF;
  switch (option) {
    case -1: break;
    case 1: low = kViewOption1; break;
    case 2: low = kViewOption2; break;
    case 3: low = kViewOption3; break;
    default: low = 0; break;
  }
  gFlags = static_cast<uint16_t>(low | (suppress ? kViewOptionSuppressed : 0));
  return gFlags;
}

bool ViewOption3Active() { return (gFlags & kViewOption3) != 0 && (gFlags & kViewOptionSuppressed) == 0; }

void PlanViewPasses(int16_t code, bool flag, int16_t* pass, int16_t* result, int16_t* text, int16_t* report) {
  *result = code;
  *pass = 0;
  // Requests left from an earlier plan would otherwise be run along with this one.
  for (int16_t slot : {kVectHiddenSlot, kVisiblePgonSlot, kMergePgonSlot, kBandHiddenSlot, kShadedImageSlot})
    m3d::SetSlotRun(slot, 0);
  *text = 12;
  *report = 1;
  switch (code) {
    case 11:
      // When the band result stands, pass stays 0 and result alone makes the drawing pass draw it.
      if (!Done(kBandHiddenSlot)) {
        Request(kBandHiddenSlot);
        *pass = 11;
      }
      *result = 11;
      *text = 19;
      *report = 2;
      break;
    case 12:
      // The shaded image is requested without a test for done, so it is made anew each time.
      Request(kShadedImageSlot);
      *pass = 12;
      *result = 0;
      *text = 33;
      *report = 3;
      break;
    case 13:
      Request(kShadedImageSlot);
      // With the band lines already there only the image is left to make, so pass falls to 12 and
      // result names the stored lines; otherwise pass 13 covers both.
      if (Done(kBandHiddenSlot)) {
        *pass = 12;
        *result = 11;
      } else {
        Request(kBandHiddenSlot);
        *pass = 13;
        *result = 13;
      }
      *text = 34;
      *report = 4;
      break;
    case 14:
      if (!Done(kVectHiddenSlot)) {
        Request(kVectHiddenSlot);
        *pass = 14;
      }
      if (flag && m3d::NeedsPgonPasses()) {
        // The auxiliary flag asks for merged polygons, with the visible ones requested too if they
        // are not done. Without the flag either finished result will do, and visible polygons are
        // requested only when both are lacking.
        if (GetViewAuxFlag()) {
          if (!Done(kMergePgonSlot)) {
            if (!Done(kVisiblePgonSlot)) Request(kVisiblePgonSlot);
            Request(kMergePgonSlot);
          }
        } else if (!Done(kVisiblePgonSlot) && !Done(kMergePgonSlot)) {
          Request(kVisiblePgonSlot);
        }
      }
      *result = 14;
      *text = 18;
      *report = 1;
      break;
    case 15:
      Request(kShadedImageSlot);
      // This follows code 13, but here it is finished vector lines (result 14) that reduce the
      // work to the image alone.
      if (Done(kVectHiddenSlot)) {
        *pass = 12;
        *result = 14;
      } else {
        Request(kBandHiddenSlot);
        *pass = 13;
        *result = 13;
      }
      *text = 34;
      *report = 4;
      break;
    case 16:
    case 17:
      if (ViewOption3Active() && !Done(kVectHiddenSlot)) {
        Request(kVectHiddenSlot);
        *pass = 14;
      }
      if (!Done(kVisiblePgonSlot)) {
        // Merged polygons stand in for the visible ones, so slot 10 is not requested when slot 11
        // is done.
        if (Done(kMergePgonSlot)) {
          *pass = 0;
        } else {
          Request(kVisiblePgonSlot);
          *pass = code;
        }
      }
      *text = 57;
      *report = 6;
      break;
    case 18:
    case 19:
      if (m3d::GetModelSlot(kVisiblePgonSlot) == 0 && !Done(kMergePgonSlot)) Request(kVisiblePgonSlot);
      if (!Done(kMergePgonSlot)) {
        Request(kMergePgonSlot);
        *pass = code;
      }
      if (ViewOption3Active() && !Done(kVectHiddenSlot)) Request(kVectHiddenSlot);
      *text = 58;
      *report = 7;
      break;
    default: break;  // 10 and any code outside 11..19: no pass
  }
}

// The flags a and b add a step each for code 14 and for codes without steps of their own: code 14
// with a alone gives 4, code 10 with both gives 2. The flag c matters for codes 16 to 19 only, and
// only while option 3 is active.
int32_t CountViewPassSteps(int16_t code, bool a, bool b, bool c) {
  const int32_t ab = (a ? 1 : 0) + (b ? 1 : 0);
  switch (code) {
    case 11:
    case 13: return 3;
    case 12: return 2;
    case 14: return 3 + ab;
    case 16:
    case 17:
    case 18:
    case 19: return c && ViewOption3Active() ? 4 : 1;
    default: return ab;
  }
}
