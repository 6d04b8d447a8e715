/*
 * Captures the primitives of a plan or 3D drawing pass and assembles them into one sectioned file.
 * WritePQDrawingOfView redirects the drawing target and opens the capture; the drawers' calls then
 * append fixed-size records to one temporary file per kind, while texts, points and pictures
 * become numbered heap items with offset tables. The sections are copied out after the pass,
 * because each head needs its final length. The state is shared through gCap, and the write-error
 * flag makes later appends do nothing after a first failure, so callers test it once at the end.
 */
#include "addons/pq_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "addons/linked_views.h"
#include "addons/pq_drawing.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/draw_modes.h"
#include "base/file_layer.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "attributes/attr_blocks_io.h"
#include "database/elem_ind_checks.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/plan_stream.h"
#include "database/record_store.h"
#include "output/font_registry.h"
#include "plandraw/plan_redraw.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "M/store/vect_out_opts.h"
#include "views3d/output/vect_out.h"
#include "windows/extent_services.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

// Has to match the PQFile values, which run from 0 to 22 and index gCap.files.
constexpr int kPQTempCount = 23;
// Bytes a temporary file gathers in memory before AppendTemp writes them out. Whatever stays below
// this amount reaches the disk through FlushTemp.
constexpr size_t kPQFlushAt = 64 * 1024;
constexpr int16_t kPQLayerTexts = 1030;
constexpr uint32_t kPlotType = 0x504C4F54;  // 'PLOT'

// The temporary files by role.
enum PQFile : int {
  // The value is both the index into gCap.files and the number in the file's name, so kFHeap1 is
  // PQTemp.9. Heap numbers and file numbers differ, which is why the heap functions take both.
  kFHot = 0, kFLine = 1, kFCirc = 2, kFArc = 3, kFText = 4, kFHeap5 = 5, kFOff156 = 6, kFArrow = 7, kFFill = 8,
  kFHeap1 = 9, kFHeap2 = 10, kFHeap3 = 11, kFOff158 = 12, kFPict = 13, kFHeap4 = 14, kFOff160 = 15, kFSpline = 16,
  kFHeap6 = 17, kFHeap7 = 18, kFOff162 = 19, kFGroup = 20, kFHeap8 = 21, kFOff164 = 22,
};

// Record counters by section.
enum PQCounter : int { kCHot, kCLine, kCCirc, kCArc, kCText, kCArrow, kCFill, kCPict, kCSpline, kCGroup, kCCount };

struct TempFile {
  int fd = -1;
  std::vector<uint8_t> pending;  // bytes not yet written to fd
};

// One level of the group stack. Primitives written at this level take inner as their group and
// outer as their topmost group, 0 for none; count is the number of primitives and non-empty nested
// groups put into it so far.
struct GroupEntry {
  int32_t outer;
  int32_t inner;
  int32_t count;
};

// Everything one capture run holds. OpenPQCapture replaces it with a fresh value, so counters,
// heap sizes and stack start anew with each run.
struct CaptureState {
  bool open = false;
  std::string folder;  // the run's own folder of temporary files
  TempFile files[kPQTempCount];
  int32_t records[kCCount] = {};
  // Items of the heaped sections 156, 158, 160, 162, 164, and the sizes of heaps 1 .. 8.
  int32_t items156 = 0, items158 = 0, items160 = 0, items162 = 0, items164 = 0;
  int32_t heapSize[9] = {};
  // Group stack: entry 0 the element level; depth the open automatic groups.
  std::vector<GroupEntry> stack;
  int32_t depth = 0;
  int32_t autoCounter = 0;
  // A layer index that replaces the layer of each primitive while it is 0 or more; -1 lets the
  // primitive's own layer through.
  int16_t layerOverride = -1;
  int16_t elemLayer = 1;  // the layer of the element whose primitives follow
};

CaptureState gCap;

// Data is queued and written in large blocks. The call does nothing once an error is flagged, so a
// file is never continued after a gap; a file that failed to open raises the flag at its first
// append.
void AppendTemp(int file, const void* data, size_t n) {
  if (PQWriteError() != 0 || !gCap.open || n == 0) return;
  TempFile& f = gCap.files[file];
  if (f.fd < 0) {
    PQWriteError() = 1;
    return;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  f.pending.insert(f.pending.end(), p, p + n);
  if (f.pending.size() < kPQFlushAt) return;
  size_t done = 0;
  while (done < f.pending.size()) {
    const ssize_t w = ::write(f.fd, f.pending.data() + done, f.pending.size() - done);
    // An interrupted write is repeated from the same position, and a short write goes on with the
    // remaining bytes. Zero bytes written counts as a failure, since the loop would otherwise not
    // end.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      PQWriteError() = 1;
      break;
    }
    done += static_cast<size_t>(w);
  }
  f.pending.clear();
}

// Has to run before a temporary file is copied, because its last bytes may still be in memory.
// After an error the pending bytes are dropped unwritten.
void FlushTemp(int file) {
  TempFile& f = gCap.files[file];
  if (f.pending.empty()) return;
  if (f.fd >= 0 && PQWriteError() == 0) {
    size_t done = 0;
    while (done < f.pending.size()) {
      const ssize_t w = ::write(f.fd, f.pending.data() + done, f.pending.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        PQWriteError() = 1;
        break;
      }
      done += static_cast<size_t>(w);
    }
  }
  f.pending.clear();
}

// A record count, item count or heap size that would leave its int32 field sets the write-error flag.
bool Grow(int32_t* value, int64_t by) {
  // The sum is formed in 64 bits so that it can be compared before narrowing. On failure the value
  // stays as it was, and the caller must leave out the record or item it was counting.
  const int64_t next = int64_t{*value} + by;
  if (next > std::numeric_limits<int32_t>::max()) {
    PQWriteError() = 1;
    return false;
  }
  *value = static_cast<int32_t>(next);
  return true;
}

// Appends an item of number number to a heap; its offset-table entry (from the heap head) is
// returned, -1 when it could not be added.
int32_t PutPQHeapItem(int heap, int file, int32_t number, const void* data, int32_t length) {
  if (length < 0 || length > std::numeric_limits<int32_t>::max() - kPQItemHeadSize) {
    PQWriteError() = 1;
    return -1;
  }
  // The old heap size is the place of the new item's head. The returned entry points behind that
  // head, at the data: an item placed at 272 gets the entry 272 + kPQItemHeadSize.
  const int32_t at = gCap.heapSize[heap];
  if (!Grow(&gCap.heapSize[heap], int64_t{kPQItemHeadSize} + length)) return -1;
  uint8_t head[kPQItemHeadSize];
  PQPut32(head, 0, number);
  // The stored length includes the item's own head.
  PQPut32(head, 4, length + kPQItemHeadSize);
  AppendTemp(file, head, sizeof head);
  AppendTemp(file, data, static_cast<size_t>(length));
  return at + kPQItemHeadSize;
}

void PutOffsets(int file, const int32_t* entries, int n) {
  // Room for four entries; the largest group used here is the three of a fill.
  uint8_t buf[16];
  for (int k = 0; k < n; ++k) PQPut32(buf, 4 * static_cast<size_t>(k), entries[k]);
  AppendTemp(file, buf, 4 * static_cast<size_t>(n));
}

