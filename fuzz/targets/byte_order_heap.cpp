// Byte order of the variable-size data read from a file of the other order: one record-heap block of
// a kind (in a heap handle, after its 16-byte block header), one parameter record of an ADDP block,
// and the 3D data block in and out.
#include <cstring>
#include <memory>

#include "base/byte_order_heap.h"
#include "base/code_pages.h"
#include "database/record_heap.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "platform/toolbox/memory.h"

namespace {

struct Header {
  uint8_t which;
  uint8_t kind;
};

}  // namespace

MX_FUZZ_TARGET(byte_order_heap) {
  mxfuzz::Input in(data, size);
  Header h = in.Take<Header>();
  std::string payload = in.Rest();
  const int32_t n = static_cast<int32_t>(payload.size());
  switch (h.which % 4) {
    case 0: {
      tb::Handle heap = tb::NewHandleClear(static_cast<tb::Size>(16 + payload.size()));
      if (heap == nullptr) return 0;
      if (n > 0) std::memcpy(*heap + 16, payload.data(), payload.size());
      SwapMemoBlock(heap, 16, h.kind % 14, n);
      tb::DisposeHandle(heap);
      break;
    }
    case 1: {
      std::unique_ptr<char[]> rec(new char[payload.size() + 1]);
      std::memcpy(rec.get(), payload.data(), payload.size());
      int32_t length = 0;
      SwapAddParRec(rec.get(), n, &length);
      break;
    }
    case 2: {
      std::unique_ptr<char[]> block(new char[payload.size() + 1]);
      std::memcpy(block.get(), payload.data(), payload.size());
      SwapSectRecIn(block.get(), n);
      break;
    }
    default: {
      std::unique_ptr<char[]> block(new char[payload.size() + 1]);
      std::memcpy(block.get(), payload.data(), payload.size());
      SwapSectRecOut(block.get(), n, h.kind & 1 ? kPlatformMac : kPlatformWin);
      break;
    }
  }
  return 0;
}

MX_FUZZ_SEEDS(byte_order_heap) {
  // The blocks of the program's own small plan, each with its kind.
  mxfuzz::BeginPlanDb();
  mxfuzz::BuildSmallPlan();
  for (int32_t ind = 1; ind <= MemoIndCount(); ++ind) {
    const char* k = GetMemoBlockAddr(ind);
    int32_t payload = GetMemoPayloadSize(ind);
    if (k == nullptr || payload < 0) continue;
    Header h{0, static_cast<uint8_t>(k[0])};
    out.Add("seed-block-" + std::to_string(ind),
            std::string(reinterpret_cast<const char*>(&h), sizeof h) + std::string(k + 8, static_cast<size_t>(payload)));
  }
  mxfuzz::EndPlanDb();
}
