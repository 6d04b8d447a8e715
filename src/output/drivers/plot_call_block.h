// The call block a plotter driver's entry point "pldbin" takes: a selector, the length of the
// command bytes the driver wrote, the model code and up to eleven arguments, 32-bit each (integers
// signed, float fields 32-bit IEEE values stored in the same slots).
#pragma once

#include <cstdint>
#include <cstring>

struct PlotCallBlock {
  int32_t selector;
  int32_t outLength;
  int32_t modelCode;
  int32_t args[11];  // the fields at byte offsets 12, 16, ... 52
};
static_assert(sizeof(PlotCallBlock) == 56);

// The argument at byte offset 12 + 4 * i.
inline void SetCallFloat(PlotCallBlock* b, int i, float v) { std::memcpy(&b->args[i], &v, 4); }
inline float CallFloat(const PlotCallBlock* b, int i) {
  float v = 0;
  std::memcpy(&v, &b->args[i], 4);
  return v;
}

// The entry point: block, data (a zero-terminated text for selectors 1, 2 and 13), the output
// buffer and the work area. Its result is not used.
using PlotDriverEntry = int32_t (*)(PlotCallBlock* block, const char* data, char* out, uint8_t* work);

constexpr int32_t kPlotOutBufSize = 34816;
constexpr int32_t kPlotOutMax = kPlotOutBufSize - 1;  // room for the line feed the system may add
constexpr int32_t kPlotWorkSize = 512;
