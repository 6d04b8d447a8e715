// The plan drawing services that window redraws and plan pictures call: the plan's extent (the
// windows' own, windows/extent_services.h) and
// background colour, drawing a window's content or a list of elements into the current port, the
// plan window's display mode, marquee and overlays, and the stored image of a 3D window.
//
// The whole plan is drawn by plandraw/plan_redraw.h (DrwPlanElems). The services of later Parts
// here (element lists, marquee, overlays, stored images) are recorded in the log below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "windows/extent_services.h"  // GetDrawingExtent
#include "tools/input_feedback.h"

// The elements of an element list (its Box at offset 8) with a pen into the current port.
void DrawElemList(int16_t pen, tb::Handle list, tb::GrafPtr window);

// The plan background colour and the plan window's display mode (kStdDisplayMode the standard
// display; 3 is drawn as 2 in pictures).
constexpr int16_t kStdDisplayMode = 1;
tb::RGBColor& PlanBackColor();
int16_t& PlanDisplayMode();

// The plan window's marquee is hidden while the window is drawn unless its display is frozen (its
// HideMarquee and ShowMarquee are the input feedback's).
uint8_t& MarqueeFrozen();
// The plan overlays (reserved areas, reference marks), the shared-project overlay and its display
// switch, and the control box's overlay on the plan window.
void DrawPlanOverlays(tb::GrafPtr window);
void DrawShareOverlay(tb::GrafPtr window);
uint8_t& ShareOverlayShown();
void DrawCtlBoxOverlay(tb::GrafPtr window);
// Draws a window's content: plan-type windows (kinds 20 to 24) through RedrawWindow, the 3D window
// (kind 27) through the 3D pass; false when the drawing failed or was broken off.
bool DrawWinContent(tb::GrafPtr window);
// Draws a 3D window's content from its stored image (kind 28); false when it has none.
bool DrawWinStoredImage(tb::GrafPtr window);
void SetWinStoredImageResult(bool ok);

// The calls in order ("list 3", "overlays", "share", "ctlBoxOverlay",
// "storedImage").
const std::vector<std::string>& GetPlanOutputLog();
void ClearPlanOutputLog();
// White background, display mode 1, nothing frozen or shown, empty log.
void ResetPlanOutput();
