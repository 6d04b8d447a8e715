// The Line records of a plan-format file as the program tests read it, by their own walk of its
// sections: after the 256-byte header, sections of an int16 id, an int32 length and the data, up to
// the end mark; each Line table section (505) a run of 120-byte records.
#pragma once

#include <string>
#include <vector>

#include "database/record_layouts.h"

namespace plan_file_lines {

struct PlanFileLinesResult {
  std::vector<Line> lines;
  // False when a section runs past the file's end, a Line section is not a whole number of records,
  // or the end mark is missing.
  bool sound = false;
};
PlanFileLinesResult ReadPlanFileLines(const std::string& bytes);
std::string ReadWholeFile(const std::string& path);

}  // namespace plan_file_lines
