// A section window's temporary database file read back: the input is the file, written under the
// window's temporary name in a scratch temporary folder, read for its rectangle and then whole into
// an empty section database.
#include <cstddef>
#include <string>

#include "database/db_temp_files.h"
#include "database/plan_stream.h"
#include "database/shell_services.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "planfile/db_temp_read.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "platform/toolbox/types.h"

namespace {

constexpr int16_t kWindowId = 15001;

std::string TempName() {
  unsigned char name[64] = {};
  GetStoryTempName(name, kWindowId, 0);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

MX_FUZZ_TARGET(db_temp_file) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/" + TempName(), data, size)) return 0;
  const TempFolderRec before = TempFolder();
  SetTempFolder(TempFolderRec{vol, dir});
  mxfuzz::BeginPlanDb();
  ResetPlanStream();
  tb::Rect rect{};
  ReadDbTempSections(kWindowId, &rect, 0);
  ReadDbTempSections(kWindowId, nullptr, 0);
  ResetPlanStream();
  mxfuzz::EndPlanDb();
  SetTempFolder(before);
  return 0;
}

MX_FUZZ_SEEDS(db_temp_file) {
  // The small plan written by the temporary-file writer as the plan's global data, and the same file
  // marked as a section window's (the form the reader takes: a section database holds the same
  // tables).
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  const TempFolderRec before = TempFolder();
  SetTempFolder(TempFolderRec{vol, dir});
  mxfuzz::BeginPlanDb();
  ResetPlanStream();
  mxfuzz::BuildSmallPlan();
  if (WriteDbTempFile(0, false) == 0) {
    unsigned char global[64] = {};
    GetGlobalTempName(global);
    std::string bytes = mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/" +
                                             std::string(reinterpret_cast<const char*>(global + 1), global[0]));
    out.Add("seed-small-plan-global", bytes);
    if (bytes.size() >= sizeof(PlanFileHeader)) {
      const int16_t type = kFileTypeSectTemp;
      bytes.replace(offsetof(PlanFileHeader, fileType), 2, reinterpret_cast<const char*>(&type), 2);
      out.Add("seed-small-plan-as-section", bytes);
    }
  }
  ResetPlanStream();
  mxfuzz::EndPlanDb();
  SetTempFolder(before);
}