// Starts a heap: size 8 for its head, item 0 of 256 zero bytes.
void InitPQHeap(int heap, int file) {
  // The heap head is counted in the size but not written to the temporary file, so offsets run
  // ahead of the file position by kPQHeapHeadSize. PutPQHeap receives the full size together with
  // the file.
  gCap.heapSize[heap] = kPQHeapHeadSize;
  const uint8_t zero[kPQItemZeroSize] = {};
  PutPQHeapItem(heap, file, 0, zero, kPQItemZeroSize);
}

// Also copes with a partly opened set: unopened files still have fd -1, and unlinking a missing
// name merely fails. The folder goes last because rmdir needs it empty.
void CloseTempFiles() {
  for (int i = 0; i < kPQTempCount; ++i) {
    TempFile& f = gCap.files[i];
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    f.pending.clear();
    f.pending.shrink_to_fit();
    if (!gCap.folder.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "PQTemp.%d", i);
      ::unlink((gCap.folder + "/" + name).c_str());
    }
  }
  if (!gCap.folder.empty()) ::rmdir(gCap.folder.c_str());
  gCap.folder.clear();
}

// Makes the run's folder of temporary files (exclusively, 0700) and the 23 files in it; any failure
// sets the write-error flag and stops opening.
void OpenPQTempFiles() {
  const std::string parent = emu::GetRunTempFolderPath();
  if (parent.empty()) {
    PQWriteError() = 1;
    return;
  }
  std::string tmpl = parent + "/PQTemp.XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> path(tmpl.begin(), tmpl.end());
  path.push_back('\0');
  if (::mkdtemp(path.data()) == nullptr) {
    PQWriteError() = 1;
    return;
  }
  // Stored before the files are opened, so that CloseTempFiles can remove the folder even when one
  // of them fails.
  gCap.folder = path.data();
  for (int i = 0; i < kPQTempCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PQTemp.%d", i);
    const std::string file = gCap.folder + "/" + name;
    gCap.files[i].fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (gCap.files[i].fd < 0) {
      PQWriteError() = 1;
      return;
    }
  }
}

bool HasStack() { return gCap.open && !gCap.stack.empty(); }

// Every primitive header passes its layer through here, which is how the derived layers reach the
// records without the drawers knowing of them.
int16_t Layer(int16_t layer) { return gCap.layerOverride >= 0 ? gCap.layerOverride : layer; }

// Writes a group record (and its extra data into heap 8).
void PutPQGroup(int32_t own, int32_t outer, int32_t enclosing, const char* name, tb::Handle info) {
  // A fixed record of 56 bytes: own group at 4, topmost group at 8, name at 16, enclosing group at
  // 48 and the number of the extra data at 52. That number stays 0 without extra data, and the
  // 32-byte name field keeps at least one closing zero.
  uint8_t r[56] = {};
  r[0] = 1;
  PQPut16(r, 2, 1);
  PQPut32(r, 4, own);
  PQPut32(r, 8, outer);
  if (name != nullptr) std::memcpy(r + 16, name, strnlen(name, 31));
  PQPut32(r, 48, enclosing);
  if (info != nullptr && *info != nullptr) {
    const int32_t size = tb::GetHandleSize(info);
    // The lengths are scaled in a copy, so the caller's handle keeps its values. The scaling loop
    // stops early when the data is shorter than six doubles.
    std::vector<uint8_t> copy(static_cast<size_t>(std::max(size, 0)));
    if (size > 0) std::memcpy(copy.data(), *info, copy.size());
    // The first six doubles of the group data are model lengths.
    for (size_t k = 0; k < 6 && (k + 1) * 8 <= copy.size(); ++k) {
      double d = 0.0;
      std::memcpy(&d, copy.data() + 8 * k, 8);
      d *= 1000.0;
      std::memcpy(copy.data() + 8 * k, &d, 8);
    }
    if (Grow(&gCap.items164, 1)) {
      const int32_t number = gCap.items164;
      const int32_t offset = PutPQHeapItem(8, kFHeap8, number, copy.data(), static_cast<int32_t>(copy.size()));
      PutOffsets(kFOff164, &offset, 1);
      PQPut32(r, 52, number);
    }
  }
  if (Grow(&gCap.records[kCGroup], 1)) AppendTemp(kFGroup, r, sizeof r);
}

// The group stack with entry 0, the automatic counter from the plan's largest group id, and one
// record for every live user group that is in force.
void InitPQGroupStack() {
  gCap.stack.assign(20, GroupEntry{0, 0, 0});
  gCap.depth = 0;
  // Counting on from the largest existing id keeps automatic groups from sharing a number with a
  // user group.
  gCap.autoCounter = std::max<int32_t>(GetMaxGroupId(), 0);
  const int32_t n = GetElemCount(kGroupType, nullptr, true);
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* h = GetGroupRec(i);
    if (h == nullptr || h->state <= 0 || IsGroupSuspended(h->group)) continue;
    Group g;
    std::memcpy(&g, h, sizeof g);
    tb::Handle info = nullptr;
    if (g.grInfo > 0) GetGrInMemo(g.grInfo, &info);
    char name[32] = {};
    std::memcpy(name, g.name, 31);
    PutPQGroup(g.head.group, g.head.topGroup, g.parent, name, info);
    // The extra data fetched for each group belongs to this loop; PutPQGroup has copied it by now.
    if (info != nullptr) tb::DisposeHandle(info);
  }
}

void Spin() { SpinCursorFwd(); }

// The record counts and sizes of one section, for its head.
int32_t SectionLength(int16_t id) {
  // Each factor has to equal the size of the record array in the matching Put function, or the
  // section head would disagree with the bytes that follow it. The sums are 64-bit and tested once
  // at the end.
  const auto rec = [](int c) { return int64_t{gCap.records[c]}; };
  int64_t len = 0;
  switch (id) {
    case kPQSectHotspots: len = 32 * rec(kCHot); break;
    case kPQSectLines: len = 64 * rec(kCLine); break;
    case kPQSectCircles: len = 56 * rec(kCCirc); break;
    case kPQSectArcs: len = 80 * rec(kCArc); break;
    case kPQSectArrows: len = 72 * rec(kCArrow); break;
    // A heaped section adds its offset table, including the entry of item 0, and its heap sizes.
    // The last constant is 8 bytes for the two item counts, 4 for the table size and 4 for each
    // heap: 16, 20 or 24 for one, two or three heaps.
    case kPQSectTexts: len = 176 * rec(kCText) + 4 * int64_t{gCap.items156} + 4 + gCap.heapSize[5] + 16; break;
    case kPQSectFills:
      len = 112 * rec(kCFill) + 12 * int64_t{gCap.items158} + 12 + gCap.heapSize[1] + gCap.heapSize[2] +
            gCap.heapSize[3] + 24;
      break;
    case kPQSectPictures: len = 64 * rec(kCPict) + 4 * int64_t{gCap.items160} + 4 + gCap.heapSize[4] + 16; break;
    case kPQSectSplines:
      len = 40 * rec(kCSpline) + 8 * int64_t{gCap.items162} + 8 + gCap.heapSize[6] + gCap.heapSize[7] + 20;
      break;
    case kPQSectGroups: len = 56 * rec(kCGroup) + 4 * int64_t{gCap.items164} + 4 + gCap.heapSize[8] + 16; break;
    default: break;
  }
  if (len > std::numeric_limits<int32_t>::max()) {
    PQWriteError() = 1;
    return 0;
  }
  return static_cast<int32_t>(len);
}

