// Byte order of the shared-project records read from a file of the other order: the platform header,
// reservation records (variable length, with arrays), members, share records and the share info
// record, each converted in place in a handle of exactly the input's bytes.
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/byte_order_share.h"
#include "fuzz_target.h"
#include "platform/toolbox/memory.h"

MX_FUZZ_TARGET(byte_order_share) {
  mxfuzz::Input in(data, size);
  uint8_t which = in.Take<uint8_t>();
  std::string bytes = in.Rest();
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (h == nullptr) return 0;
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  switch (which % 6) {
    case 0:
      SwapReserveRecs(h);
      break;
    case 1:
      SwapMemberRecs(h);
      break;
    case 2:
      SwapShareRecs32(h);
      break;
    case 3:
      SwapShareRecs64(h);
      break;
    case 4:
      if (bytes.size() >= kPlatformHdrSize) SwapPlatformHdr(*h);
      break;
    default:
      if (bytes.size() >= kShareInfoRecSize) SwapShareInfoRec(*h);
      break;
  }
  tb::DisposeHandle(h);
  return 0;
}

namespace {

template <typename T>
void PutBE(std::vector<char>& r, size_t at, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof v);
  for (size_t i = 0; i < sizeof(T); i++) r[at + i] = static_cast<char>(b[sizeof(T) - 1 - i]);
}

}  // namespace

MX_FUZZ_SEEDS(byte_order_share) {
  // Two reservation records of the other order, each with a coordinate array and an int32 array.
  std::vector<char> recs;
  for (int n = 0; n < 2; ++n) {
    std::vector<char> r(96 + 16 + 8, 0);
    PutBE<uint32_t>(r, 0, 0x52535256);
    PutBE<int32_t>(r, 8, static_cast<int32_t>(r.size()));
    PutBE<double>(r, 16, 1.5);
    PutBE<int32_t>(r, 56, 1);
    PutBE<int32_t>(r, 60, 96);
    PutBE<int32_t>(r, 64, 2);
    PutBE<int32_t>(r, 68, 112);
    PutBE<double>(r, 96, 3.0);
    PutBE<int32_t>(r, 112, 10);
    recs.insert(recs.end(), r.begin(), r.end());
  }
  out.Add("seed-reservations", std::string(1, '\0') + std::string(recs.begin(), recs.end()));
  // Found by fuzzing: the second array lies over the count and offset of the third, which its swap
  // turned back into a count of 16 million after the check.
  std::vector<char> r(120, 0);
  PutBE<int32_t>(r, 8, 120);
  PutBE<int32_t>(r, 64, 2);
  PutBE<int32_t>(r, 68, 72);
  PutBE<int32_t>(r, 72, 1);
  PutBE<int32_t>(r, 76, 96);
  out.Add("crash-array-over-later-counts", std::string(1, '\0') + std::string(r.begin(), r.end()));
  out.Add("seed-members", std::string(1, '\1') + std::string(2 * kMemberRecSize, 'm'));
  out.Add("seed-share32", std::string(1, '\2') + std::string(2 * kShareRec32Size, '\3'));
  out.Add("seed-share64", std::string(1, '\3') + std::string(2 * kShareRec64Size, '\4'));
  std::string hdr(kPlatformHdrSize, '\0');
  hdr[0] = hdr[1] = 'M';
  out.Add("seed-platform-header", std::string(1, '\4') + hdr);
  out.Add("seed-share-info", std::string(1, '\5') + std::string(kShareInfoRecSize, '\1'));
}
