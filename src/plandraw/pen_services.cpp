/*
 * Returns the shared pen-drawing state to its starting values in one call.
 */
#include "plandraw/pen_services.h"

#include "plandraw/draw_target.h"

void ResetPenServices() {
  ForgetPenFore();
  gDrawToPicture() = 0;
}
