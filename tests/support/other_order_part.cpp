/*
 * Rewrites a library part file held in memory from this program's byte order into the other one.
 * PartFileToOtherOrder walks the section directory, has SectionToOther convert each section's data
 * by its tag, and lays the results out again behind the header and directory. 2D symbol data goes
 * through Sym2DToOtherOrder, which swaps it record by record. In both public functions an empty
 * string means the input was refused.
 */
#include "support/other_order_part.h"

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/memory_blocks.h"
#include "library/lib_part_file.h"
#include "library/lib_part_swap.h"
#include "planfile/text_line_ends.h"

namespace {

// A row of count values, each width bytes long, starting offset bytes into a record.
struct Run {
  int32_t offset;
  int width;
  int count;
};

int32_t Long(const std::string& s, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

void SwapRuns(std::string* s, size_t at, std::initializer_list<Run> runs) {
  for (const Run& r : runs) SwapValues(s->data() + at + r.offset, r.width, r.count);
}

tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
  if (h != nullptr && !s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

// Takes over the handle: it is disposed here, and its size is read after conversion, so a changed
// length carries through.
std::string TextOf(tb::Handle h) {
  std::string s(*h, static_cast<size_t>(GetHdlSize(h)));
  DisposeHdl(h);
  return s;
}

// One section's data in the other order; false when it cannot be made.
bool SectionToOther(uint32_t tag, int16_t version, int16_t word, std::string* data) {
  // Must come first, because an empty result from the 2D conversion means failure.
  if (data->empty()) return true;
  if (tag == kSect2DDR) {
    *data = Sym2DToOtherOrder(*data);
    return !data->empty();
  }
  // A tag that matches no branch below leaves the data unchanged and counts as success.
  tb::Handle h = HandleOf(*data);
  int16_t err = 0;
  if (tag == kSectPARD) {
    err = ConvertParamSect(h, version, word);
  } else if (tag == kSect3DBN) {
    err = Convert3DBinary(h, word);
  } else if (tag == kSect2DSC || tag == kSect3DSC || tag == kSectCTXT || tag == kSectPRSC || tag == kSectUISC ||
             tag == kSectPROP) {
    err = ConvertScriptText(h, tag == kSectPROP, static_cast<uint16_t>(word));
  }
  *data = TextOf(h);
  return err == 0;
}

}  // namespace

std::string Sym2DToOtherOrder(const std::string& data) {
  constexpr size_t kHeader = 88;
  if (data.size() < kHeader || Long(data, 0) != static_cast<int32_t>(kHeader) || data[4] != 1 || data[5] != 14) {
    return {};
  }
  std::string out = data;
  size_t at = kHeader;
  while (at + 8 <= out.size()) {
    // Read before the record is swapped; the step to the next record relies on this native value.
    const int32_t length = Long(out, at);
    const auto kind = static_cast<uint8_t>(out[at + 4]);
    if (kind == 0) {
      SwapRuns(&out, at, {{0, 4, 1}});
      break;
    }
    // A length below 8 could stall the walk, as 0 would never advance.
    if (length < 8 || at + static_cast<size_t>(length) > out.size()) return {};
    if (kind == 2) {
      SwapRuns(&out, at, {{0, 4, 1}, {6, 2, 1}, {8, 8, 2}});
    } else if (kind == 3) {
      SwapRuns(&out, at, {{0, 4, 1}, {6, 2, 1}, {8, 8, 4}, {40, 2, 1}});
    } else {
      return {};
    }
    at += static_cast<size_t>(length);
  }
  // Single bytes such as those at 4 and 5 need no swap. The eight 4-byte values at 52 end at 84,
  // where the last one fills the header to 88.
  SwapRuns(&out, 0, {{0, 4, 1}, {8, 8, 4}, {40, 2, 1}, {48, 4, 1}, {52, 4, 8}, {84, 4, 1}});
  const int16_t platform = kPlatformMac;
  std::memcpy(out.data() + 6, &platform, 2);
  return out;
}

std::string PartFileToOtherOrder(const std::string& file, int16_t word) {
  if (file.size() < static_cast<size_t>(kLibHeaderSize)) return {};
  LibPartFileHeader h{};
  std::memcpy(&h, file.data(), sizeof h);
  if (h.byteOrder != kLibOwnOrder || h.version != kLibFileVersion || h.dirOffset != kLibHeaderSize ||
      h.dirSize < 0 || static_cast<size_t>(kLibHeaderSize + h.dirSize) > file.size()) {
    return {};
  }
  std::string out(file.begin(), file.begin() + kLibHeaderSize + h.dirSize);
  for (int32_t i = 0; i < h.dirSize / kLibDirEntrySize; ++i) {
    const size_t entryAt = static_cast<size_t>(kLibHeaderSize + i * kLibDirEntrySize);
    LibSectDirEntry e{};
    std::memcpy(&e, file.data() + entryAt, sizeof e);
    // Other entries get no data copied; only their directory entry is swapped.
    if (e.tag != 0 && e.length >= kLibSectHeadSize) {
      if (static_cast<size_t>(e.offset) + static_cast<size_t>(e.length) > file.size()) return {};
      LibSectHeader head{};
      std::memcpy(&head, file.data() + e.offset, sizeof head);
      std::string data = file.substr(static_cast<size_t>(e.offset + kLibSectHeadSize),
                                     static_cast<size_t>(e.length - kLibSectHeadSize));
      if (!SectionToOther(e.tag, h.version, word, &data)) return {};
      // Sections start on multiples of 8: a size of 89 is padded to 96.
      out.resize((out.size() + 7) / 8 * 8, '\0');
      e.offset = static_cast<int32_t>(out.size());
      e.length = static_cast<int32_t>(data.size()) + kLibSectHeadSize;
      head.length = e.length;
      SwapLibSectHeader(&head);
      // Set after the swap, so that word is stored as given.
      head.byteOrder = word;
      out.append(reinterpret_cast<const char*>(&head), sizeof head);
      out += data;
    }
    SwapLibSectDirEntry(&e);
    std::memcpy(out.data() + entryAt, &e, sizeof e);
  }
  // Swapped only now, since the loop reads dirSize and version in native order.
  SwapLibPartHeader(&h);
  h.byteOrder = word;
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}
