/*
 * Each entry point appends one text line to a shared log and touches no model. Selecting returns a
 * stored result, which stays in force until it is set again or the reset puts it back to 0.
 */
#include "M/env_models.h"

namespace {

std::vector<std::string> gLog;
int16_t gSelectResult = 0;

}  // namespace

int16_t SelectModelEntry(int16_t entry, bool clear) {
  gLog.push_back("select " + std::to_string(entry) + " " + (clear ? "1" : "0"));
  return gSelectResult;
}

void EndModelBuild(int16_t flush, int16_t merge) {
  gLog.push_back("end " + std::to_string(flush) + " " + std::to_string(merge));
}

void ReselectEnvModel() { gLog.push_back("reselect"); }
void DisposeSectionModel(int16_t slot) { gLog.push_back("dispose " + std::to_string(slot)); }

const std::vector<std::string>& GetEnvModelLog() { return gLog; }
void SetSelectModelEntryResult(int16_t result) { gSelectResult = result; }

void ResetEnvModels() {
  gLog.clear();
  gSelectResult = 0;
}