// One section: head, for heaped sections the two item counts, the heaps, the table size and the
// table, then the records.
void PutSection(int16_t refNum, int16_t id, int counter, int recFile, int32_t items, const int* heaps,
                const int* heapFiles, int nHeaps, int offFile, int entriesPerItem) {
  // A section without records is left out entirely, head included.
  if (gCap.records[counter] == 0 || PQWriteError() != 0) return;
  PutPQSectHead(id, SectionLength(id), refNum);
  if (nHeaps > 0) {
    uint8_t counts[8];
    PQPut32(counts, 0, items);
    PQPut32(counts, 4, items);
    PutPQBytes(refNum, 8, counts);
    for (int k = 0; k < nHeaps; ++k) {
      FlushTemp(heapFiles[k]);
      PutPQHeap(refNum, static_cast<uint8_t>(heaps[k]), gCap.heapSize[heaps[k]], gCap.files[heapFiles[k]].fd);
    }
    // One entry group more than there are items, because OpenPQCapture already put a zero group
    // for item 0. Five fills with three entries each give 4 * 3 * 6 = 72 bytes, the same as 12 * 5
    // + 12 in SectionLength.
    const int64_t table = 4 * int64_t{entriesPerItem} * (int64_t{items} + 1);
    if (table > std::numeric_limits<int32_t>::max()) {
      PQWriteError() = 1;
      return;
    }
    uint8_t size[4];
    PQPut32(size, 0, static_cast<int32_t>(table));
    PutPQBytes(refNum, 4, size);
    FlushTemp(offFile);
    CopyPQTempFile(refNum, gCap.files[offFile].fd);
  }
  FlushTemp(recFile);
  CopyPQTempFile(refNum, gCap.files[recFile].fd);
  Spin();
}

// Resolves the arcs of a polygon into points: every arc edge becomes points along the arc (at most
// 10 degrees apart), with the contour ends moved to match. Points 1 .. n in, 1 .. m out.
void FlattenPolygon(const Coord* coords, const int32_t* ends, int32_t nContours, const PolyArc* arcs, int32_t nArcs,
                    std::vector<Coord>* outPts, std::vector<int32_t>* outEnds) {
  // Index 0 is a placeholder in both arrays, so points and contour ends keep their numbering from
  // 1.
  outPts->assign(1, Coord{0.0, 0.0});
  outEnds->assign(1, 0);
  int32_t from = 1;
  for (int32_t c = 0; c < nContours; ++c) {
    const int32_t last = ends[c + 1];
    for (int32_t i = from; i <= last; ++i) {
      const PolyArc* arc = nullptr;
      // An arc belongs to the edge from point i - 1 to point i. The first point of a contour has
      // no edge leading to it, and i > from keeps it from being joined to the previous contour.
      for (int32_t a = 0; a < nArcs && i > from; ++a) {
        if (arcs[a].endInd == i && arcs[a].begInd == i - 1) arc = &arcs[a];
      }
      if (arc != nullptr && std::fabs(arc->arcAng) > 1e-9) {
        const Coord p = coords[i - 1], q = coords[i];
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double half = std::hypot(dx, dy) / 2.0;
        if (half > 0.0) {
          // The signed distance from the middle of the chord to the centre. For p (1, 0), q (0, 1)
          // and an angle of +90 degrees, half and d are both about 0.7071, and the centre comes
          // out at (0, 0). A negative angle puts the centre on the other side.
          const double d = half / std::tan(arc->arcAng / 2.0);
          const Coord centre{(p.x + q.x) / 2.0 - d * dy / (2.0 * half), (p.y + q.y) / 2.0 + d * dx / (2.0 * half)};
          // An arc of 45 degrees gives ceil(4.5) = 5 steps and so 4 points between its ends; even
          // a very flat arc gets one middle point. The end point itself is added after the branch,
          // unrotated, so it stays exact.
          const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(arc->arcAng) / (std::numbers::pi / 18.0))));
          for (int s = 1; s < steps; ++s) {
            const double t = arc->arcAng * s / steps;
            const double vx = p.x - centre.x, vy = p.y - centre.y;
            outPts->push_back(Coord{centre.x + vx * std::cos(t) - vy * std::sin(t),
                                    centre.y + vx * std::sin(t) + vy * std::cos(t)});
          }
        }
      }
      outPts->push_back(coords[i]);
    }
    // The new end is the last index written so far, which has moved up by the arc points inserted
    // in this and earlier contours.
    outEnds->push_back(static_cast<int32_t>(outPts->size()) - 1);
    from = last + 1;
  }
}

// The derived layer's name: text 12 (flag set) or 13 of list 1030 as a format with the layer's name.
std::string DerivedLayerName(const char* layerName, bool flag) {
  char format[256] = "";
  // A missing text, or one without a place for the name, is replaced by a built-in pattern: layer
  // Outer with the flag set becomes "Outer (openings)".
  if (!GetIndStr(format, kPQLayerTexts, flag ? 12 : 13) || std::strstr(format, "%s") == nullptr) {
    std::snprintf(format, sizeof format, "%s", flag ? "%s (openings)" : "%s (walls)");
  }
  // Only one conversion, a text one, is let through: the format comes from the resources.
  const char* conv = std::strstr(format, "%s");
  std::string name = std::string(static_cast<const char*>(format), conv) + layerName + std::string(conv + 2);
  // The layer name is handled with 31 characters elsewhere in this code, so the comparison by name
  // in PQSetDerivedLayer needs the same cut.
  if (name.size() > 31) name.resize(31);
  return name;
}

// Adds the new layer to every consistent layer combination, with the flags the combination gives the
// layer it derives from.
void PQAddLayerToCombos(int16_t fromLayer, int16_t newLayer) {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayerComb, &max) != 0) return;
  for (int16_t c = 1; c <= max; ++c) {
    const char* rec = GetAttrRec(kAttrLayerComb, c);
    if (rec == nullptr) continue;
    LayerCombRec comb;
    std::memcpy(&comb, rec, sizeof comb);
    // The record must be exactly as long as its entry count says before entries are read from it
    // or appended; others are left alone.
    if (comb.lNumb < 0 || comb.head.length != 56 + 8 * int32_t{comb.lNumb}) continue;
    int16_t flags = 0;
    for (int16_t e = 0; e < comb.lNumb; ++e) {
      LayerCombEntry entry;
      std::memcpy(&entry, rec + 56 + 8 * e, sizeof entry);
      // A combination that lacks the source layer gives the new one flags 0.
      if (entry.lInd == fromLayer) flags = entry.lFlags;
    }
    if (comb.lNumb == std::numeric_limits<int16_t>::max()) continue;
    // One more entry of 8 bytes: a combination of three layers grows from 80 to 88. The larger
    // record is built in a separate block, and the stored one is changed through ModifyAttr.
    const int32_t newLen = comb.head.length + 8;
    tb::Ptr copy = tb::NewPtrClear(newLen);
    if (copy == nullptr) continue;
    std::memcpy(copy, rec, static_cast<size_t>(comb.head.length));
    LayerCombEntry added{newLayer, flags, 0};
    std::memcpy(copy + comb.head.length, &added, sizeof added);
    LayerCombRec* head = reinterpret_cast<LayerCombRec*>(copy);
    head->head.length = newLen;
    head->lNumb = static_cast<int16_t>(comb.lNumb + 1);
    ModifyAttr(kAttrLayerComb, copy);
    tb::DisposePtr(copy);
  }
}

