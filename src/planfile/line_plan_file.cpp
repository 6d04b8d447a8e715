/*
 * Writes a plan file in three stages that share one static state: begin, one call per line, end.
 * Beginning saves the global plan stream and points it at the caller's file, and ending puts the
 * saved stream back, so other use of that stream must not come between the two. Lines gather in a
 * buffer that goes out as a table section when full. The results of the writes meet in one error
 * latch, which turns the remaining writes into no-ops.
 */
#include "planfile/line_plan_file.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "database/element_tables.h"
#include "database/memo_layouts.h"
#include "database/plan_stream.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

namespace {

constexpr int16_t kLineFileKind = 20;

// Beginning replaces the whole state, but ending clears only active and the buffer, so count still
// answers for the last file ended.
struct LinePlanState {
  bool active = false;
  bool writeError = false;
  int16_t firstError = 0;
  int16_t story = 0;
  int32_t count = 0;
  PlanStreamState stream{};
  std::vector<Line> buffer;
};
LinePlanState gFile;

int16_t LineTableSect() {
  const PlanTableSect* tables = PlanTableSects();
  for (int i = 0; i < kPlanTableSects; ++i) {
    if (tables[i].typeCode == kLineType) return tables[i].sectId;
  }
  return 0;
}

// Notes the first failure: every later write of the file is skipped.
void NoteResult(int16_t err) {
  if (err == 0 || gFile.writeError) return;
  gFile.writeError = true;
  gFile.firstError = err;
}

void WriteBytes(const void* data, int32_t n) {
  if (gFile.writeError || n <= 0) return;
  int32_t count = n;
  int16_t err = StreamWrite(PlanRefNum(), &count, data);
  // A write that reports success but moved fewer bytes than asked is a failure too, recorded as
  // ioErr.
  if (err == 0 && count != n) err = tb::ioErr;
  NoteResult(err);
}

void WriteHead(int16_t id, int32_t length) {
  if (!gFile.writeError) NoteResult(PutSectHead(id, length));
}

// The buffered lines as one Line table section.
void FlushLines() {
  // No empty section is written: with exactly 8192 lines the sections go out on the 4096th and the
  // 8192nd line, and the flush at the end finds nothing.
  if (gFile.buffer.empty()) return;
  const auto bytes = static_cast<int32_t>(gFile.buffer.size() * sizeof(Line));
  WriteHead(LineTableSect(), bytes);
  WriteBytes(gFile.buffer.data(), bytes);
  // Clearing keeps the vector's capacity, which is what lets later lines be added without
  // allocating.
  gFile.buffer.clear();
}

void EndStreamUse() {
  RestorePlanStream(gFile.stream);
  gFile.active = false;
  gFile.buffer.clear();
  gFile.buffer.shrink_to_fit();
}

}  // namespace

int16_t BeginLinePlanFile(int16_t refNum, const unsigned char* fileName) {
  if (gFile.active) return kLinePlanBusy;
  gFile = LinePlanState{};
  try {
    // The buffer is reserved before the stream is touched, so running out of memory returns with
    // nothing to restore and active still false.
    gFile.buffer.reserve(kLinePlanSectionLines);
  } catch (const std::bad_alloc&) {
    return tb::memFullErr;
  }
  gFile.stream = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(refNum);
  gFile.active = true;
  const StoryInfo& stories = CurStoryInfo();
  gFile.story = stories.current;
  PlanHeaderArgs args{};
  args.fileKind = kLineFileKind;
  args.fileType = kFileTypePlan;
  args.sourceKind = 0;  // a plan, which the Open dialog's test of the plan module kind takes
  args.fileName = fileName;
  // The document's title is the file's name (not the title of the window in front).
  char title[32] = {};
  if (fileName != nullptr) {
    // The first byte is the length. A name of 40 characters is cut to 31, which leaves the closing
    // zero of the title in place.
    const size_t n = fileName[0] < sizeof title ? fileName[0] : sizeof title - 1;
    std::memcpy(title, fileName + 1, n);
  }
  args.docTitle = title;
  args.bottomStory = stories.first;
  args.topStory = stories.last;
  args.currentStory = stories.current;
  PlanFileHeader header{};
  NoteResult(WritePlanHeader(args, &header));
  if (!gFile.writeError) NoteResult(WriteAttrSects());
  WriteHead(kSectSeparator, 0);
  if (!gFile.writeError) NoteResult(WriteStoryList());
  return gFile.firstError;
}

void WriteLineToPlanFile(const Line* lineRec) {
  if (!gFile.active || gFile.writeError || lineRec == nullptr) return;
  Line rec = *lineRec;
  uint8_t pen = 0;
  // Read as unsigned, so a byte of 200 fails the upper bound and takes pen 1 instead of turning
  // into a negative state.
  std::memcpy(&pen, lineRec, 1);
  rec.head.state = static_cast<int8_t>(pen >= 1 && pen <= 99 ? pen : 1);
  rec.head.reserved1 = 0;
  rec.head.modTime = 0;
  rec.head.tag = tb::FourCC("LINE");
  rec.head.recSize = static_cast<int16_t>(sizeof(Line));
  // Counted from 1 across the whole file, not per section: the first line of the second section
  // gets index 4097.
  rec.head.index = gFile.count + 1;
  rec.head.story = gFile.story;
  rec.head.ownerId = 0;
  rec.head.lock = 0;
  rec.head.unId = GetNewUnId();
  rec.head.group = 0;
  rec.head.topGroup = 0;
  rec.arrow = 0;
  if (rec.lineType < 1) rec.lineType = 1;
  UpdElemCheckSum(&rec, false);
  gFile.buffer.push_back(rec);  // room reserved for a whole section: no allocation here
  ++gFile.count;
  if (static_cast<int32_t>(gFile.buffer.size()) >= kLinePlanSectionLines) FlushLines();
}

int16_t EndLinePlanFile() {
  if (!gFile.active) return kLinePlanBusy;
  FlushLines();
  // The settings after the lines: the unique-id counter they hold is past every line's id.
  if (!gFile.writeError) NoteResult(WriteSettingSects(false));
  // An empty record heap: no blocks, no free-slot hint, a heap of its header alone and no index.
  uint8_t heap[sizeof(MemoHeapHead)] = {};
  const int32_t heapSize = static_cast<int32_t>(sizeof heap);
  std::memcpy(heap, &heapSize, sizeof heapSize);
  heap[offsetof(MemoHeapHead, format)] = kMemoHeapFormat;
  heap[offsetof(MemoHeapHead, compacted)] = 1;
  const int32_t counts[3] = {0, 0, heapSize};
  const int32_t noIndex = 0;
  // The length announced here must equal the three writes below: 12 bytes of counts, the heap, and
  // 4 bytes for the missing index.
  WriteHead(kSectRecordHeap, static_cast<int32_t>(sizeof counts) + heapSize + static_cast<int32_t>(sizeof noIndex));
  WriteBytes(counts, static_cast<int32_t>(sizeof counts));
  WriteBytes(heap, heapSize);
  WriteBytes(&noIndex, static_cast<int32_t>(sizeof noIndex));
  WriteHead(kSectEnd, 0);
  const int16_t err = gFile.firstError;
  EndStreamUse();
  return err;
}

bool LinePlanWriteError() { return gFile.active && gFile.writeError; }

int32_t LinePlanLineCount() { return gFile.count; }
