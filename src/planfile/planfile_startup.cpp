#include "planfile/planfile_startup.h"

#include "base/standin_calls.h"
#include "database/db_temp_files.h"
#include "planfile/db_temp_read.h"
#include "planfile/old_elem_sects.h"
#include "planfile/plan_save.h"
#include "planfile/plan_services.h"

namespace {

// The database layer's writer of temporary files: id 0 the plan's global data, else a section
// window's database in the name set kind.
int16_t WriteTempFileProc(int16_t id, int16_t kind) {
  return id == 0 ? WriteDbTempFile(0, false) : WriteDbTempFileOfSet(id, true, kind);
}

}  // namespace

void InitPlanFileLayer(bool flag) {
  (void)flag;
  InitPlanStream();
  SetDbTempFileProcs(DbTempFileProcs{ReadDbTempSections, WriteTempFileProc});
}

// The conversion table of the old element layouts is built once, at start-up.
void InitOldConverters() { InitOldElemSects(); }