// The layer flags of every layer, set by a function of the index and the flags.
template <typename F>
void ForEachLayer(const char* diag, F f) {
  int16_t max = 0;
  const int16_t err = GetAttrMaxInd(kAttrLayer, &max);
  if (err != 0) {
    char msg[96];
    std::snprintf(msg, sizeof msg, diag, err);
    WriteDebugMsg(msg);
    return;
  }
  for (int16_t i = 1; i <= max; ++i) {
    char* rec = GetAttrRec(kAttrLayer, i);
    if (rec == nullptr) continue;
    AttrRecHeader head;
    std::memcpy(&head, rec, sizeof head);
    head.flags = f(i, head.flags);
    // The checksum is computed from the record itself, so the new flags must be in it first; the
    // second copy then stores the checksum.
    std::memcpy(rec, &head, sizeof head);
    head.checkSum = CalcAttrChecksum(rec);
    std::memcpy(rec, &head, sizeof head);
  }
}

}  // namespace

bool PQCapturing() { return gCap.open; }
int32_t PQGroupDepth() { return gCap.depth; }

// Returns false when a capture is already open. A failure to make the files does not show in the
// result but in the write-error flag, which is cleared just before they are opened.
bool OpenPQCapture() {
  if (gCap.open) return false;
  gCap = CaptureState{};
  // Has to be set before the heaps are started, because AppendTemp ignores data while the capture
  // is closed.
  gCap.open = true;
  PQWriteError() = 0;
  OpenPQTempFiles();
  InitPQHeap(5, kFHeap5);
  // The zero entries stand for item 0 of each table: one per item for texts, pictures and group
  // data, two for splines and three for fills, matching the entries added with each later item.
  const int32_t zero[3] = {0, 0, 0};
  PutOffsets(kFOff156, zero, 1);
  InitPQHeap(1, kFHeap1);
  InitPQHeap(2, kFHeap2);
  InitPQHeap(3, kFHeap3);
  PutOffsets(kFOff158, zero, 3);
  InitPQHeap(4, kFHeap4);
  PutOffsets(kFOff160, zero, 1);
  InitPQHeap(6, kFHeap6);
  InitPQHeap(7, kFHeap7);
  PutOffsets(kFOff162, zero, 2);
  InitPQHeap(8, kFHeap8);
  PutOffsets(kFOff164, zero, 1);
  gCap.layerOverride = -1;
  InitPQGroupStack();
  return true;
}

// Needs the capture still open, as it copies from the temporary files. Emptying the stack first
// ends group tracking, so late group calls change nothing. The order of the calls is the order of
// the sections in the file.
void WritePQSections(int16_t refNum) {
  gCap.stack.clear();
  const int heap5[] = {5}, file5[] = {kFHeap5};
  const int heaps158[] = {1, 2, 3}, files158[] = {kFHeap1, kFHeap2, kFHeap3};
  const int heap4[] = {4}, file4[] = {kFHeap4};
  const int heaps162[] = {6, 7}, files162[] = {kFHeap6, kFHeap7};
  const int heap8[] = {8}, file8[] = {kFHeap8};
  PutSection(refNum, kPQSectHotspots, kCHot, kFHot, 0, nullptr, nullptr, 0, 0, 0);
  PutSection(refNum, kPQSectLines, kCLine, kFLine, 0, nullptr, nullptr, 0, 0, 0);
  PutSection(refNum, kPQSectCircles, kCCirc, kFCirc, 0, nullptr, nullptr, 0, 0, 0);
  PutSection(refNum, kPQSectArcs, kCArc, kFArc, 0, nullptr, nullptr, 0, 0, 0);
  PutSection(refNum, kPQSectTexts, kCText, kFText, gCap.items156, heap5, file5, 1, kFOff156, 1);
  PutSection(refNum, kPQSectArrows, kCArrow, kFArrow, 0, nullptr, nullptr, 0, 0, 0);
  PutSection(refNum, kPQSectFills, kCFill, kFFill, gCap.items158, heaps158, files158, 3, kFOff158, 3);
  PutSection(refNum, kPQSectPictures, kCPict, kFPict, gCap.items160, heap4, file4, 1, kFOff160, 1);
  PutSection(refNum, kPQSectSplines, kCSpline, kFSpline, gCap.items162, heaps162, files162, 2, kFOff162, 2);
  PutSection(refNum, kPQSectGroups, kCGroup, kFGroup, gCap.items164, heap8, file8, 1, kFOff164, 1);
}

void ClosePQCapture() {
  CloseTempFiles();
  gCap.stack.clear();
  gCap.open = false;
  gCap.layerOverride = -1;
}

// Fills the start common to the drawn primitives: pen byte at 0, layer at 2, group at 4 and
// topmost group at 8. It also counts the primitive in the open group, so call it once per record;
// an automatic group with count 0 is later dropped.
void InitPQPrimHeader(uint8_t* rec, int8_t pen, int16_t layer) {
  rec[0] = static_cast<uint8_t>(pen);
  PQPut16(rec, 2, Layer(layer));
  if (!HasStack()) return;
  GroupEntry& top = gCap.stack[static_cast<size_t>(gCap.depth)];
  PQPut32(rec, 4, top.inner);
  PQPut32(rec, 8, top.outer);
  ++top.count;
}

void PutPQHotspot(const Hot* hot) {
  if (!gCap.open || hot == nullptr) return;
  uint8_t r[32] = {};
  InitPQPrimHeader(r, hot->head.state, hot->head.layer);
  // Plan coordinates in metres become millimetres by the factor 1000, here and in the other
  // records.
  PQPutD(r, 16, hot->pt.x * 1000.0);
  PQPutD(r, 24, hot->pt.y * 1000.0);
  if (Grow(&gCap.records[kCHot], 1)) AppendTemp(kFHot, r, sizeof r);
  Spin();
}

// Returns the arrow's number, counted from 1, for the line, arc or spline that uses it; 0 means no
// arrow. An arrow record has no group fields and is not counted in the open group.
int32_t PutPQArrow(const Arrow* arrow) {
  if (!gCap.open || arrow == nullptr) return 0;
  uint8_t r[72] = {};
  r[0] = static_cast<uint8_t>(arrow->head.state);
  r[1] = arrow->bytes112[0];
  r[8] = arrow->end1.kind;
  r[9] = arrow->end1.bytes1[0];
  // These values are passed on unscaled, unlike the coordinates of the other records.
  for (int k = 0; k < 3; ++k) PQPutD(r, 16 + 8 * static_cast<size_t>(k), arrow->end1.vals[k]);
  r[40] = arrow->end2.kind;
  r[41] = arrow->end2.bytes1[0];
  for (int k = 0; k < 3; ++k) PQPutD(r, 48 + 8 * static_cast<size_t>(k), arrow->end2.vals[k]);
  if (!Grow(&gCap.records[kCArrow], 1)) return 0;
  AppendTemp(kFArrow, r, sizeof r);
  return gCap.records[kCArrow];
}

