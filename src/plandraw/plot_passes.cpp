/*
 * Plots the front window pen by pass, as a flat drawing or as the vector output of a 3D view. Both
 * entry points open the plot under a name taken from the window and give up if that fails. They
 * then switch the shared drawing globals to plotting, assign the pens and hand RunPenPasses a
 * callback that repeats the whole drawing for each pass. The previous draw target and the view or
 * output settings are put back before endPlot is told whether the run was broken off.
 */
#include "plandraw/plot_passes.h"

#include <cstring>

#include "M/store/vect_out_opts.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/view3d_vect_hooks.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "shell/main_loop.h"
#include "windows/view3d_state.h"
#include "windows/doc_titles.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "windows/progress_win.h"
#include "windows/window_updates.h"
#include "M/store/view3d_access.h"

namespace {

constexpr size_t kPlotNameMax = 31;
constexpr WinKind kSectionKind = 22;
constexpr int16_t kAreaFillOption = 5;
constexpr int16_t kMethodHiddenLine = 16;

// Runs the pen passes of one plot: the passes begin, the first pass starts, and the drawing is
// drawn in every pass the plotter asks for (a pass that has nothing to draw is skipped).
template <class Draw>
void RunPenPasses(const std::string& name, Draw draw) {
  const PlotSinks& s = GetPlotSinks();
  s.beginPenPasses();
  s.nextPenPass();
  bool done = false;
  bool nothing = false;
  do {
    // A false return skips the matching endPassDrawing as well, but the loop still asks for a
    // further pass.
    if (s.beginPassDrawing(name, &done)) {
      draw();
      s.endPassDrawing();
    }
  } while (!DrawingStopped() && s.morePenPasses(&nothing));
  s.endWholePlot();
}

std::string WindowPlotName(tb::GrafPtr window) {
  char fileName[32] = {};
  char title[32] = {};
  GetWinFileName(window, fileName, title);
  if (GetWinKind(window) == kSectionKind) {
    tb::Str255 wt{};
    tb::GetWTitle(window, wt);
    // The title is a Pascal string, with its length in byte 0 and its text from byte 1.
    std::string name(reinterpret_cast<const char*>(wt + 1), wt[0]);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  if (GetWinKind(window) != kWinKindPlan) return fileName;
  char story[256] = {};
  int16_t storyNo = 0;
  GetCurStoryName(&storyNo, story, nullptr);
  return MakePlotName(fileName, story);
}

// On failure the plot is already ended as broken off, so a caller only has to return.
bool OpenPlotOrBeep(const std::string& name) {
  if (GetPlotSinks().beginPlot(name, true) == 0) return true;
  Beep(1);
  GetPlotSinks().endPlot(true);
  return false;
}

}  // namespace

std::string MakePlotName(const std::string& fileName, const std::string& storyName) {
  // The hyphen counts towards the limit: 20 and 10 characters join to 31 and fit, while 20 and 11
  // make 32 and give the file name alone.
  const std::string joined = fileName + "-" + storyName;
  return joined.size() <= kPlotNameMax ? joined : fileName;
}

VectOutSettings View3DOutputOptions(bool fillsAreas) {
  int16_t kind = 4;
  if (GetView3DMethod() == kMethodHiddenLine && GetHiddenLineParam() == 2) kind = 3;
  // This comes last because it overrides both earlier choices. With flags 0xC0 and no area fill
  // the result is 2, 2, 2, 2, 2, 3.
  if (!fillsAreas) kind = 2;
  const uint16_t flags = GetView3DFlags();
  return VectOutSettings{kind, static_cast<int16_t>((flags & 0x80) != 0 ? kind : 1),
                         static_cast<int16_t>((flags & 0x40) != 0 ? 2 : 1), 2, 2, 3};
}

void AssignPensToCarousel() {
  const int16_t n = GetPlotSinks().carouselPenCount(1);
  if (n > 0) GetPlotSinks().assignPlotPens(n);  // no carousel: the pens keep their own places
}

void PlotPlanWindow(int16_t gridPen) {
  tb::GrafPtr window = CurWin();
  const std::string name = WindowPlotName(window);
  if (!OpenPlotOrBeep(name)) return;

  gRecording() = 0;
  gRemoving() = 0;
  gOpAborted() = 0;
  ClearUserBreak();
  const uint8_t savedTarget = gDrawTarget();
  gDrawTarget() = kTargetScreenAlt;
  gPlotPass() = 1;
  AssignPensToCarousel();

  // Taken before the drawing's extent replaces the shown rectangle, since it is what brings the
  // user's view back afterwards.
  const Box savedZoom = LiveZoomTop();
  Box extent{};
  GetDrawingExtent(0, &extent);
  SetShownRect(extent);
  const tb::Rect drawRect = GetWinDrawRect(window, 0);
  SetWindowTransform(&drawRect, nullptr, window);
  PushCursor(kBusyCursorKind);
  ForgetPenFore();

  // The grid gets a complete run of pen passes of its own ahead of the elements; a pen of 0 or
  // less leaves it out.
  if (gridPen > 0) {
    RunPenPasses(name, [gridPen] {
      DrawPass(kGridDrawer, gridPen);
      SpinBusyCursor();
    });
  }
  RunPenPasses(name, [] { DrwPlotPassElems(); });

  gDrawTarget() = savedTarget;
  gPlotPass() = 0;
  SetShownRect(savedZoom);
  SetWindowTransform(&drawRect, nullptr, window);
  GetPlotSinks().endPlot(gUserBreak());
  PopCursor();
}

void Plot3DWindow() {
  // Leaves before any plot is opened or global changed, so there is nothing to undo.
  if (IsShadedMethod()) return;
  tb::GrafPtr window = CurWin();
  char fileName[32] = {};
  GetWinFileName(window, fileName, nullptr);
  const std::string name = fileName;
  if (!OpenPlotOrBeep(name)) return;
  PushCursor(kBusyCursorKind);

  const uint8_t savedTarget = gDrawTarget();
  gDrawTarget() = kTargetScreenAlt;
  gPlotPass() = 1;
  gRecording() = 0;
  gRemoving() = 0;
  gOpAborted() = 0;
  AssignPensToCarousel();

  VectOutSettings saved{};
  GetVectOut3D(&saved);
  SetVectOut3D(View3DOutputOptions(GetPlotSinks().pltOptions(kAreaFillOption)));
  StartProgress(GetVectOutFlag() ? 48 : 47, 100, 600);

  RunPenPasses(name, [] {
    // A failed output is turned into an abort, which keeps later passes from drawing and makes
    // endPlot below receive true.
    if (gOpAborted() == 0 && Draw3DVectOut() != 0) gOpAborted() = 1;
  });

  StopProgress();
  SetVectOut3D(saved);
  gPlotPass() = 0;
  gDrawTarget() = savedTarget;
  GetPlotSinks().endPlot(gUserBreak() || gOpAborted() != 0);
  PopCursor();
}
