// The reference plotter driver: it turns the driver calls into HP-GL/2 commands. It is linked into
// the program and made loadable under kHpglDriverName with the one entry "pldbin".
#pragma once

#include <cstdint>

#include "output/drivers/plot_call_block.h"

inline constexpr const char* kHpglDriverName = "hpglplot.drv";

// The entry point (see plot_call_block.h).
int32_t HpglPldbin(PlotCallBlock* block, const char* data, char* out, uint8_t* work);
// Makes the driver loadable by its name.
void RegisterHpglDriver();
