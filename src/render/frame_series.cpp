/*
 * Appends one frame a call to a series file and rewrites the count and offset table, so the file
 * describes just the records it already holds. The offsets and the count live in seriesTable and
 * seriesCount between calls, so one run can be written at a time and its first frame has to come
 * first. Each call opens the reference, writes and closes it again; an error ends the run by
 * emptying the table.
 */
#include "render/frame_series.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/file_layer.h"

namespace {

constexpr int16_t kSeriesBadRun = -1111;
constexpr int32_t kSeriesHeadBytes = 12;  // signature and count

std::vector<int32_t> seriesTable;  // the offset table of the run being written
int16_t seriesCount = 0;

void PutLE32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int16_t WriteTable(int16_t ref) {
  std::vector<uint8_t> bytes(seriesTable.size() * 4);
  for (size_t i = 0; i < seriesTable.size(); ++i) PutLE32(bytes.data() + 4 * i, seriesTable[i]);
  return WriteFileRef(ref, static_cast<int32_t>(bytes.size()), bytes.data());
}

int16_t WriteCount(int16_t ref) {
  const uint8_t count[2] = {static_cast<uint8_t>(seriesCount), static_cast<uint8_t>(seriesCount >> 8)};
  return WriteFileRef(ref, 2, count);
}

}  // namespace

int16_t WriteFrameSeries(int16_t* fileRef, int16_t frame, int16_t first, int16_t last, const void* data,
                         int32_t dataSize, const void* head, int32_t headSize) {
  // Returning here leaves a run in progress untouched, while the errors found further down end it.
  if (fileRef == nullptr || *fileRef == 0) return kSeriesBadRun;
  // Computed in 32 bits: the widest run, -32768..32767, gives 65536 and is refused below instead
  // of wrapping.
  const int32_t planned = int32_t{last} - first + 1;
  const bool isFirst = frame == first;
  const bool isLast = frame == last;
  int16_t err = 0;
  if (planned < 1 || planned > 32767 || frame < first || frame > last || data == nullptr || dataSize <= 0 ||
      headSize < 0 || (headSize > 0 && head == nullptr)) {
    err = kSeriesBadRun;
  } else if (isFirst) {
    seriesTable.clear();
    try {
      seriesTable.assign(static_cast<size_t>(planned), 0);
    } catch (const std::bad_alloc&) {
      err = -1;
    }
  } else if (seriesTable.size() != static_cast<size_t>(planned) || seriesCount < 1 || seriesCount >= planned) {
    // No run of this plan is being written (its first frame failed or never came).
    err = kSeriesBadRun;
  }
  const int32_t tableBytes = planned * 4;
  if (err == 0) {
    const int64_t start = isFirst ? int64_t{kSeriesHeadBytes} + tableBytes : seriesTable[static_cast<size_t>(seriesCount)];
    // The sum is made in 64 bits, so the end of this record, which becomes the next table entry,
    // fits an int32.
    if (start + headSize + dataSize > INT32_MAX) err = kSeriesBadRun;
  }
  if (err == 0) err = OpenFileRef(*fileRef, 2);
  if (err == 0) {
    const int16_t ref = *fileRef;
    if (isFirst) {
      seriesCount = 1;
      // With 3 planned frames, a 40-byte head and 100 bytes of data, the records start at 12 + 12
      // = 24 and the table becomes 24, 164, 0.
      seriesTable[0] = kSeriesHeadBytes + tableBytes;
      if (!isLast) seriesTable[1] = seriesTable[0] + headSize + dataSize;
      WriteFileRef(ref, 10, "BMSWinPlay");
      WriteCount(ref);
      WriteTable(ref);
      if (headSize > 0) WriteFileRef(ref, headSize, head);
      WriteFileRef(ref, dataSize, data);
    } else if (SetFileRefPos(ref, seriesTable[static_cast<size_t>(seriesCount)]) == 0) {
      if (headSize > 0) WriteFileRef(ref, headSize, head);
      WriteFileRef(ref, dataSize, data);
      ++seriesCount;
      // The record is written before the count that includes it. WriteTable needs no seek of its
      // own, since the count's two bytes at 10 end where the table begins.
      if (SetFileRefPos(ref, 10) == 0) {
        WriteCount(ref);
        if (!isLast) {
          seriesTable[static_cast<size_t>(seriesCount)] =
              seriesTable[static_cast<size_t>(seriesCount) - 1] + headSize + dataSize;
          WriteTable(ref);
        }
      } else {
        err = GetFileRefErr(ref, false);
        if (err == 0) err = kSeriesBadRun;
      }
    } else {
      err = GetFileRefErr(ref, false);
      if (err == 0) err = kSeriesBadRun;
    }
    const int16_t closeErr = CloseFileRef(ref);
    // The results of the single writes are not looked at; the error held for the reference is
    // asked for here, and the close's own result counts only when there is none.
    if (err == 0) err = GetFileRefErr(ref, false);
    if (err == 0) err = closeErr;
  }
  if (isLast || err != 0) {
    // The swap gives the memory back, which clear() need not do. An empty table also makes a later
    // frame of the run fail the size test above.
    std::vector<int32_t>().swap(seriesTable);
    if (err != 0) seriesCount = 0;
  }
  if (err != 0 && isFirst) DeleteFileRef(fileRef);
  return err;
}
