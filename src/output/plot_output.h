// The plotter driver interface: the driver library loaded for one plot, the call of its entry point
// with a call block, and the plot output that collects the command bytes the driver writes and hands
// them to a port or a file through the write buffer.
//
// The output buffer (34816 bytes), the driver's work area (512 bytes) and the write buffer (32768
// bytes, of which 1024 are used for a port) live from InitPlotBuffers to FreePlotBuffers. The first
// error of a plot is latched; every plotting operation returns it.
#pragma once

#include <cstdint>

#include "output/drivers/plot_call_block.h"

constexpr int32_t kPlotWriteBufSize = 32768;
constexpr int32_t kPlotPortBufSize = 1024;
constexpr int16_t kPlotCancelled = -11;

// Where the write buffer goes: a file of the file layer, or a port.
struct PlotWriter {
  int16_t (*write)(const char* bytes, int32_t count);  // 0 or the error
  bool toPort;  // port output: no line breaks are inserted
};

bool InitPlotBuffers();
void FreePlotBuffers();

// Loads the driver library that the plotter in use names and resolves "pldbin": 0, or -2 when the
// library cannot be loaded or lacks the entry.
int16_t LoadPlotDriver();
void UnloadPlotDriver();
bool PlotDriverLoaded();

// Starts the output of a plot: no error latched, an empty write buffer of the size, the work area
// cleared, the writer to use.
void BeginPlotOutput(int32_t bufferSize, PlotWriter writer);
// Calls the driver's entry with the block (its model code set from the plotter in use) and hands
// what it wrote to PutPlotOutput while no error other than -11 is latched. 0 when the driver wrote
// nothing, else the latched error.
int16_t CallPlotDriver(PlotCallBlock* block, const char* data);
// Appends length bytes of the output buffer to the write buffer, breaking file output into lines
// behind the command that crossed 60 columns and behind selector 2; full buffers are written.
int16_t PutPlotOutput(int32_t length, int32_t selector);
// Writes the used part of the write buffer (unless an error other than -11 is latched).
int16_t WritePlotBufferRest();

int16_t PlotLatchedError();
void LatchPlotError(int16_t err);
// The output buffer the driver writes to (tests fill it to drive PutPlotOutput).
char* PlotOutBuffer();
int32_t PlotBufferRoom();
int32_t PlotBufferSize();

// Questions about the plotter in use and the plot options (selectors 1 to 14).
bool PltOptions(int32_t selector);
