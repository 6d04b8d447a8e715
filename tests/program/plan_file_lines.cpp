/*
 * Splits a plan file's bytes into sections and cuts one table's sections into fixed-size records.
 * The walk hands each section to a callback, which gathers the records, and these are then copied
 * into Line structs. Records gathered before a fault are still returned, so callers must check
 * sound.
 */
#include "program/plan_file_lines.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace plan_file_lines {

namespace {
constexpr size_t kHeaderSize = 256;
constexpr int16_t kEndMark = -2;
constexpr int16_t kLineTableSect = 505;
}  // namespace

bool WalkPlanFileSections(const std::string& bytes,
                          const std::function<void(int16_t id, size_t at, size_t length)>& visit) {
  size_t at = kHeaderSize;
  // The end mark needs its length field too: a file ending right after the two id bytes returns
  // false.
  while (at + 6 <= bytes.size()) {
    int16_t id = 0;
    int32_t length = 0;
    std::memcpy(&id, bytes.data() + at, 2);
    std::memcpy(&length, bytes.data() + at + 2, 4);
    at += 6;
    if (id == kEndMark) return true;
    // Here at is at most bytes.size(), so the subtraction cannot wrap.
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) return false;
    visit(id, at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
  }
  return false;
}

PlanFileRecordsResult ReadPlanFileRecords(const std::string& bytes, int16_t sectId, size_t recSize) {
  PlanFileRecordsResult out;
  if (recSize == 0) return out;
  bool whole = true;
  const bool ended = WalkPlanFileSections(bytes, [&](int16_t id, size_t at, size_t n) {
    // The callback cannot stop the walk, so after a section of uneven size it ignores the rest.
    if (id != sectId || !whole) return;
    if (n % recSize != 0) {
      whole = false;
      return;
    }
    for (size_t k = 0; k < n; k += recSize) out.records.push_back(bytes.substr(at + k, recSize));
  });
  out.sound = ended && whole;
  return out;
}

PlanFileLinesResult ReadPlanFileLines(const std::string& bytes) {
  PlanFileLinesResult out;
  const PlanFileRecordsResult table = ReadPlanFileRecords(bytes, kLineTableSect, sizeof(Line));
  out.sound = table.sound;
  for (const std::string& r : table.records) {
    Line rec;
    std::memcpy(&rec, r.data(), sizeof rec);
    out.lines.push_back(rec);
  }
  return out;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // An unopenable file gives an empty string, which the walk reports as false.
  s << in.rdbuf();
  return s.str();
}

}  // namespace plan_file_lines
