// The records of a plan-format file's element tables as the program tests read it, by their own walk
// of its sections: after the 256-byte header, sections of an int16 id, an int32 length and the data,
// up to the end mark; each table section a run of records of the table's size (the Line table,
// 505, of 120-byte records; the object table, 488, of 216-byte ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

struct PlanFileRecordsResult {
  // Each record of the table's sections, its bytes, in file order.
  std::vector<std::string> records;
  // As for the lines: false when a section runs past the file's end, a table section is not a whole
  // number of records, or the end mark is missing.
  bool sound = false;
};
// Walks the sections after the header, calling visit with each one's id, the offset of its data in
// bytes and its length, up to the end mark; false when a section runs past the file's end or the end
// mark is missing.
bool WalkPlanFileSections(const std::string& bytes,
                          const std::function<void(int16_t id, size_t at, size_t length)>& visit);
PlanFileRecordsResult ReadPlanFileRecords(const std::string& bytes, int16_t sectId, size_t recSize);
std::string ReadWholeFile(const std::string& path);

}  // namespace plan_file_lines
