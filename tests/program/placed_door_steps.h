// Steps shared by the program tests that place doors and windows as a user does: a list of steps
// run one after another through the rig, a click at a plan point with the pointer moved there first,
// the answer to the opening tools' side question, and a copy of the test library whose door has a
// 2D script of the test's own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "platform/backend/headless.h"
#include "windows/window_list.h"

namespace placed_door_steps {

using Step = std::function<void()>;

// Runs the steps from i on, each as a step of its own after the one before.
void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0);
// Moves the pointer to p first (the tools' feedback follows it), then clicks there.
Step ClickAtPlan(Coord p);
// A click at p when a tool's input still runs (an opening tool asks for the side it opens to).
Step SideAt(Coord p);
// The test library copied to a temporary folder (named from prefix) with Test Door's 2D script
// replaced by script, padded to the old script's length so that the file's sections stay where its
// directory says. The folder, or "" when the script is longer or the copy fails.
std::string TestLibraryWithDoorScript(const std::string& prefix, const std::string& script);
// Four single walls around a 6 x 4 m rectangle from (0, 0), each its own two clicks with the wall
// tool's single-wall method, and a slab from (1, 1) to (5, 3); then next (the program quits instead
// when a tool cannot be had).
void DrawWallsAndASlab(Step next);
// The item of the Window menu that brings the window of the kind forward (0 when there is none).
int16_t WindowMenuItemOf(WinKind kind);
// A double click on the tool's button opens its settings dialog (id dlg), answered with the steps;
// once its nth showing has ended, next (one pending next at a time). Notes "missing tool button" and
// quits when the toolbox has no such tool.
void ToolDialog(int16_t tool, int16_t dlg, const std::vector<tb::ModalStep>& steps, int nth, void (*next)());
// Once the nth showing of the inner dialog has ended, a click on an item of the outer dialog, which
// is in front again (its own answer steps were all played before the inner one came up, so it
// waits meanwhile: the caller sets the modal waits). Notes "outer dialog never back" when it does not
// come back.
void ClickOuterItemAfter(int16_t inner, int nth, int16_t outer, int16_t item, int tries = 0);
// The text of the report window ("" when it is not open).
std::string ReportWindowText();

}  // namespace placed_door_steps