void PutPQLineArrow(const Line* line, const Arrow* arrow) {
  if (!gCap.open || line == nullptr) return;
  // The arrow is stored first because its number goes into the line record. An arrow with a state
  // of 0 or less is treated as none.
  const int32_t arrowNo = arrow != nullptr && arrow->head.state > 0 ? PutPQArrow(arrow) : 0;
  uint8_t r[64] = {};
  InitPQPrimHeader(r, line->head.state, line->head.layer);
  PQPut16(r, 16, line->lineType);
  PQPut32(r, 20, arrowNo);
  PQPutD(r, 24, line->beg.x * 1000.0);
  PQPutD(r, 32, line->beg.y * 1000.0);
  PQPutD(r, 40, line->end.x * 1000.0);
  PQPutD(r, 48, line->end.y * 1000.0);
  if (Grow(&gCap.records[kCLine], 1)) AppendTemp(kFLine, r, sizeof r);
  Spin();
}

void PutPQLine(const Line* line) { PutPQLineArrow(line, nullptr); }

void PutPQCircle(const Arc* circle) {
  if (!gCap.open || circle == nullptr) return;
  uint8_t r[56] = {};
  InitPQPrimHeader(r, circle->head.state, circle->head.layer);
  PQPut16(r, 16, circle->lineType);
  PQPutD(r, 24, circle->centre.x * 1000.0);
  PQPutD(r, 32, circle->centre.y * 1000.0);
  PQPutD(r, 40, circle->radius * 1000.0);
  if (Grow(&gCap.records[kCCirc], 1)) AppendTemp(kFCirc, r, sizeof r);
  Spin();
}

void PutPQArc(const Arc* arc, const Arrow* arrow) {
  if (!gCap.open || arc == nullptr) return;
  const int32_t arrowNo = arrow != nullptr && arrow->head.state > 0 ? PutPQArrow(arrow) : 0;
  uint8_t r[80] = {};
  InitPQPrimHeader(r, arc->head.state, arc->head.layer);
  PQPut16(r, 16, arc->lineType);
  PQPut32(r, 20, arrowNo);
  PQPutD(r, 24, arc->centre.x * 1000.0);
  PQPutD(r, 32, arc->centre.y * 1000.0);
  // An arc is described by its centre and both end points, where a circle has a radius.
  PQPutD(r, 40, arc->beg.x * 1000.0);
  PQPutD(r, 48, arc->beg.y * 1000.0);
  PQPutD(r, 56, arc->end.x * 1000.0);
  PQPutD(r, 64, arc->end.y * 1000.0);
  if (Grow(&gCap.records[kCArc], 1)) AppendTemp(kFArc, r, sizeof r);
  Spin();
}

namespace {

// A text's characters as an item of heap 5; its number, 0 when it could not be stored.
int32_t PutPQText(const char* chars, int32_t length) {
  // The number is taken before the item is added, so item numbers and offset entries advance
  // together. A failed item still gets its entry, as -1.
  if (!Grow(&gCap.items156, 1)) return 0;
  const int32_t number = gCap.items156;
  const int32_t offset = PutPQHeapItem(5, kFHeap5, number, chars, length);
  PutOffsets(kFOff156, &offset, 1);
  return number;
}

// Four x, y pairs from byte 96 to byte 159, directly before the text number at 160. The callers
// must pass upper left, upper right, lower left, lower right.
void PutCorners(uint8_t* r, const Coord corners[4]) {
  for (int k = 0; k < 4; ++k) {
    PQPutD(r, 96 + 16 * static_cast<size_t>(k), corners[k].x);
    PQPutD(r, 104 + 16 * static_cast<size_t>(k), corners[k].y);
  }
}

}  // namespace

void PutPQNote(const char* text, const Note& note) {
  if (!gCap.open) return;
  uint8_t r[176] = {};
  InitPQPrimHeader(r, note.head.state, note.head.layer);
  r[1] = 4;
  const double h = note.size, w = note.width, a = note.angle;
  const bool realFont = note.font >= 0;
  // The letters count as leaning when their slant is more than 10 degrees off upright. For fonts
  // numbered 0 or more the lean is kept in this byte, and the slant field below is set to upright.
  r[16] = realFont && std::fabs(note.slant - std::numbers::pi / 2.0) > 0.17453292519943295 ? 2 : 0;
  PQPut16(r, 18, note.font);
  PQPut16(r, 20, 1);
  const Coord pos{note.pos.x * 1000.0, note.pos.y * 1000.0};
  PQPutD(r, 24, pos.x);
  PQPutD(r, 32, pos.y);
  PQPutD(r, 40, h);
  PQPutD(r, 48, realFont ? h * 0.7 : h);
  PQPutD(r, 56, realFont ? h * 0.1 : 0.0);
  PQPutD(r, 64, h * 0.25);
  PQPutD(r, 72, a);
  PQPutD(r, 80, realFont ? std::numbers::pi / 2.0 : note.slant);
  // The corners in millimetres of the model: width and height in paper millimetres at the scale.
  const double s = std::max<int32_t>(CurDrawScale().denom, 1);
  const Coord lr{pos.x + w * s * std::cos(a), pos.y + w * s * std::sin(a)};
  // The height runs at a right angle to the text direction from the note's position, the lower
  // left corner; the upper right then completes the parallelogram.
  const Coord ul{pos.x + h * s * std::cos(a + std::numbers::pi / 2.0), pos.y + h * s * std::sin(a + std::numbers::pi / 2.0)};
  const Coord ur{lr.x + ul.x - pos.x, lr.y + ul.y - pos.y};
  const Coord corners[4] = {ul, ur, pos, lr};
  PutCorners(r, corners);
  const int32_t length = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
  PQPut32(r, 160, PutPQText(text != nullptr ? text : "", length));
  // At most 7 bytes, so byte 175, the last of the record, stays zero.
  std::memcpy(r + 168, note.suffix, strnlen(note.suffix, 7));
  if (Grow(&gCap.records[kCText], 1)) AppendTemp(kFText, r, sizeof r);
  Spin();
}

