// The common run of the fuzz targets of the old plans' section readers: the input is the run of
// sections after the header block of a Windows plan of version 4100, read by the section loop into
// an empty floor-plan database (the database check and the memo pass included), with the story
// services installed as in the program. Everything the read made or changed is undone afterwards,
// so one input cannot change how the next is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mxfuzz {

// fileName names the scratch file the plan is written to (a target's own, at most 31 characters).
// withSettingsState also resets the 3D environment, the tool defaults and the font remapping, which
// the settings sections fill, before and after the read.
void ReadOldPlanSections(const uint8_t* data, size_t size, const char* fileName, bool withSettingsState);

}  // namespace mxfuzz
