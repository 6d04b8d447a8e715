#include "program/plan_file_lines.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace plan_file_lines {

namespace {
constexpr size_t kHeaderSize = 256;
constexpr int16_t kEndMark = -2;
constexpr int16_t kLineTableSect = 505;
}  // namespace

PlanFileLinesResult ReadPlanFileLines(const std::string& bytes) {
  PlanFileLinesResult out;
  size_t at = kHeaderSize;
  while (at + 6 <= bytes.size()) {
    int16_t id = 0;
    int32_t length = 0;
    std::memcpy(&id, bytes.data() + at, 2);
    std::memcpy(&length, bytes.data() + at + 2, 4);
    at += 6;
    if (id == kEndMark) {
      out.sound = true;
      return out;
    }
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) return out;
    if (id == kLineTableSect) {
      if (length % static_cast<int32_t>(sizeof(Line)) != 0) return out;
      for (int32_t k = 0; k < length; k += static_cast<int32_t>(sizeof(Line))) {
        Line rec;
        std::memcpy(&rec, bytes.data() + at + static_cast<size_t>(k), sizeof rec);
        out.lines.push_back(rec);
      }
    }
    at += static_cast<size_t>(length);
  }
  return out;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace plan_file_lines
