// Reading a plan file of the current format in place of the plan that is open, safely: the open
// plan's database, attributes and settings are parked while the file is read into an empty database,
// and a read that fails for any reason (a damaged file, a cancel, memory) puts them all back, so
// nothing that was open is lost.
#pragma once

#include <cstdint>

#include "planfile/plan_header.h"

// A plan of a version whose sections this reader does not take (older versions).
constexpr int16_t kPlanVersionNotRead = -4;

// Reads the plan file name (length-prefixed) of the folder into the current database. 0 on success
// (the previous plan is gone then); otherwise the code, the previous plan in place: the header's
// code, kPlanVersionNotRead, the read error reported by the section reader, or 1 for a cancel.
// header (may be nil) receives the file's header. With archiveExtraction the library files of an
// archive plan are made in the library folder; *partsMissing (may be nil) is set when some could not
// be placed.
int16_t ReadPlanFile(int16_t volume, int32_t folderId, const unsigned char* name, PlanFileHeader* header,
                     bool archiveExtraction = false, uint8_t* partsMissing = nullptr);
