#include "plandraw/pen_services.h"

#include "plandraw/draw_target.h"

bool IsPictureCapture() { return gDrawToPicture() != 0; }
void SetPictureCapture(bool on) { gDrawToPicture() = on ? 1 : 0; }

void ResetPenServices() {
  ForgetPenFore();
  gDrawToPicture() = 0;
}
