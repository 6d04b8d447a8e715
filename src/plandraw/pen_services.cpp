#include "plandraw/pen_services.h"

namespace {

bool gPictureCapture = false;

}  // namespace

bool IsPictureCapture() { return gPictureCapture; }
void SetPictureCapture(bool on) { gPictureCapture = on; }

void ResetPenServices() {
  ForgetPenFore();
  gPictureCapture = false;
}
