/*
 * Writes lines and filled polygons as plan data, either into a memory block bound for the
 * clipboard or into the plan stream already open. BeginPictData saves the stream state, writes the
 * header, switches to a separate element database and writes the attributes; EndPictData undoes
 * both switches. Lines go to the stream whenever their buffer is flushed, while fills and their
 * polygons wait in the separate database until a committed end writes them. The line collector
 * sits on top: BeginLineCollect, then the two sinks in any order, then EndLineCollect. All state
 * is in gPict and gLines, so only one run can be under way.
 */
#include "planfile/pict_data.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "M/store/vect_out_opts.h"
#include "attributes/attr_blocks_io.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "geom/elem_extents.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_save.h"
#include "planfile/plan_scrap.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "shell/run_state.h"
#include "windows/view_contexts.h"

namespace {

constexpr int16_t kPictFileKind = 7;
constexpr int16_t kPictDbKind = 21;
constexpr int16_t kLineSect = 505;
constexpr int16_t kHatchSect = 501;
constexpr int16_t kClipLayersRes = 131;
constexpr int16_t kAttrBlockNo = 128;
constexpr int32_t kFlushAbove = 4999;
constexpr int32_t kGrowRecords = 100;

// active is set once the header is written, and adding fills, writing lines and ending all depend
// on it. saved is filled only when window is null, so exactly one of the two leads back to the
// earlier database.
struct PictDataState {
  bool active = false;
  bool toMemory = false;
  tb::Handle block = nullptr;
  PlanStreamState stream{};
  WinRef window = nullptr;
  DbGlobals saved{};
  int16_t solidFill = 1;
};
PictDataState gPict;

// ok stays false after the first failure: both sinks then refuse output and EndLineCollect drops
// the data. count is in records, not bytes.
struct LineCollect {
  tb::Handle buffer = nullptr;
  int32_t count = 0;
  bool ok = false;
};
LineCollect gLines;

// The database in use goes back to its window (or its saved globals).
void LeavePictDb() {
  // This has to run before EndStream, whose reset of gPict would lose the window and the saved
  // globals used here.
  DisposePlanDb(kPictDbKind);
  if (gPict.window != nullptr) LoadWinContext(gPict.window, false);
  else PutDbGlobals(gPict.saved);
}

void EndStream() {
  // The memory stream is ended and the earlier stream restored before the block goes, because the
  // data were being written into that block.
  if (gPict.toMemory) EndPlanMemWrite();
  RestorePlanStream(gPict.stream);
  if (gPict.block != nullptr) tb::DisposeHandle(gPict.block);
  gPict = PictDataState{};
}

int16_t WritePictAttrs() {
  // The layers of copied drawings, from the program's resources when it has them.
  int16_t err = PutAttrScrap(ProgramResFile(), kClipLayersRes, false, PlanRefNum(), kAttrBlockNo);
  // The database's own layer block is the fallback. If that is missing too, the error stands, the
  // loop below does not run and BeginPictData fails.
  if (err != 0 && GetAttrBlockHdl(kAttrLayer) != nullptr) {
    err = WriteAttrSection(PlanRefNum(), kAttrBlockNo, kAttrLayer, AttrSectionId(kAttrLayer));
  }
  for (AttrKind kind = 2; kind <= 6 && err == 0; ++kind) {
    if (GetAttrBlockHdl(kind) != nullptr) err = WriteAttrSection(PlanRefNum(), kAttrBlockNo, kind, AttrSectionId(kind));
  }
  return err;
}

bool FlushLines() {
  if (gLines.count == 0) return true;
  if (!WritePictLine(gLines.buffer, gLines.count * kLineRecSize)) return false;
  // The count drops only after a successful write. The buffer keeps its size, so the next lines
  // fill it again from the start.
  gLines.count = 0;
  return true;
}

}  // namespace

