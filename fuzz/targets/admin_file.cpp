// Administration files of a shared project: the input is a whole file, read into the five lists as
// the program reads it (both byte orders), then written again from what was read.
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "shared/admin_file.h"
#include "shared/passwords.h"

namespace {

// A small project: two members (one with a password in the older form), one reservation, a log.
std::vector<uint8_t> SeedImage() {
  AdminFileHeader h{};
  h.version = kAdminFileVersion;
  std::strcpy(h.projectName, "Seed");
  h.projectId = h.projectId2 = 3000000000u;
  MemberRec m[2] = {};
  m[0].memberId = 1;
  std::strcpy(m[0].name, "Admin");
  m[1].memberId = 2;
  std::strcpy(m[1].name, "Anna");
  m[1].signedIn = 1;
  AdminLists lists{NewHdlClear(kSlotCount * 64), NewHdlClear(kSlotCount * 32), NewHdl(sizeof m),
                   NewHdlClear(kReserveRecFixed + 16 * 3 + 4), NewHdl(6)};
  std::memcpy(*lists.members, m, sizeof m);
  ReserveRec r{};
  r.tag = kReserveTag;
  r.owner = 2;
  r.size = kReserveRecFixed + 16 * 3 + 4;
  r.hasArea = 1;
  r.nPoints = 3;
  r.pointsOff = kReserveRecFixed;
  r.nStories = 1;
  r.storiesOff = kReserveRecFixed + 48;
  r.layersOff = r.cutPlanesOff = r.camSetsOff = r.size;
  std::memcpy(*lists.reserves, &r, sizeof r);
  std::memcpy(*lists.log, "A: x\r\n", 6);
  std::vector<uint8_t> out;
  BuildAdminImage(h, lists, &out);
  for (tb::Handle hd : {lists.slots, lists.ranges, lists.members, lists.reserves, lists.log}) DisposeHdl(hd);
  return out;
}

}  // namespace

MX_FUZZ_TARGET(admin_file) {
  AdminLists lists{NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0)};
  AdminFileHeader h{};
  if (ParseAdminImage(data, size, &h, lists) == kAdmOk) {
    // Older-form passwords are hashed on writing; an input's count of them stays small.
    std::vector<uint8_t> again;
    if (GetHdlSize(lists.members) <= 4 * kMemberRecSize) BuildAdminImage(h, lists, &again);
  }
  for (tb::Handle hd : {lists.slots, lists.ranges, lists.members, lists.reserves, lists.log}) DisposeHdl(hd);
  return 0;
}

MX_FUZZ_SEEDS(admin_file) {
  const std::vector<uint8_t> own = SeedImage();
  out.Add("seed-own-order", std::string(own.begin(), own.end()));
  // The same file as the other platform writes it: the header word and the block heads big-endian.
  std::vector<uint8_t> other(own);
  other[0] = other[1] = 0x4D;
  out.Add("seed-other-order-header", std::string(other.begin(), other.end()));
}
