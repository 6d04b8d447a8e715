// String pools: blocks named by offsets that tables read from files hold. The input gives the bytes
// of a pool and then the offsets (with the caller's limit) to read, through the block reader and the
// title and name pool readers into buffers of exactly the size their callers give.
#include <cstring>
#include <memory>

#include "database/string_pools.h"
#include "fuzz_target.h"
#include "platform/toolbox/memory.h"

MX_FUZZ_TARGET(string_pools) {
  mxfuzz::Input in(data, size);
  uint16_t poolSize = in.Take<uint16_t>();
  std::string pool = in.Bytes(poolSize);
  if (!InitStringPools()) return 0;
  tb::SetHandleSize(TitlePool(), static_cast<tb::Size>(pool.size()));
  tb::SetHandleSize(NamePool(), static_cast<tb::Size>(pool.size()));
  if (!pool.empty()) {
    std::memcpy(*TitlePool(), pool.data(), pool.size());
    std::memcpy(*NamePool(), pool.data(), pool.size());
  }
  while (in.Left() > 0) {
    int32_t off = in.Take<int32_t>();
    int16_t limit = in.Take<int16_t>();
    unsigned char pstr[256];
    char cstr[256];
    GetPoolStr(off, pstr);
    GetPoolCStr(off, cstr);
    GetPoolPStr(off, pstr);
    if (limit >= 4) {
      std::unique_ptr<char[]> out(new char[static_cast<size_t>(limit)]);
      GetHdlBlock(TitlePool(), off, out.get(), limit);
    }
  }
  // Appending after what was read keeps the pool whole.
  unsigned char name[] = {4, 'n', 'a', 'm', 'e'};
  int32_t at = AppendPoolPStr(name);
  unsigned char back[256];
  GetPoolPStr(at, back);
  DisposeStringPools();
  return 0;
}

MX_FUZZ_SEEDS(string_pools) {
  // A name pool as the program builds it, and reads at each of its offsets.
  if (!InitStringPools()) return;
  std::string offsets;
  const char* names[] = {"Wall", "Door 90", "", "A name of some length for a library part"};
  for (const char* n : names) {
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(std::strlen(n));
    std::memcpy(p + 1, n, p[0]);
    int32_t off = AppendPoolPStr(p);
    int16_t limit = 256;
    offsets.append(reinterpret_cast<const char*>(&off), 4);
    offsets.append(reinterpret_cast<const char*>(&limit), 2);
  }
  uint16_t size = static_cast<uint16_t>(tb::GetHandleSize(NamePool()));
  std::string bytes(reinterpret_cast<const char*>(&size), 2);
  bytes.append(*NamePool(), size);
  out.Add("seed-names", bytes + offsets);
  DisposeStringPools();
}