bool BeginPictData(bool toMemory) {
  if (gPict.active) return false;
  gPict.stream = SavePlanStream();
  gPict.toMemory = toMemory;
  if (toMemory) {
    gPict.block = tb::NewHandle(0);
    if (gPict.block == nullptr) {
      gPict = PictDataState{};
      return false;
    }
    BeginPlanMemWrite(gPict.block);
  }
  const StoryInfo& stories = CurStoryInfo();
  PlanHeaderArgs args{};
  args.fileKind = kPictFileKind;
  args.fileType = kFileTypePictData;
  args.sourceKind = toMemory ? 1 : 0;
  args.bottomStory = stories.first;
  args.topStory = stories.last;
  args.currentStory = stories.current;
  PlanFileHeader h{};
  if (WritePlanHeader(args, &h) != 0) {
    EndStream();
    return false;
  }
  gPict.active = true;
  gPict.window = DbWinRef();
  // The way back has to be stored before NewPlanDb replaces the database in use.
  if (gPict.window != nullptr) StoreWinContext(gPict.window);
  else GetDbGlobals(&gPict.saved);
  NewPlanDb(nullptr, kPictDbKind, 0);
  gPict.solidFill = GetSolidFillInd();
  if (WritePictAttrs() != 0) {
    LeavePictDb();
    EndStream();
    return false;
  }
  return true;
}

bool AddPictFill(tb::Handle coords, tb::Handle ends, tb::Handle arcs, const PictFillAttrs& attrs, Coord areaPt) {
  auto drop = [&] {
    for (tb::Handle h : {coords, ends, arcs}) {
      if (h != nullptr) tb::DisposeHandle(h);
    }
    return false;
  };
  if (!gPict.active) return drop();
  const int32_t poly = NewPolyMemoInd();
  if (poly <= 0) return drop();
  if (!PutPolyMemo(poly, &coords, &ends, &arcs, true)) return drop();
  const int32_t ind = NewHatchInd();
  // From here the polygon memo has the handles, so this exit does not call drop, which would
  // dispose them a second time.
  if (ind <= 0) return false;
  Hatch rec;
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.head.story = CurStoryInfo().current;
  rec.head.unId = GetNewUnId();
  rec.textPt = areaPt;
  rec.poly.poly = poly;
  rec.poly.pen = attrs.pen;
  rec.poly.pen2 = attrs.outlinePen;
  // Fill 0 becomes the solid fill index read at the start. hideArea below tests attrs.fill,
  // because rec.poly.fill no longer shows that 0 was asked for.
  rec.poly.fill = attrs.fill != 0 ? attrs.fill : gPict.solidFill;
  rec.poly.fillOrComp = rec.poly.fill;
  rec.poly.pointCount = attrs.pointCount;
  rec.poly.contourCount = attrs.contourCount;
  rec.hideArea = attrs.fill == 0 ? 1 : 0;
  UpdHatchBox(&rec);
  PutHatchRec(ind, &rec);
  return true;
}

bool WritePictLine(tb::Handle records, int32_t size) {
  if (!gPict.active || records == nullptr || size < 0 || size > tb::GetHandleSize(records)) return false;
  // The division drops an incomplete last record: a size of 250 writes 2 records of 120 bytes.
  return WriteElemTable(kLineSect, records, kLineRecSize, size / kLineRecSize, false) == 0;
}

int16_t EndPictData(bool commit) {
  if (!gPict.active) return 1;
  int16_t err = 0;
  if (commit) {
    // The separator closes the run of Line sections. The heap and the fill table must be written
    // before LeavePictDb, which disposes the database holding them.
    err = PutSectHead(kSectSeparator, 0);
    if (err == 0) err = WriteRecordHeap();
    if (err == 0) {
      const ElemTableInfo* info = GetElemTableInfo(kHatchType);
      err = WriteElemTable(kHatchSect, ElemHdls()[info->slot], info->recSize, ElemCounts()[info->countWord], false);
    }
    if (err == 0) err = PutSectHead(kSectEnd, 0);
  }
  LeavePictDb();
  int16_t result = commit ? err : 1;
  if (gPict.toMemory) {
    const int32_t size = MemStreamSize();
    if (commit && err == 0 && size > 0 && size <= tb::GetHandleSize(gPict.block)) {
      // The lock keeps the block in place while PutScrap reads through the plain pointer.
      tb::HLock(gPict.block);
      result = tb::PutScrap(size, kPlanScrapType, *gPict.block);
      tb::HUnlock(gPict.block);
    } else {
      result = commit ? (err != 0 ? err : 1) : 1;
    }
  }
  EndStream();
  return result;
}

bool BeginLineCollect(bool toMemory) {
  if (gLines.buffer != nullptr) tb::DisposeHandle(gLines.buffer);
  gLines = LineCollect{};
  gLines.buffer = tb::NewHandle(0);
  gLines.ok = gLines.buffer != nullptr && BeginPictData(toMemory);
  return gLines.ok;
}

