/*
 * Keeps installed requests as bare pointers in order of installation: the caller owns each record
 * and must keep it alive until NMRemove or ResetNotifications drops it from the list that the
 * query calls read.
 */
#include "platform/toolbox/notification.h"

#include <algorithm>
#include <vector>

#include "platform/toolbox/misc.h"

namespace tb {
namespace {

std::vector<NMRecPtr> gRequests;

}  // namespace

OSErr NMInstall(NMRecPtr request) {
  if (request == nullptr || request->qType != nmType) return nmTypErr;
  if (std::find(gRequests.begin(), gRequests.end(), request) != gRequests.end()) return noErr;
  gRequests.push_back(request);
  if (request->nmSound == reinterpret_cast<Handle>(-1)) SysBeep(1);
  // Called last, with the request already listed, so the callback may itself pass it to NMRemove.
  if (request->nmResp != nullptr) request->nmResp(request);
  return noErr;
}

OSErr NMRemove(NMRecPtr request) {
  auto it = std::find(gRequests.begin(), gRequests.end(), request);
  if (it == gRequests.end()) return nmTypErr;
  gRequests.erase(it);
  return noErr;
}

int32_t CountNotifications() { return static_cast<int32_t>(gRequests.size()); }

NMRecPtr GetNotification(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(gRequests.size()) ? gRequests[static_cast<size_t>(index)] : nullptr;
}

void ResetNotifications() { gRequests.clear(); }

}  // namespace tb
