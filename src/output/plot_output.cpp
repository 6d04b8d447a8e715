/*
 * Passes plot calls to the loaded driver and gathers the bytes it produces into blocks for the
 * port or file. The driver fills the output buffer, PutPlotOutput moves that into the write
 * buffer, and full blocks go to the writer. A plot needs the buffers, a loaded driver and
 * BeginPlotOutput before its first call, and WritePlotBufferRest after its last. The first error
 * is latched and stops further output, except that a cancelled plot can still send its remaining
 * bytes.
 */
#include "output/plot_output.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "database/record_store.h"
#include "output/plot_models.h"
#include "platform/win32/modules.h"

namespace {

constexpr int32_t kLineLimit = 60;

std::unique_ptr<char[]> gOut;
std::unique_ptr<uint8_t[]> gWork;
std::unique_ptr<char[]> gWriteBuf;
int32_t gBufSize = kPlotWriteBufSize;
// The free bytes at the end of the write buffer; gBufSize - gBufferRoom is both the count held and
// the place of the next byte. Between calls it is at least 1, since a full buffer is written at
// once.
int32_t gBufferRoom = kPlotWriteBufSize;
int32_t gLineColumn = 0;
int16_t gLatched = 0;
PlotWriter gWriter{nullptr, false};
w32::HMODULE gDriverModule = nullptr;
PlotDriverEntry gEntry = nullptr;

int16_t WriteOut(const char* bytes, int32_t count) {
  // An empty write succeeds even without a writer; with bytes to write, a missing writer is an
  // error.
  if (count <= 0) return 0;
  return gWriter.write != nullptr ? gWriter.write(bytes, count) : -1;
}

}  // namespace

bool InitPlotBuffers() {
  // Buffers that exist are kept, so a second call only makes up for those missing. A failed
  // allocation leaves nil, which the return value reports.
  if (gOut == nullptr) gOut.reset(new (std::nothrow) char[kPlotOutBufSize]);
  if (gWork == nullptr) gWork.reset(new (std::nothrow) uint8_t[kPlotWorkSize]);
  if (gWriteBuf == nullptr) gWriteBuf.reset(new (std::nothrow) char[kPlotWriteBufSize]);
  return gOut != nullptr && gWork != nullptr && gWriteBuf != nullptr;
}

void FreePlotBuffers() {
  UnloadPlotDriver();
  gOut.reset();
  gWork.reset();
  gWriteBuf.reset();
}

int16_t LoadPlotDriver() {
  UnloadPlotDriver();
  const PlotterModel* m = CurPlotter();
  // The driver file names a driver linked into the program; any other name (a path above all) loads
  // nothing, so no code of a data file runs.
  if (m == nullptr || m->driverName[0] == 0 || !w32::IsBuiltInLibrary(m->driverName)) return -2;
  gDriverModule = w32::LoadLibraryA(m->driverName);
  if (gDriverModule == nullptr) return -2;
  gEntry = reinterpret_cast<PlotDriverEntry>(w32::GetProcAddress(gDriverModule, "pldbin"));
  if (gEntry == nullptr) {
    // Frees the library again, so that a driver is either loaded with its entry or not at all.
    UnloadPlotDriver();
    return -2;
  }
  return 0;
}

void UnloadPlotDriver() {
  if (gDriverModule != nullptr) w32::FreeLibrary(gDriverModule);
  // Both are cleared so that a second unload does nothing and no call can reach a freed library.
  gDriverModule = nullptr;
  gEntry = nullptr;
}

bool PlotDriverLoaded() { return gEntry != nullptr; }

void BeginPlotOutput(int32_t bufferSize, PlotWriter writer) {
  gLatched = 0;
  // A size of 0, below 0 or above the buffer's own size means the whole buffer.
  gBufSize = bufferSize > 0 && bufferSize <= kPlotWriteBufSize ? bufferSize : kPlotWriteBufSize;
  gBufferRoom = gBufSize;
  gLineColumn = 0;
  gWriter = writer;
  // The driver gets this area with every call and it is cleared only here, so what it leaves there
  // lasts for the whole plot.
  if (gWork != nullptr) std::memset(gWork.get(), 0, kPlotWorkSize);
}

int16_t CallPlotDriver(PlotCallBlock* block, const char* data) {
  if (gEntry == nullptr || gOut == nullptr || gWork == nullptr) return gLatched;
  block->modelCode = CurPlds().modelCode;
  // Cleared first, so that a driver which does not set it counts as having produced nothing.
  block->outLength = 0;
  gEntry(block, data, gOut.get(), gWork.get());
  const int32_t length = block->outLength;
  if (length == 0) return 0;
  // A length outside the buffer is a broken driver: nothing of it is appended.
  if (length < 0 || length > kPlotOutMax) {
    if (gLatched == 0) gLatched = -2;
    return gLatched;
  }
  if (gLatched == 0 || gLatched == kPlotCancelled) {
    const int16_t err = PutPlotOutput(length, block->selector);
    // A write error takes the place of a latched cancel, after which output stops.
    if (err != 0) gLatched = err;
  }
  return gLatched;
}

