// The story table, the settings, the 3D environment and the camera sections of the oldest plan
// layout: the input is the run of sections after the header block of a Windows plan of version 4100,
// read by the section loop into an empty floor-plan database (the database check included), with the
// story services installed so that camera sets become current as in the program.
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "fuzz_target.h"
#include "old_plan_run.h"

MX_FUZZ_TARGET(old_story_cameras) {
  mxfuzz::ReadOldPlanSections(data, size, "oldcams", true);
  return 0;
}

MX_FUZZ_SEEDS(old_story_cameras) {
  using oldplan::Sect;
  const std::string plan = oldplan::StoryCameraOldPlan();
  oldplan::Block block;
  block.top = 1;
  out.Add("seed-story-camera-plan", plan.substr(oldplan::HeaderBlock(block).size()));
  out.Add("seed-settings-environment",
          Sect(102, oldplan::Old102(250, 30)) + Sect(103, oldplan::Old103(8, 45.0f)) +
              Sect(148, oldplan::Old148(1, 5)) + Sect(60, std::string(512, '\3')) + oldplan::StoryEnd() +
              oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-environment-record",
          Sect(60, oldplan::Env46Record("4.00", 10, 3)) + Sect(60, oldplan::Env46Record("4.03", 2, 5)) +
              oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-views-then-cameras",
          Sect(110, oldplan::OldCamSet(oldplan::OldView("V", 3, 1, 2, 270) + oldplan::OldView("W", 15, 0, 0, 0), "S")) +
              Sect(28, oldplan::OldCamera("", {0, 0, 1}) + oldplan::OldCamera("", {1, 0, 1})) +
              Sect(59, oldplan::OldStoryEntry(0, "A") + oldplan::OldStoryEntry(3, "B") + oldplan::OldStoryEntry(6, "")) +
              oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
}
