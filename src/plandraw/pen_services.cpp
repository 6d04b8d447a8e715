#include "plandraw/pen_services.h"

#include "platform/toolbox/quickdraw.h"

namespace {

bool gPictureCapture = false;

}  // namespace

void PenXorGray() {
  tb::PenMode(tb::patXor);
  tb::PenPat(&tb::qd.gray);
}

void PenPatWhite() { tb::PenPat(&tb::qd.white); }
void PenPatBlack() { tb::PenPat(&tb::qd.black); }

bool IsPictureCapture() { return gPictureCapture; }
void SetPictureCapture(bool on) { gPictureCapture = on; }

void ResetPenServices() {
  ForgetPenFore();
  gPictureCapture = false;
}
