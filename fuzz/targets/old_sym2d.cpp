// Older 2D symbol data of library part files: the input is an int16 file version followed by the
// symbol data as the loader reads them from the part's 2D section. After a conversion every record
// of the result must be sound; a refused conversion must leave the data as they were.
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../tests/support/old_sym2d_builder.h"
#include "base/memory_blocks.h"
#include "database/sym2d_layout.h"
#include "fuzz_target.h"
#include "library/old_sym2d.h"
#include "plandraw/symbol_data.h"

namespace {

std::string WithVersion(int16_t version, const std::string& data) {
  return std::string(reinterpret_cast<const char*>(&version), sizeof version) + data;
}

}  // namespace

MX_FUZZ_TARGET(old_sym2d) {
  if (size < 2) return 0;
  int16_t version;
  std::memcpy(&version, data, sizeof version);
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  tb::Handle h = NewHdl(static_cast<int32_t>(input.size()));
  if (h == nullptr) return 0;
  if (!input.empty()) std::memcpy(*h, input.data(), input.size());
  const int16_t err = Convert2DData(h, version);
  const int32_t n = GetHdlSize(h);
  if (err != 0) {
    if (std::string(*h, static_cast<size_t>(n)) != input) std::abort();
  } else if (version < 11 || input.size() <= 5 || static_cast<uint8_t>(input[5]) < kSym2DVersion) {
    // Converted data: a whole header and records that the current checker takes.
    if (n < kSym2DHeaderSize || static_cast<uint8_t>((*h)[5]) != kSym2DVersion) std::abort();
    int32_t at = kSym2DHeaderSize;
    while (at <= n - 8 && (*h)[at + 4] != kSym2DEnd) {
      const int32_t length = CheckSym2DRecord(*h, n, at);
      if (length <= 0) std::abort();
      at += length;
    }
  }
  Box box{};
  GetOld2DDataBox(h, &box);
  DisposeHdl(h);
  return 0;
}

MX_FUZZ_SEEDS(old_sym2d) {
  for (int16_t version : {2, 6, 8, 10}) out.Add("seed-array-v" + std::to_string(version), WithVersion(version, oldsym2d::ArrayData(version)));
  out.Add("seed-stream-v11", WithVersion(12, oldsym2d::FloatStream(11)));
  out.Add("seed-stream-v12", WithVersion(13, oldsym2d::FloatStream(12)));
  out.Add("seed-stream-v13", WithVersion(13, oldsym2d::Version13(true)));
  out.Add("seed-short", WithVersion(9, std::string(49, '\x02')));
}
