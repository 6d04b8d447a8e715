// Probe drawers for tests: one recording drawer in every entry of the element drawer table (and the
// camera-path slot), so that a test sees which elements were drawn, with which argument, in which mode
// and into which port.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"
#include "platform/toolbox/quickdraw_types.h"

constexpr ElemTypeCode kProbeCamPath = -1;  // the type recorded for the camera path

struct ProbeDraw {
  ElemTypeCode type;
  int32_t index;
  int16_t arg;
  bool erase;      // gRemoving was set
  bool immediate;  // gRecording was set
  tb::GrafPtr port;
  bool penHidden;  // the port's pen was hidden
};

// Sets every entry of the table to the probe and empties the record.
void InstallProbeDrawers();
// Empties both drawer tables and the record.
void RemoveProbeDrawers();
const std::vector<ProbeDraw>& ProbeDraws();
void ClearProbeDraws();
// The draws of one element, counted by mode.
int32_t CountProbeDraws(ElemTypeCode type, int32_t index, bool erase);
// The types in the order they were first drawn after the last clear.
std::vector<ElemTypeCode> ProbeTypeOrder();