void PutPQWord(const Word& word, const Coord corners[4], const char* chars, int32_t textLen) {
  if (!gCap.open) return;
  uint8_t r[176] = {};
  InitPQPrimHeader(r, word.head.state, word.head.layer);
  r[1] = word.just == 1 ? 5 : word.just == -1 ? 6 : 4;
  const bool realFont = word.font >= 0;
  r[16] = realFont ? word.face : 0;
  const int anchor = word.anchorCode >= 1 && word.anchorCode <= 9 ? word.anchorCode : 0;
  // Turns the rows of the 3 by 3 anchor grid over: codes 1, 2, 3 become 6, 7, 8, codes 4 to 6
  // become 3 to 5, and 7 to 9 become 0 to 2. A code outside 1 to 9 gives 0, the same as code 7.
  r[17] = anchor != 0 ? static_cast<uint8_t>(3 * (2 - (anchor - 1) / 3) + (anchor - 1) % 3) : 0;
  PQPut16(r, 18, word.font);
  // The text as the block holds it: its lines joined by carriage returns.
  std::string text;
  int32_t lines = 1;
  const int32_t n = chars != nullptr ? std::max(textLen, 0) : 0;
  for (int32_t i = 0; i < n; ++i) {
    const char c = chars[i];
    if (c == '\n' || c == '\r') {
      text.push_back('\r');
      ++lines;
      // A carriage return with a line feed is one break: "A", CR, LF, "B" is stored with a single
      // return and counts two lines.
      if (c == '\r' && i + 1 < n && chars[i + 1] == '\n') ++i;
    } else {
      text.push_back(c);
    }
  }
  PQPut16(r, 20, static_cast<int16_t>(std::min<int32_t>(lines, std::numeric_limits<int16_t>::max())));
  const double h = word.textSize;
  const Coord ref = word.anchor;
  PQPutD(r, 24, ref.x * 1000.0);
  PQPutD(r, 32, ref.y * 1000.0);
  PQPutD(r, 40, h);
  PQPutD(r, 48, realFont ? h * 0.7 : h);
  PQPutD(r, 56, realFont ? h * 0.1 : 0.0);
  // A negative spacing is a multiple of the height and a positive one an addition in the height's
  // unit. With height 2, spacing -1.5 gives a pitch of 3 and a stored gap of 1, while spacing 0.5
  // gives 2.5 and a gap of 0.5.
  const double pitch = word.spacing < 0.0 ? -word.spacing * h : h + word.spacing;
  PQPutD(r, 64, pitch - h);
  PQPutD(r, 72, word.angle);
  PQPutD(r, 80, realFont ? std::numbers::pi / 2.0 : word.slant);
  if (corners != nullptr) {
    // The drawer hands the box corners clockwise from the lower left (lower left, upper left, upper
    // right, lower right) in metres; the record wants upper left, upper right, lower left, lower right.
    const Coord c[4] = {{corners[1].x * 1000.0, corners[1].y * 1000.0},
                        {corners[2].x * 1000.0, corners[2].y * 1000.0},
                        {corners[0].x * 1000.0, corners[0].y * 1000.0},
                        {corners[3].x * 1000.0, corners[3].y * 1000.0}};
    PutCorners(r, c);
  }
  PQPut32(r, 160, PutPQText(text.data(), static_cast<int32_t>(text.size())));
  if (Grow(&gCap.records[kCText], 1)) AppendTemp(kFText, r, sizeof r);
  Spin();
}

void PutPQFill(const PolySubRec* desc, int16_t layer, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
               const Coord* origin, double angle, uint8_t mode, const uint16_t* rgb) {
  if (!gCap.open || desc == nullptr || coords == nullptr || ends == nullptr) return;
  const int32_t nContours = desc->contourCount, nPoints = desc->pointCount;
  // The contour ends must start at 0, finish at the point count and not fall in between, because
  // FlattenPolygon uses them as indexes into coords. A polygon that breaks this is left out
  // without raising the write error.
  if (nContours < 1 || nPoints < 1 || ends[0] != 0 || ends[nContours] != nPoints) return;
  for (int32_t c = 1; c <= nContours; ++c) {
    if (ends[c] < ends[c - 1]) return;
  }
  std::vector<Coord> pts;
  std::vector<int32_t> outEnds;
  FlattenPolygon(coords, ends, nContours, arcs, arcs != nullptr ? std::max(desc->arcCount, 0) : 0, &pts, &outEnds);
  // Counted after the arcs are resolved, so it can exceed the descriptor's point count; the
  // placeholder at index 0 is not included.
  const int32_t n = static_cast<int32_t>(pts.size()) - 1;
  Box box{0.0, 0.0, 0.0, 0.0};
  for (Coord& p : pts) p = Coord{p.x * 1000.0, p.y * 1000.0};
  pts[0] = Coord{0.0, 0.0};
  for (int32_t i = 1; i <= n; ++i) {
    const Coord& p = pts[static_cast<size_t>(i)];
    // The first real point starts the box. Starting from zeros would stretch the box to the origin
    // for a polygon lying far from it.
    if (i == 1) box = Box{p.x, p.y, p.x, p.y};
    box.xMin = std::min(box.xMin, p.x);
    box.yMin = std::min(box.yMin, p.y);
    box.xMax = std::max(box.xMax, p.x);
    box.yMax = std::max(box.yMax, p.y);
  }
  if (!Grow(&gCap.items158, 1)) return;
  const int32_t number = gCap.items158;
  // Points and contour ends go to heaps 1 and 2 under the same number. No item is put into heap 3
  // here, so its entry is -1.
  const int32_t entries[3] = {
      PutPQHeapItem(1, kFHeap1, number, pts.data(), static_cast<int32_t>(pts.size() * sizeof(Coord))),
      PutPQHeapItem(2, kFHeap2, number, outEnds.data(), static_cast<int32_t>(outEnds.size() * sizeof(int32_t))), -1};
  PutOffsets(kFOff158, entries, 3);
  uint8_t r[112] = {};
  InitPQPrimHeader(r, 1, layer);
  r[1] = rgb != nullptr ? 0x40 : 0;
  r[16] = desc->pen;
  r[17] = desc->pen2;
  r[18] = mode;
  PQPut16(r, 20, 1);
  PQPut16(r, 22, desc->fill);
  if (rgb != nullptr) {
    for (int k = 0; k < 3; ++k) std::memcpy(r + 24 + 2 * k, &rgb[k], 2);
  }
  PQPutD(r, 40, box.xMin);
  PQPutD(r, 48, box.yMin);
  PQPutD(r, 56, box.xMax);
  PQPutD(r, 64, box.yMax);
  if (origin != nullptr) {
    PQPutD(r, 72, origin->x * 1000.0);
    PQPutD(r, 80, origin->y * 1000.0);
  }
  PQPutD(r, 88, angle);
  PQPut32(r, 96, number);
  PQPut32(r, 100, n);
  PQPut32(r, 104, nContours);
  if (Grow(&gCap.records[kCFill], 1)) AppendTemp(kFFill, r, sizeof r);
  Spin();
}

void PutPQPicture(const PictObj* pict) {
  if (!gCap.open || pict == nullptr || pict->pict <= 0) return;
  tb::Handle data = nullptr;
  // A picture whose data cannot be fetched is left out. From here on the handle is this function's
  // to dispose, whether or not the item could be counted.
  if (!GetPictMemo(pict->pict, &data) || data == nullptr) return;
  const int32_t size = tb::GetHandleSize(data);
  if (Grow(&gCap.items160, 1)) {
    const int32_t number = gCap.items160;
    const int32_t offset = PutPQHeapItem(4, kFHeap4, number, *data, size);
    PutOffsets(kFOff160, &offset, 1);
    uint8_t r[64] = {};
    InitPQPrimHeader(r, 1, pict->head.layer);
    r[16] = pict->mirror;
    PQPut32(r, 20, number);
    PQPutD(r, 24, pict->angle);
    PQPutD(r, 32, pict->anchor.x * 1000.0);
    PQPutD(r, 40, pict->anchor.y * 1000.0);
    PQPutD(r, 48, pict->corner.x * 1000.0);
    PQPutD(r, 56, pict->corner.y * 1000.0);
    if (Grow(&gCap.records[kCPict], 1)) AppendTemp(kFPict, r, sizeof r);
  }
  tb::DisposeHandle(data);
}

