#include "dimensions/dim_services.h"

#include <cstring>
#include <map>
#include <set>

#include "base/handle_utils.h"

namespace {

std::map<int32_t, std::string> gRoomNames;
std::set<int32_t> gMarkedRooms;
DimServiceCalls gCalls;
int32_t gBreakAfter = -1;

}  // namespace

bool GetRoomName(int32_t room, char* out) {
  if (out == nullptr) return false;
  out[0] = 0;
  auto it = gRoomNames.find(room);
  if (it == gRoomNames.end()) return false;
  std::strncpy(out, it->second.c_str(), 255);
  out[255] = 0;
  return true;
}

void SetRoomName(int32_t room, const std::string& name) { gRoomNames[room] = name; }

void WalkRoomsBoundary() { ++gCalls.walkRooms; }
bool RoomHasMarkedWalls(int32_t room) { return gMarkedRooms.count(room) != 0; }
void SetRoomMarkedWalls(int32_t room, bool on) {
  if (on) gMarkedRooms.insert(room);
  else gMarkedRooms.erase(room);
}
void UpdRoomsAfterDelete(int16_t, int16_t, int16_t, int32_t) { ++gCalls.roomsAfterDelete; }
void RecalcDimChain(int32_t dim) { gCalls.recalcChains.push_back(dim); }
void UpdDimTexts(int32_t dim, int16_t) { gCalls.dimTexts.push_back(dim); }
void CalcRoomWallSurf(void*) { ++gCalls.roomWallSurf; }

void UpdStoryDims(int16_t mode, int16_t recalc, int16_t all, int32_t scale, int16_t story) {
  gCalls.storyDims.push_back({mode, recalc, all, scale, story});
  if (gBreakAfter >= 0 && static_cast<int32_t>(gCalls.storyDims.size()) >= gBreakAfter) SetMemFullFlag();
}

void UpdLabelGeom(void*) { ++gCalls.labelGeom; }

const DimServiceCalls& GetDimServiceCalls() { return gCalls; }
void SetStoryDimsBreakAfter(int32_t n) { gBreakAfter = n; }

void ResetDimServices() {
  gRoomNames.clear();
  gMarkedRooms.clear();
  gCalls = DimServiceCalls{};
  gBreakAfter = -1;
}
