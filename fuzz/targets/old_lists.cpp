// The list sections of the old plans (24, 127 to 129, 249, 333 to 337), with the widened tables
// whose elements name their entries: the input is the run of sections after the header block of a
// Windows plan of version 4100, read by the section loop into an empty floor-plan database (the
// database check and the memo pass included), with the story services installed as in the program.
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "fuzz_target.h"
#include "old_plan_run.h"

MX_FUZZ_TARGET(old_lists) {
  mxfuzz::ReadOldPlanSections(data, size, "oldlists", false);
  return 0;
}

MX_FUZZ_SEEDS(old_lists) {
  using oldplan::Sect;
  const std::string plan = oldplan::ListsOldPlan();
  out.Add("seed-lists-plan", plan.substr(512));
  const std::string net = oldplan::OldListBody(
      1, {oldplan::OldBlock(std::string(24, '\1')), oldplan::OldBlock(std::string(4, '\2')),
          oldplan::OldBlock(std::string(4, '\3')), oldplan::OldBlock(std::string(8, '\4'))},
      oldplan::OldIndex({{8, 8, 8, 8}}, 4));
  out.Add("seed-every-list", Sect(24, oldplan::OldSquarePoly()) + Sect(127, oldplan::OldTexts({"a~", "b~\r"})) +
                                 Sect(128, oldplan::OldParams6("A7C")) + Sect(129, net) + Sect(336, net) +
                                 Sect(249, oldplan::OldPictList(60)) + Sect(337, oldplan::OldPictList(40)) +
                                 oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
}