void PutPQSpline(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count) {
  if (!gCap.open || spline == nullptr || points == nullptr || items == nullptr || count < 1) return;
  // Half the int32 range as the limit leaves room for the item head and keeps the byte counts
  // below from overflowing when narrowed.
  if (int64_t{count} * static_cast<int64_t>(sizeof(SplineDir)) > std::numeric_limits<int32_t>::max() / 2) {
    PQWriteError() = 1;
    return;
  }
  // Scaled copies: the caller's arrays stay as they are.
  std::vector<Coord> pts(points, points + count);
  std::vector<SplineDir> dirs(items, items + count);
  for (Coord& p : pts) p = Coord{p.x * 1000.0, p.y * 1000.0};
  // Just the two lengths of a direction entry are scaled with the points.
  for (SplineDir& d : dirs) {
    d.lenPrev *= 1000.0;
    d.lenNext *= 1000.0;
  }
  if (!Grow(&gCap.items162, 1)) return;
  const int32_t number = gCap.items162;
  const int32_t entries[2] = {
      PutPQHeapItem(6, kFHeap6, number, pts.data(), static_cast<int32_t>(pts.size() * sizeof(Coord))),
      PutPQHeapItem(7, kFHeap7, number, dirs.data(), static_cast<int32_t>(dirs.size() * sizeof(SplineDir)))};
  PutOffsets(kFOff162, entries, 2);
  int32_t arrowNo = 0;
  // The spline refers to its arrow by index, so the index is checked against the arrow table
  // before the record is copied.
  if (spline->arrow > 0 && IsInElemTable(kArrowType, spline->arrow)) {
    Arrow arrow;
    std::memcpy(&arrow, GetElemRec(kArrowType, spline->arrow), sizeof arrow);
    if (arrow.head.state > 0) arrowNo = PutPQArrow(&arrow);
  }
  uint8_t r[40] = {};
  InitPQPrimHeader(r, spline->head.state, spline->head.layer);
  r[16] = spline->bytes104[1];
  r[17] = spline->bytes104[0];
  PQPut16(r, 18, spline->lineType);
  PQPut32(r, 20, number);
  PQPut32(r, 24, arrowNo);
  if (Grow(&gCap.records[kCSpline], 1)) AppendTemp(kFSpline, r, sizeof r);
}

// Sets level 0 of the stack for the element whose primitives follow, so it belongs before them.
// Inside an open automatic group it changes nothing, since the outer element still owns the
// primitives; a groupable element there is reported as an error.
void PutPQBegGroup(ElemTypeCode type, const void* rec) {
  if (!HasStack() || rec == nullptr) return;
  ElemHead head{};
  std::memcpy(&head, rec, sizeof head);
  if (gCap.depth != 0) {
    if (IsGroupableType(type)) WriteDebugMsg("PQ save error: PutPQBegGroup: autogroup");
    return;
  }
  if (head.state <= 0) return;
  // Kept for PQPutPolyFill, whose parameters carry no layer.
  gCap.elemLayer = head.layer;
  GroupEntry& e = gCap.stack[0];
  // A suspended group counts as no group, in line with InitPQGroupStack, which writes no record
  // for it.
  if (IsGroupableType(type) && head.group != 0 && !IsGroupSuspended(head.group)) {
    e.outer = head.topGroup;
    e.inner = head.group;
  } else {
    e.outer = 0;
    e.inner = 0;
  }
  e.count = 0;
}

void PutPQBegAutoGroup() {
  if (!HasStack() || !GroupsInForce()) return;
  if (gCap.autoCounter == std::numeric_limits<int32_t>::max()) return;
  ++gCap.autoCounter;
  const GroupEntry& top = gCap.stack[static_cast<size_t>(gCap.depth)];
  // The topmost group is inherited, or the new group is its own topmost. From counter 40 and an
  // ungrouped element the first group is outer 41, inner 41, and one nested in it is outer 41,
  // inner 42. It is built as a value because the resize below can leave top dangling.
  const GroupEntry next{top.outer != 0 ? top.outer : gCap.autoCounter, gCap.autoCounter, 0};
  ++gCap.depth;
  if (static_cast<size_t>(gCap.depth) >= gCap.stack.size()) gCap.stack.resize(gCap.stack.size() + 20);
  gCap.stack[static_cast<size_t>(gCap.depth)] = next;
}

void PutPQEndAutoGroup() {
  if (!HasStack() || !GroupsInForce()) return;
  if (gCap.depth <= 0) {
    WriteDebugMsg("PQ save error: PutPQEndAutoGroup: actGroupStack <= 0");
    tb::SysBeep(1);
    return;
  }
  const GroupEntry top = gCap.stack[static_cast<size_t>(gCap.depth)];
  GroupEntry& below = gCap.stack[static_cast<size_t>(gCap.depth - 1)];
  // The record is written at the end, when it is known whether anything was put into the group. A
  // written group counts in the level below, so a group holding nothing but other groups is kept
  // as well. Continuing the numbers above, group 42 is written with enclosing 41, then 41 with
  // enclosing 0.
  if (top.count > 0) {
    PutPQGroup(top.inner, top.outer, below.inner, "", nullptr);
    ++below.count;
  }
  --gCap.depth;
}

// Sends the following primitives to a layer derived from the given one, until PQResetLayer. It
// starts from the saved layer record, reuses a layer that already has the derived name, and
// otherwise adds one; each failure falls back to the given layer, so the primitives are still
// written.
void PQSetDerivedLayer(int16_t layer, bool flag) {
  if (!gCap.open) return;
  tb::Ptr saved = nullptr;
  if (GetSavedAttr(kAttrLayer, layer, &saved) != 0 || saved == nullptr) {
    gCap.layerOverride = layer;
    return;
  }
  AttrRecHeader head;
  std::memcpy(&head, saved, sizeof head);
  char name[32] = {};
  std::memcpy(name, head.name, 31);
  const std::string derived = DerivedLayerName(name, flag);
  int16_t found = 0;
  if (FindAttrByName(kAttrLayer, derived.c_str(), &found) == 0 && found > 0) {
    gCap.layerOverride = found;
    tb::DisposePtr(saved);
    return;
  }
  std::memset(head.name, 0, sizeof head.name);
  std::memcpy(head.name, derived.data(), derived.size());
  std::memcpy(saved, &head, sizeof head);
  int16_t added = 0;
  if (AddAttrUniqueName(kAttrLayer, saved) == 0) {
    // The name is read back from the record because the add may have changed it to make it unique;
    // the lookup with that name gives the new index.
    std::memcpy(&head, saved, sizeof head);
    char addedName[32] = {};
    std::memcpy(addedName, head.name, 31);
    if (FindAttrByName(kAttrLayer, addedName, &added) != 0) added = 0;
  }
  tb::DisposePtr(saved);
  if (added <= 0) {
    gCap.layerOverride = layer;
    return;
  }
  gCap.layerOverride = added;
  // Done just for a newly added layer; a layer found by name does not get a second entry in the
  // combinations.
  PQAddLayerToCombos(layer, added);
}

void PQResetLayer() { gCap.layerOverride = -1; }

void PQShowAllLayers() {
  ForEachLayer("GetAttrMaxInd error=%d in PQShowAllLayers!",
               [](int16_t, uint16_t flags) { return static_cast<uint16_t>(flags & ~kLayerHidden); });
}

void PQRestoreLayerStates() {
  ForEachLayer("GetAttrMaxInd error=%d in PQRestoreLayerStates!", [](int16_t i, uint16_t flags) {
    tb::Ptr saved = nullptr;
    // A layer with no saved record, such as a derived one added during the drawing, keeps its
    // present flags.
    if (GetSavedAttr(kAttrLayer, i, &saved) != 0 || saved == nullptr) return flags;
    AttrRecHeader head;
    std::memcpy(&head, saved, sizeof head);
    tb::DisposePtr(saved);
    return head.flags;
  });
}

