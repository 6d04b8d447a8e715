/*
 * Turns an outline given by the user into a roof of stacked rings and stores it. InputOldRoof runs
 * the whole path: it checks the window and layers, takes a roof number, collects the outline, has
 * BuildOldRoofMesh make points and neighbour lists, writes these to a net block, and only then
 * stores, labels, draws and logs the record. Nothing is stored until every step that can fail has
 * passed, so a cancelled or oversized outline leaves no roof record. The point limit in
 * OldRoofPointsFit is tested before the mesh is built and again inside it.
 */
#include "tools/old_roof_tool.h"

#include <cmath>
#include <cstring>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "geom/elem_extents.h"
#include "settings/default_settings.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/poly_input.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kOldRoofTool = 10;
constexpr int16_t kTooManyPointsAlert = 450;
constexpr int16_t kPromptList = 520;
constexpr int16_t kRectPrompt = 24;
constexpr int16_t kRotRectPrompt = 23;
constexpr int16_t kVertexPrompt = 22;
// The record keeps at most six ring starts (five rings and one past the last) from byte 176, the
// ring count at 188 and the mesh's point count at 190.
constexpr int kRingStartsHeld = 6;
// The ring count is reached as entry 6 of rsv176, at byte 176 + 6 * 2 = 188, so a change of the
// record layout must stop the build here.
static_assert(offsetof(OldRoof, rsv176) == 176 && offsetof(OldRoof, pointCount) == 190);

// Returns how many prompts were pushed (two for the rotated rectangle, otherwise one), so that the
// caller pops exactly that number.
int PushOldRoofPrompts(int16_t method) {
  if (method == kPolyMethodRect || method == kPolyMethodRotRect) {
    PushPrompt(kPromptList, kRectPrompt, 0);
    if (method != kPolyMethodRotRect) return 1;
    PushPrompt(kPromptList, kRotRectPrompt, 0);
    return 2;
  }
  PushPrompt(kPromptList, kVertexPrompt, 1);
  return 1;
}

}  // namespace

// A negative length turns the vector round, which the mesh uses for clockwise outlines. The
// short-vector case also avoids a division by zero.
void SetVectLen(double* x, double* y, double length) {
  const double len = std::hypot(*x, *y);
  if (len < 0.001) {
    *x = length;
    *y = 0.0;
    return;
  }
  *x *= length / len;
  *y *= length / len;
}

// An argument may be null, so a caller with fewer than six handles can use it too.
void DisposeOldRoofWork(tb::Handle* h1, tb::Handle* h2, tb::Handle* h3, tb::Handle* h4, tb::Handle* h5,
                        tb::Handle* h6) {
  for (tb::Handle* h : {h1, h2, h3, h4, h5, h6})
    if (h != nullptr) KillHdl(h);
}

bool OldRoofPointsFit(int32_t n, int16_t levels) {
  // The range is tested before the division: a level count of -1 would make the divisor zero.
  if (levels < 0 || levels > kOldRoofMaxLevels) return false;
  // With 4 levels 255 / 5 = 51, so at most 50 outline points and 250 mesh points; with none, at
  // most 254.
  return 255 / (levels + 1) > n;
}

bool BuildOldRoofMesh(const std::vector<Coord>& outline, int16_t levels, OldRoofMesh* mesh) {
  const int32_t n = static_cast<int32_t>(outline.size());
  if (n < 3 || !OldRoofPointsFit(n, levels)) return false;
  const int32_t rings = levels + 1;
  const int32_t total = n * rings;
  mesh->points.assign(static_cast<size_t>(total) + 1, Coord{0.0, 0.0});
  for (int32_t k = 0; k < n; ++k) mesh->points[static_cast<size_t>(k) + 1] = outline[static_cast<size_t>(k)];

  // Turning (counter-clockwise: the sum is negative) and the shortest edge.
  double turn = 0.0, eMin = 100000000.0;
  for (int32_t i = 0; i < n; ++i) {
    const Coord& p = outline[static_cast<size_t>(i)];
    const Coord& q = outline[static_cast<size_t>((i + 1) % n)];
    turn += (q.y + p.y) * (q.x - p.x);
    eMin = std::min(eMin, std::hypot(q.x - p.x, q.y - p.y));
  }
  // The corner vectors below point to the left of the path, which is inwards only for a
  // counter-clockwise outline; the sign turns them for a clockwise one.
  const double sign = turn < 0.0 ? 1.0 : -1.0;
  std::vector<Coord> inset(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const Coord& prev = outline[static_cast<size_t>((i + n - 1) % n)];
    const Coord& p = outline[static_cast<size_t>(i)];
    const Coord& next = outline[static_cast<size_t>((i + 1) % n)];
    double inX = p.x - prev.x, inY = p.y - prev.y, outX = next.x - p.x, outY = next.y - p.y;
    SetVectLen(&inX, &inY, 1.0);
    SetVectLen(&outX, &outY, 1.0);
    // The sum of the two unit edge directions, turned left by a quarter, lies along the corner's
    // bisector. Without unit lengths the longer edge would pull it to its side.
    double vx = -(inY + outY), vy = inX + outX;
    // With 2 levels and a shortest edge of 10 the first step is (0.3 - 0.08) * 10 = 2.2. More
    // levels give smaller steps, so a corner's whole way inwards stays below half of the shortest
    // edge.
    SetVectLen(&vx, &vy, (0.3 - 0.04 * levels) * eMin * sign);
    inset[static_cast<size_t>(i)] = Coord{vx, vy};
  }
  for (int32_t j = 2; j <= rings; ++j) {
    for (int32_t k = 1; k <= n; ++k) {
      const Coord& below = mesh->points[static_cast<size_t>((j - 2) * n + k)];
      const Coord& v = inset[static_cast<size_t>(k - 1)];
      mesh->points[static_cast<size_t>((j - 1) * n + k)] = Coord{below.x + v.x, below.y + v.y};
    }
    // Each further step is a tenth shorter than the one before: 2.2, then 1.98.
    for (Coord& v : inset) {
      v.x *= 0.9;
      v.y *= 0.9;
    }
  }

  // Neighbours: the previous and next point of the ring, the same vertex of the ring above and of
  // the ring below.
  mesh->ends.assign(static_cast<size_t>(total) + 1, 0);
  mesh->neighbours.assign(1, 0);
  for (int32_t j = 1; j <= rings; ++j)
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t v = (j - 1) * n + k;
      const int32_t base = (j - 1) * n;
      mesh->neighbours.push_back(static_cast<int16_t>(base + (k == 1 ? n : k - 1)));
      mesh->neighbours.push_back(static_cast<int16_t>(base + (k == n ? 1 : k + 1)));
      if (j < rings) mesh->neighbours.push_back(static_cast<int16_t>(v + n));
      if (j > 1) mesh->neighbours.push_back(static_cast<int16_t>(v - n));
      // The end is taken after the point's last neighbour is added. For 4 points and 2 rings,
      // point 1 gets 4, 2, 5 and the end 3; point 2 starts behind that.
      mesh->ends[static_cast<size_t>(v)] = static_cast<int16_t>(mesh->neighbours.size() - 1);
    }
  return true;
}

