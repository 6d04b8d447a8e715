// The model entries of the 3D environment as the add-on services ask them: selecting an entry,
// ending a build step, going back to the current entry's model, and releasing a section's model.
//
// The 3D model subsystem is not built yet: every call is recorded in order; selecting answers the
// result the caller (a test) set, 0 by default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Selects environment model entry entry (clearing it when clear is set); -1111 on failure.
int16_t SelectModelEntry(int16_t entry, bool clear);
// Ends a model generation step.
void EndModelBuild(int16_t flush, int16_t merge);
// Re-selects the model of the current environment entry.
void ReselectEnvModel();
// Releases the stored model of section slot slot (ignored beyond the table).
void DisposeSectionModel(int16_t slot);

// "select 4 1", "end 1 1", "reselect", "dispose 4", in call order.
const std::vector<std::string>& GetEnvModelLog();
void SetSelectModelEntryResult(int16_t result);
void ResetEnvModels();