int16_t PutPlotOutput(int32_t length, int32_t selector) {
  if (gOut == nullptr || gWriteBuf == nullptr || length < 0 || length > kPlotOutMax) return -2;
  if (!gWriter.toPort) {
    gLineColumn += length;
    // Output that does not go to a port is broken into lines, only ever after a whole piece:
    // pieces of 40 and 30 bytes make 70, over the limit of 60, so the break follows the second.
    if (selector == 2 || gLineColumn > kLineLimit) {
      // The length may already be kPlotOutMax, so the output buffer must hold at least one byte
      // more than that.
      gOut[length++] = '\n';
      gLineColumn = 0;
    }
  }
  const char* from = gOut.get();
  if (length <= gBufferRoom) {
    std::memcpy(gWriteBuf.get() + (gBufSize - gBufferRoom), from, static_cast<size_t>(length));
    gBufferRoom -= length;
    // A piece that exactly fills the buffer is written now rather than with the next one.
    if (gBufferRoom > 0) return 0;
    gBufferRoom = gBufSize;
    return WriteOut(gWriteBuf.get(), gBufSize);
  }
  // Fill the buffer up and write it, then whole pieces of the buffer size; the rest stays.
  const int32_t first = gBufferRoom;
  std::memcpy(gWriteBuf.get() + (gBufSize - gBufferRoom), from, static_cast<size_t>(first));
  int16_t err = WriteOut(gWriteBuf.get(), gBufSize);
  int32_t at = first;
  while (err == 0 && length - at >= gBufSize) {
    std::memcpy(gWriteBuf.get(), from + at, static_cast<size_t>(gBufSize));
    err = WriteOut(gWriteBuf.get(), gBufSize);
    at += gBufSize;
  }
  if (err != 0) return err;
  std::memcpy(gWriteBuf.get(), from + at, static_cast<size_t>(length - at));
  gBufferRoom = gBufSize - (length - at);
  return 0;
}

int16_t WritePlotBufferRest() {
  if (gWriteBuf == nullptr || (gLatched != 0 && gLatched != kPlotCancelled)) return gLatched;
  const int32_t used = gBufSize - gBufferRoom;
  // The buffer counts as empty even if the write fails, so the same bytes are not sent twice. A
  // failure here does not replace a latched cancel.
  gBufferRoom = gBufSize;
  const int16_t err = WriteOut(gWriteBuf.get(), used);
  if (err != 0 && gLatched == 0) gLatched = err;
  return gLatched;
}

int16_t PlotLatchedError() { return gLatched; }
void LatchPlotError(int16_t err) {
  // Later errors usually follow from the first, so the first is the one kept.
  if (gLatched == 0) gLatched = err;
}
char* PlotOutBuffer() { return gOut.get(); }
int32_t PlotBufferRoom() { return gBufferRoom; }
int32_t PlotBufferSize() { return gBufSize; }

bool PltOptions(int32_t selector) {
  const int32_t f = CurPlds().flags;
  const uint32_t o = PlotOpts().flags;
  // True when the plotter has both the carousel and the programmable pen flag; several answers
  // below build on it.
  const bool direct = (f & kPlfCarousels) != 0 && (f & kPlfProgPens) != 0;
  switch (selector) {
    case 1: return (f & kPlfCarousels) != 0;
    case 2: return (f & kPlfCarousels) == 0;
    case 5: return (f & kPlfFills) != 0;
    case 6:
    // True when neither grey nor colour is asked for, and also when a direct plotter has no pen
    // colours, whatever was asked.
    case 7: return (o & (kPlotGrey | kPlotColour)) == 0 || (direct && (f & kPlfPenColours) == 0);
    case 8: return (o & kPlotGrey) != 0 && direct && (f & kPlfPenColours) != 0;
    case 9: return (o & kPlotColour) != 0 && direct && (f & kPlfPenColours) != 0;
    case 10: return direct;
    case 11: return (f & kPlfFills) != 0 && (f & kPlfCarousels) != 0;
    case 12: return direct && (f & kPlfFillParam) != 0 && CurPlds().fillDensity != 0 && CurPlds().fillParam != 0;
    case 13: return (f & kPlfCopies) != 0;
    case 14: return (f & kPlfFills) != 0 && (f & (kPlfShades | kPlfPenColours)) != 0;
    // Selectors 3 and 4 end here too, as does anything outside 1 to 14: a debug message and false.
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "Unimplemented selector in PltOptions (%d)", static_cast<int>(selector));
      WriteDebugMsg(text);
      return false;
    }
  }
}
