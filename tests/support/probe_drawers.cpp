/*
 * Fills the drawer tables with functions that note the call and draw nothing, so that a test can
 * count and order the draws afterwards. The record is one list for the whole file and grows until
 * an install, a removal or ClearProbeDraws empties it.
 */
#include "probe_drawers.h"

#include <algorithm>
#include <utility>

#include "database/element_tables.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/quickdraw.h"

namespace {

std::vector<ProbeDraw> gDraws;

void Record(ElemTypeCode type, int32_t index, int16_t arg) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  gDraws.push_back({type, index, arg, gRemoving() != 0, gRecording() != 0, port, port != nullptr && port->pnVis < 0});
}

// A drawer is handed only index and argument, so the type is built into a separate instance for
// each table entry.
template <ElemTypeCode T>
void Probe(int32_t index, int16_t arg) {
  Record(T, index, arg);
}

template <int16_t... I>
void InstallAll(std::integer_sequence<int16_t, I...>) {
  (SetElemDrawer(static_cast<ElemTypeCode>(kFirstElemType + I), Probe<static_cast<ElemTypeCode>(kFirstElemType + I)>), ...);
}

}  // namespace

void InstallProbeDrawers() {
  // The + 1 takes in the last type: a first type of 1 and a last of 3 would give offsets 0, 1, 2
  // and so types 1, 2, 3.
  InstallAll(std::make_integer_sequence<int16_t, kLastElemType - kFirstElemType + 1>{});
  SetPassDrawer(kCamPathDrawer, [](int16_t) { Record(kProbeCamPath, 0, 0); });
  gDraws.clear();
}

void RemoveProbeDrawers() {
  ClearDrawerTables();
  gDraws.clear();
}

const std::vector<ProbeDraw>& ProbeDraws() { return gDraws; }
void ClearProbeDraws() { gDraws.clear(); }

int32_t CountProbeDraws(ElemTypeCode type, int32_t index, bool erase) {
  // The argument is not compared, so draws of the element with different arguments count together.
  return static_cast<int32_t>(std::count_if(gDraws.begin(), gDraws.end(), [&](const ProbeDraw& d) {
    return d.type == type && d.index == index && d.erase == erase;
  }));
}

std::vector<ElemTypeCode> ProbeTypeOrder() {
  std::vector<ElemTypeCode> order;
  for (const ProbeDraw& d : gDraws) {
    if (std::find(order.begin(), order.end(), d.type) == order.end()) order.push_back(d.type);
  }
  return order;
}
