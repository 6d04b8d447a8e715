// The old settings, story, font, attribute, 3D environment and plan text sections (104 to 301,
// 1003 to 1013): the input is the run of
// sections after the header block of a Windows plan of version 4100, read by the section loop into an
// empty floor-plan database (the database check included), with the story services installed as in
// the program.
#include <string>

#include "../../tests/support/old_plan_builder.h"
#include "fuzz_target.h"
#include "old_plan_run.h"
#include "planfile/old_settings_sects.h"

MX_FUZZ_TARGET(old_settings) {
  mxfuzz::ReadOldPlanSections(data, size, "oldsets", true);
  return 0;
}

MX_FUZZ_SEEDS(old_settings) {
  using oldplan::Sect;
  const std::string plan = oldplan::SettingsOldPlan();
  oldplan::Block block;
  block.real = 104.4f;
  block.top = 1;
  out.Add("seed-settings-plan", plan.substr(oldplan::HeaderBlock(block).size()));
  std::string every;
  for (int16_t id : {106, 143, 232, 240, 253, 255, 256, 257, 258, 259, 276, 281, 282, 283, 285, 286, 287, 292, 298}) {
    every += Sect(id, std::string(static_cast<size_t>(OldSettingBodySize(id)), '\1'));
  }
  every += Sect(241, oldplan::OldStories241({{0.0f, "A"}, {3.0f, "B"}, {6.0f, ""}}, true));
  every += Sect(1004, std::string(70, '\0') + "text");
  // The lists and views: 104 with one 42-byte entry, 275 with one 88-byte entry of capacity 2, the
  // views of 111 and 288 with a zoom count of 3.
  std::string list(8, '\0');
  oldplan::Put16(&list, 6, 1);
  every += Sect(104, list + std::string(42, '\2'));
  std::string views(40, '\0');
  oldplan::Put32(&views, 0, 1);
  oldplan::Put32(&views, 4, 2);
  every += Sect(275, views + std::string(88, 'v'));
  std::string view111(334, '\0'), view288(348, '\0');
  oldplan::Put16(&view111, 12, 3);
  oldplan::Put16(&view288, 10, 3);
  every += Sect(111, view111) + Sect(288, view288);
  // The library-part tool defaults, the fonts, the attribute kinds and the older 3D environment.
  for (int16_t id : {277, 278, 279, 280}) every += Sect(id, oldplan::OldLibDefault(id, 2, 1, 1.0f, "ID"));
  every += Sect(1003, oldplan::OldFontEntry(40, "Geneva")) + Sect(1003, oldplan::OldFontEntry(41, "Unknown"));
  const std::string pen = oldplan::OldPen("Pen", 1, 0.2f, 1, 2, 3);
  std::string city(6, '\0');
  oldplan::Put16(&city, 0, 47);
  std::string stnd(16, '\0');
  oldplan::Put16(&stnd, 0, 6);
  std::string lcom(6, '\0');
  oldplan::Put16(&lcom, 0, 1);
  oldplan::Put16(&lcom, 2, 1);
  std::string ltyp(8 + 12, '\0');
  oldplan::PutReal(&ltyp, 0, 1.0f);
  oldplan::Put16(&ltyp, 6, 1);
  oldplan::PutReal(&ltyp, 8 + 6, 2.0f);
  oldplan::Put16(&ltyp, 8 + 10, 0x20);
  std::string cwal(6 + 6, '\0');
  oldplan::PutReal(&cwal, 0, 0.3f);
  oldplan::Put16(&cwal, 4, 1);
  oldplan::Put16(&cwal, 6, 1);
  oldplan::PutReal(&cwal, 8, 0.3f);
  std::string fill(26, '\0');
  fill[0] = static_cast<char>(0xAA);
  every += Sect(1005, oldplan::OldAttrSection("CITY", oldplan::OldAttrRec("Town", 1, city)));
  every += Sect(1006, oldplan::OldAttrSection("CWAL", oldplan::OldAttrRec("Wall", 1, cwal)));
  every += Sect(1007, oldplan::OldAttrSection("FILL", oldplan::OldAttrRec("Fill", 1, fill)));
  every += Sect(1008, oldplan::OldAttrSection("LAYE", oldplan::OldAttrRec("Layer", 1)));
  every += Sect(1009, oldplan::OldAttrSection("LCOM", oldplan::OldAttrRec("Comb", 1, lcom)));
  every += Sect(1010, oldplan::OldAttrSection("LTYP", oldplan::OldAttrRec("Dash", 1, ltyp)));
  every += Sect(1011, oldplan::OldAttrSection("MAT#", oldplan::OldAttrRec("Mat", 1, std::string(36, '\1'))));
  every += Sect(1012, oldplan::OldAttrSection("PEN ", pen));
  every += Sect(1013, oldplan::OldAttrSection("STND", oldplan::OldAttrRec("Std", 1, stnd)));
  every += Sect(301, oldplan::OldEnv301(3, 11, 800, 600, true));
  out.Add("seed-every-setting", every + oldplan::StoryEnd() + oldplan::StoryEnd() + oldplan::End());
  out.Add("seed-fonts-attrs-plan", oldplan::FontsAttrsOldPlan().substr(oldplan::HeaderBlock(block).size()));
}
