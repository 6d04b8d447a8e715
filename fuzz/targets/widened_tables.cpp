// The widened element tables of the later old plans (sections 201 to 272): the input is the run of
// sections after the header block of a Windows plan of version 4100, read by the section loop into an
// empty floor-plan database (the database check included), with the story services installed as in
// the program.
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "fuzz_target.h"
#include "old_plan_run.h"
#include "planfile/old_wide_tables.h"

MX_FUZZ_TARGET(widened_tables) {
  mxfuzz::ReadOldPlanSections(data, size, "widetabs", false);
  return 0;
}

MX_FUZZ_SEEDS(widened_tables) {
  using oldplan::Sect;
  const std::string plan = oldplan::WideOldPlan();
  out.Add("seed-wide-plan", plan.substr(512));
  // Two records of each table (the ids of the old and the widened layouts do not overlap here).
  std::string every;
  const int16_t ids[] = {203, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216,
                         217, 218, 219, 220, 221, 222, 223, 243, 245, 254, 271, 272};
  for (int16_t id : ids) every += Sect(id, std::string(static_cast<size_t>(2 * OldWideRecSize(id)), '\1'));
  out.Add("seed-every-table", every + oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-notes-arrows", Sect(215, oldplan::WideNote("12.5~", 0, 0)) + Sect(210, oldplan::WideArrow(0) +
          oldplan::WideArrow(99999)) + oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
}
