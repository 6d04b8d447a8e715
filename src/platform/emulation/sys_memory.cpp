#include "platform/emulation/sys_memory.h"

#include <sys/sysinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace emu {

namespace {

int32_t Clamp(uint64_t bytes) { return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes); }

// MemAvailable of /proc/meminfo (kB): free memory plus what the kernel can reclaim at once. false
// when the file or the line is missing.
bool ReadMemAvailable(uint64_t* bytes) {
  FILE* f = std::fopen("/proc/meminfo", "re");
  if (f == nullptr) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long kb = 0;
    if (std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &kb) == 1) {
      *bytes = static_cast<uint64_t>(kb) * 1024u;
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

}  // namespace

int32_t GetSystemFreeMem() {
  uint64_t bytes = 0;
  if (ReadMemAvailable(&bytes)) return Clamp(bytes);
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
  return Clamp((static_cast<uint64_t>(info.freeram) + info.bufferram) * unit);
}

}  // namespace emu