// The drawers' names.
void PutPQLineRec(const Line* line) { PutPQLine(line); }
void PutPQMarkerLine(const Line* line, const Arrow* markers) { PutPQLineArrow(line, markers); }
void PQPutPolyFill(const PolySubRec* desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                   int32_t flags) {
  // Just the low byte of the flags is kept as the mode, so 0x103 arrives as 3. No pattern origin,
  // angle or colour of its own is passed.
  PutPQFill(desc, gCap.elemLayer, coords, ends, arcs, nullptr, 0.0, static_cast<uint8_t>(flags & 0xFF), nullptr);
}
void PutPQNoteText(const char* text, const Note& note) { PutPQNote(text, note); }
void PutPQText(const Word& word, const Coord corners[4], const char* chars, int32_t textLen) {
  PutPQWord(word, corners, chars, textLen);
}

namespace {

// The fonts that live texts, labels and section markers use, as flags by font number + 1.
std::vector<uint8_t> UsedFontFlags() {
  // One flag for each font number from -1 to 32767: font -1 is entry 0 and 32767 is entry 32768.
  // Lower numbers are ignored, and so are elements with a state of 0 or less.
  std::vector<uint8_t> flags(32768 + 1, 0);
  const auto mark = [&flags](int16_t font) {
    if (font >= -1) flags[static_cast<size_t>(font + 1)] = 1;
  };
  const int32_t notes = GetElemCount(kNoteType, nullptr, true);
  for (int32_t i = 1; i <= notes; ++i) {
    Note n;
    std::memcpy(&n, GetElemRec(kNoteType, i), sizeof n);
    if (n.head.state > 0) mark(n.font);
  }
  const int32_t words = GetElemCount(kWordType, nullptr, true);
  for (int32_t i = 1; i <= words; ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (w.head.state > 0) mark(w.font);
  }
  const int32_t labels = GetElemCount(kLabelType, nullptr, true);
  for (int32_t i = 1; i <= labels; ++i) {
    Label l;
    std::memcpy(&l, GetElemRec(kLabelType, i), sizeof l);
    if (l.head.state > 0) mark(l.font);
  }
  return flags;
}

}  // namespace

int16_t WritePQDrawing(int16_t fileRef) { return WritePQDrawingOfView(fileRef, CurWinKind()); }

int16_t WritePQDrawingOfView(int16_t fileRef, int16_t viewKind) {
  tb::GrafPtr front = CurWin();
  const int16_t winKind = viewKind;
  const bool plan = winKind >= 20 && winKind <= 24;
  const bool view3D = winKind == 27 || winKind == 28;
  // A window that is neither plan nor 3D gives 0 with the file not even opened.
  if (front == nullptr || (!plan && !view3D)) return 0;
  if (gCap.open) return tb::fBsyErr;  // runs do not nest
  constexpr int16_t kWritePermission = 2;
  int16_t err = OpenFileRef(fileRef, kWritePermission);
  if (err != 0) return err;
  int16_t refNum = 0;
  GetFileRefRefNum(fileRef, &refNum);
  const PlanStreamState stream = SavePlanStream();
  ResetPlanStream();

  PQWriteError() = 0;
  const uint8_t savedRecording = gRecording();
  gRecording() = 0;
  const uint8_t savedTarget = gDrawTarget();
  // From here the drawers' output goes to the capture. The target and the recording flag are put
  // back at the end, since both are shared with ordinary drawing.
  gDrawTarget() = kTargetPagemonde;
  OpenPQCapture();
  // Saved before the drawing because derived layers are added to both blocks while it runs.
  // PQSetDerivedLayer and PQRestoreLayerStates also read these saved layers.
  const bool savedCombs = SaveAttrBlock(kAttrLayerComb) == 0;
  const bool savedLayers = SaveAttrBlock(kAttrLayer) == 0;
  PushCursor(kBusyCursorKind);

  if (plan) {
    LiveView& live = GetLiveView();
    // The clamp keeps the index inside the zoom history, including when its count is 0.
    const int32_t zoomAt = std::clamp<int32_t>(live.zoomCount, 1, kZoomHistoryLen) - 1;
    const Box savedZoom = live.zoomHist[zoomAt];
    // Comes before the extent is measured, so that the window transform is set with the hidden
    // layers already shown.
    if (PQAllLayers() != 0) PQShowAllLayers();
    Box extent{};
    GetDrawingExtent(false, &extent);
    live.zoomHist[zoomAt] = extent;
    const tb::Rect rect = GetWinDrawRect(reinterpret_cast<tb::WindowPtr>(front), 0);
    SetWindowTransform(&rect, &extent, front);
    DrwPlanElems(front);
    // Undone before the attribute sections are written, so the layers go into the file with their
    // own visibility.
    if (PQAllLayers() != 0) PQRestoreLayerStates();
    live.zoomHist[zoomAt] = savedZoom;
    SetWindowTransform(&rect, nullptr, front);
  }
  if (view3D) {
    // The 3D window's drawing through the model's vector output: its lines as line records (through
    // the line output of the Pagemonde target), its polygons to the layout fill receiver.
    const bool pieces = GetVectOutFlag();
    PutView3DToPQ(pieces ? 36 : 35, 1, nullptr, pieces);
  }

  char name[64] = "";
  GetFileRefName(fileRef, name);
  PutPQHeader(kPlotType, refNum, name);
  if (plan) PutPQDrawingInfo(refNum, winKind);
  // The records have to be copied out before the capture is closed, because closing deletes the
  // temporary files.
  WritePQSections(refNum);
  ClosePQCapture();

  if (PQWriteError() == 0) {
    const std::vector<uint8_t> fonts = UsedFontFlags();
    if (PutPQFonts(refNum, fonts.data(), static_cast<int32_t>(fonts.size())) != 0) PQWriteError() = 1;
  }
  const struct {
    AttrKind kind;
    int16_t section;
  } attrs[] = {{kAttrLineType, kPQSectLineTypes}, {kAttrPen, kPQSectPens}, {kAttrFill, kPQSectFills2},
               {kAttrLayer, kPQSectLayers}, {kAttrLayerComb, kPQSectLayerCombs}};
  for (const auto& a : attrs) {
    if (PQWriteError() != 0) break;
    const int16_t e = WriteAttrSection(refNum, 128, a.kind, a.section);
    // An attribute kind without a block is no error; its section is passed over.
    if (e != 0 && e != kAttrNoBlock) PQWriteError() = 1;
  }
  if (plan) {
    PutPQPlanViewInfo(refNum);
    PutPQWindowRect(refNum);
  } else {
    PutPQ3DViewInfo(refNum);
  }
  PutPQSectHead(kPQSectEnd, 0, refNum);
  err = CloseFileRef(fileRef);
  // An error from closing the file takes precedence; a failed write without one is reported as 1.
  if (err == 0 && PQWriteError() != 0) err = 1;

  PopCursor();
  // The restore call names no block, so the blocks come back in the reverse order of saving. This
  // also removes the derived layers again, after they have been written to the file.
  if (savedLayers) RestoreAttrBlock();
  if (savedCombs) RestoreAttrBlock();
  RestorePlanStream(stream);
  gDrawTarget() = savedTarget;
  gRecording() = savedRecording;
  PQWriteError() = 0;
  return err;
}