bool CopyLineSink(const void* lineRecord) {
  if (!gLines.ok || lineRecord == nullptr) return false;
  const int32_t capacity = tb::GetHandleSize(gLines.buffer);
  // Fewer than two records of room: the buffer grows by a hundred records, or, once it holds more
  // than 4999, its records are written out and it is used again.
  if (capacity < gLines.count * kLineRecSize + 2 * kLineRecSize) {
    // The first line finds an empty buffer and makes room for 100 records. The next growth comes
    // at 99 records, to 199, then at 198, and so on every 99. At 4950 the buffer grows to 5050
    // records, and at 5049 the count exceeds 4999, so a full section has 5049 records.
    if (gLines.count > kFlushAbove) {
      gLines.ok = FlushLines();
    } else {
      const int32_t want = (gLines.count + kGrowRecords) * kLineRecSize;
      tb::SetHandleSize(gLines.buffer, want);
      if (tb::MemError() != 0 || tb::GetHandleSize(gLines.buffer) != want) {
        // No room to grow: what is held is written out; an empty buffer ends the collection.
        gLines.ok = gLines.count > 0 && FlushLines() && tb::GetHandleSize(gLines.buffer) >= kLineRecSize;
      }
    }
    if (!gLines.ok) return false;
  }
  // The handle is dereferenced only now, since growing the buffer may have moved it.
  std::memcpy(*gLines.buffer + gLines.count * kLineRecSize, lineRecord, kLineRecSize);
  ++gLines.count;
  return true;
}

bool CopyPolySink(const VectPolyOut& poly) {
  if (!gLines.ok) return false;
  if (poly.fill == 0) {
    VectOutSettings modes{};
    GetVectOut3D(&modes);
    const auto outlined = [](int16_t m) { return m == 3 || m == 4; };
    if (!outlined(modes.fillMode) && !outlined(modes.contourMode)) return true;
  }
  // The contours must run through the points in order and end at the last one.
  if (poly.count < 1 || poly.points == nullptr || poly.contours < 1 || poly.contourEnds == nullptr ||
      poly.count > (INT32_MAX / static_cast<int32_t>(sizeof(Coord))) - 1) {
    return true;
  }
  // Ends must rise strictly from at least 1. With 7 points, ends 4 and 7 pass, while 4 and 4, or 4
  // and 6, skip the polygon. Skipping returns true so that the output goes on. Passing also means
  // there are no more contours than points, which keeps the sizes below from overflowing.
  for (int32_t k = 0, last = 0; k < poly.contours; ++k) {
    if (poly.contourEnds[k] <= last || poly.contourEnds[k] > poly.count) return true;
    last = poly.contourEnds[k];
  }
  if (poly.contourEnds[poly.contours - 1] != poly.count) return true;
  // Both arrays are 1-based with a zero entry at index 0, hence one extra element each and copies
  // that start at the second.
  tb::Handle ends = tb::NewHandleClear((poly.contours + 1) * static_cast<int32_t>(sizeof(int32_t)));
  tb::Handle coords = tb::NewHandleClear((poly.count + 1) * static_cast<int32_t>(sizeof(Coord)));
  if (ends == nullptr || coords == nullptr) {
    if (ends != nullptr) tb::DisposeHandle(ends);
    if (coords != nullptr) tb::DisposeHandle(coords);
    gLines.ok = false;
    return false;
  }
  std::memcpy(*ends + sizeof(int32_t), poly.contourEnds, static_cast<size_t>(poly.contours) * sizeof(int32_t));
  std::memcpy(*coords + sizeof(Coord), poly.points, static_cast<size_t>(poly.count) * sizeof(Coord));
  PictFillAttrs attrs{};
  attrs.pen = poly.hatch ? poly.pen2 : 0;
  attrs.outlinePen = poly.pen;
  attrs.fill = poly.fill;
  attrs.pointCount = poly.count;
  attrs.contourCount = poly.contours;
  gLines.ok = AddPictFill(coords, ends, nullptr, attrs, poly.areaPt);
  return gLines.ok;
}

int16_t EndLineCollect(bool commit) {
  // The remaining lines need the data still active, so they are flushed before EndPictData. A
  // failed flush turns the commit into a drop, with result 1.
  const bool ok = gLines.ok && commit && FlushLines();
  const int16_t result = EndPictData(ok);
  if (gLines.buffer != nullptr) tb::DisposeHandle(gLines.buffer);
  gLines = LineCollect{};
  return result;
}