void InputOldRoof(Coord click) {
  if (CurWinKind() != kWinKindPlan) return;
  OldRoofSettings& set = ToolDefaults().oldRoof;
  const bool labelled = AutoLabelOn(kAutoLabelRoofs);
  if (!CheckToolLayer(set.layer, kOldRoofTool) || (labelled && !CheckAutoLabelLayer(kAutoLabelRoofs))) return;
  const int32_t ind = NewOldRoofInd();
  if (ind <= 0) return;

  const int16_t method = GetToolMethods().oldRoofMethod;
  const int pushed = PushOldRoofPrompts(method);
  std::vector<Coord> outline;
  Coord start = click;
  const int32_t n = InputContour(&start, &outline, nullptr, method);
  // The prompts go before the result is looked at, so a cancelled input removes them as well.
  for (int i = 0; i < pushed; ++i) PopPrompt();
  if (n <= 0) return;
  outline.resize(static_cast<size_t>(n));

  // The level count comes from the settings, which a file may have filled with anything.
  const int16_t levels = set.levels;
  if (levels < 0 || levels > kOldRoofMaxLevels || !OldRoofPointsFit(n, levels)) {
    NoteAlertStr(kTooManyPointsAlert, 0, true);
    return;
  }
  OldRoofMesh mesh;
  if (!BuildOldRoofMesh(outline, levels, &mesh)) return;

  OldRoof rec;
  std::memset(&rec, 0, sizeof rec);
  // The settings are filled in first; the fields set after this line belong to this roof and must
  // not be overwritten by them.
  OldRoofFromSettings(&rec, set, true);
  rec.head.unId = GetNewUnId();
  rec.label = 0;
  const int16_t rings = static_cast<int16_t>(levels + 1);
  // Entry j is the last point of ring j, with one entry past the ring starts. For 4 points and 2
  // levels: 0, 4, 8, 12, then 3 rings and 12 points.
  for (int j = 0; j <= rings && j < kRingStartsHeld; ++j) rec.rsv176[j] = static_cast<int16_t>(j * n);
  rec.rsv176[kRingStartsHeld] = rings;
  rec.pointCount = static_cast<int16_t>(n * rings);

  const int32_t net = NewNetMemoInd();
  if (net <= 0) return;
  const void* const ptrs[4] = {mesh.points.data(), mesh.ends.data(), mesh.neighbours.data(), nullptr};
  // The sizes are in bytes and count the unused entry 0, so the 1-based numbers stay valid in the
  // stored block.
  const int32_t bytes[4] = {static_cast<int32_t>(mesh.points.size() * sizeof(Coord)),
                            static_cast<int32_t>(mesh.ends.size() * sizeof(int16_t)),
                            static_cast<int32_t>(mesh.neighbours.size() * sizeof(int16_t)), 0};
  if (!WriteNetMemo(net, nullptr, ptrs, bytes)) {
    SetMemoOwner(net, 0);
    return;
  }
  // The record must name its net block before it is stored, since the label, draw and log calls
  // get nothing but the roof's number.
  rec.pointBlock = net;
  rec.head.story = GetCurStory();
  UpdOldRoofExtent(&rec);
  PutOldRoofRec(ind, &rec);
  if (labelled) LabelOldRoof(ind);
  DrawNewElem(kOldRoofType, ind);
  IncElemIdText(set.idText);
  LogOneChangeStep(kOldRoofChange, ind);
}

void InstallOldRoofTool() { ToolRoutines().oldRoof = InputOldRoof; }
