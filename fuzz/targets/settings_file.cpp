// A settings file read and applied: the input is the file, written as the temporary settings file of
// a scratch temporary folder, then loaded as the program loads the parked settings.
#include <string>

#include "addons/addon_startup.h"
#include "database/plan_stream.h"
#include "database/shell_services.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/settings_files.h"
#include "planfile/settings_sects.h"

MX_FUZZ_TARGET(settings_file) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/" + kTempSettingsName, data, size)) return 0;
  const TempFolderRec before = TempFolder();
  SetTempFolder(TempFolderRec{vol, dir});
  mxfuzz::BeginPlanDb();
  ResetPlanStream();
  ResetSettingSects();
  int16_t story = 0;
  LoadSettingsFile(nullptr, true, &story);
  DeleteSettingsFile(nullptr, true);
  ResetPlanStream();
  ResetSettingSects();
  UnpackAddOnData(nullptr);
  mxfuzz::EndPlanDb();
  SetTempFolder(before);
  return 0;
}

MX_FUZZ_SEEDS(settings_file) {
  // The settings of the small plan as the settings writer writes them.
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  const TempFolderRec before = TempFolder();
  SetTempFolder(TempFolderRec{vol, dir});
  mxfuzz::BeginPlanDb();
  ResetPlanStream();
  ResetSettingSects();
  mxfuzz::BuildSmallPlan();
  if (SaveSettingsFile(nullptr, true) == 0) {
    out.Add("seed-small-plan-settings", mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/" + kTempSettingsName));
  }
  DeleteSettingsFile(nullptr, true);
  ResetPlanStream();
  ResetSettingSects();
  UnpackAddOnData(nullptr);
  mxfuzz::EndPlanDb();
  SetTempFolder(before);
}
