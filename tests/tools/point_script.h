// Scripted point input for the input tools' tests: each nested point input of the event loop is given
// the next queued point or cancelled, one step for each input in turn. A given point is set on the
// first loop pass without input and the Return key posted that ends the input; a cancel is a click on
// the desk below the test windows (which end above v = 450 and left of h = 600).
#pragma once

#include <deque>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "geom/geom_types.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "shell/main_loop.h"
#include "support/window_rig.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "tools/rubber_band.h"
#include "tools/snap_inputs.h"
#include "windows/loop_windows.h"

namespace pointscript {

struct Step {
  Coord pt;
  bool cancel;
};

inline std::deque<Step>& Pending() {
  static std::deque<Step> steps;
  return steps;
}

// Called just before each step is taken, while its input waits: a test looks at the input's state.
using StepObserver = void (*)();
inline StepObserver& BeforeStep() {
  static StepObserver observer = nullptr;
  return observer;
}

inline void Queue(Step step) {
  Pending().push_back(step);
  SetMainLoopIdleProc([] {
    tb::EventRecord e{};
    if (Pending().empty() || tb::EventAvail(tb::everyEvent, &e)) return;
    if (BeforeStep() != nullptr) BeforeStep()();
    const Step next = Pending().front();
    Pending().pop_front();
    if (next.cancel) {
      tb::PostEventRecord(tb::EventRecord{tb::mouseDown, 0, tb::TickCount(), tb::Point{450, 600}, 0});
      tb::PostEventRecord(tb::EventRecord{tb::mouseUp, 0, tb::TickCount(), tb::Point{450, 600}, 0});
      return;
    }
    LoopTools().inputPoint = next.pt;
    tb::PostEvent(tb::keyDown, 13);
  });
}

// The next point input is given the point.
inline void Give(Coord pt) { Queue(Step{pt, false}); }
// The next point input is cancelled.
inline void Cancel() { Queue(Step{Coord{}, true}); }

// A plan window in front for the point inputs of a tool, one model unit a pixel, the loop, the
// tools' input state and the rubber modes reset; Close ends the script and takes the window away.
class PlanInputWindow {
 public:
  void Open(int16_t tool) {
    ResetMainLoop();
    ResetLoopWin();
    ResetLoopTools();
    ResetScreenView();
    ResetSnapInputs();
    ClearRubberModes();
    const tb::Rect bounds{60, 40, 360, 440};
    unsigned char title[] = {4, 'P', 'l', 'a', 'n'};
    win_ = tb::NewCWindow(nullptr, &bounds, title, tb::kTrue, tb::zoomDocProc, tb::kFrontmost, tb::kTrue, 0);
    ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(win_), kWinKindPlan);
    tb::SetPort(reinterpret_cast<tb::GrafPtr>(win_));
    SetToolCode(tool);
  }
  void Close() {
    SetMainLoopIdleProc(nullptr);
    Pending().clear();
    BeforeStep() = nullptr;
    SetInputIndicators(0, 0);
    SetToolCode(1);
    if (win_ != nullptr) {
      UnlistPort(reinterpret_cast<tb::GrafPtr>(win_));
      tb::DisposeWindow(win_);
      win_ = nullptr;
    }
    LoopState() = MainLoopState{};
  }

 private:
  tb::WindowPtr win_ = nullptr;
};

}  // namespace pointscript
