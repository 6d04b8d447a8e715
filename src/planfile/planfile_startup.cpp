#include "planfile/planfile_startup.h"

#include "base/standin_calls.h"
#include "database/db_temp_files.h"
#include "planfile/plan_save.h"
#include "planfile/plan_services.h"
#include "planfile/sect_win_files.h"

namespace {

// The database layer's writer of temporary files: id 0 the plan's global data, else a section
// window's database in the name set kind.
int16_t WriteTempFileProc(int16_t id, int16_t kind) {
  return id == 0 ? WriteDbTempFile(0, false) : WriteDbTempFileOfSet(id, true, kind);
}

// The reader: the whole database of a section window's file (the rectangle is not asked for).
int16_t ReadTempFileProc(int16_t id, const tb::Rect* rect, int16_t kind) {
  (void)rect;
  return ReadSectTempFile(id, kind);
}

}  // namespace

void RegisterClipTypes() { RecordStandInCall("RegisterClipTypes"); }

void InitPlanFileLayer(bool flag) {
  (void)flag;
  InitPlanStream();
  SetDbTempFileProcs(DbTempFileProcs{ReadTempFileProc, WriteTempFileProc});
}

void InitOldConverters() { RecordStandInCall("InitOldConverters"); }
