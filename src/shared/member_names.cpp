/*
 * Searches the member table and the reserve list, both raw bytes in handles, by member id. Member
 * lookups go through IndexOfMember and MemberAt, which copy records out instead of pointing into
 * the handle. Reserve records vary in length, so FindReserve has each one checked by
 * ReserveRecIsSound before it trusts the size that leads to the next. The held table is merely
 * stored here: the lookups work on the handle they are passed.
 */
#include "shared/member_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "base/string_lists.h"

namespace {

tb::Handle gTable = nullptr;

constexpr int16_t kShareTexts = 553;
constexpr int16_t kUnknownMemberItem = 13;

int32_t MemberCount(tb::Handle members) {
  if (members == nullptr || *members == nullptr) return 0;
  // The division drops an incomplete record at the end, so an index below the count has a full
  // record behind it.
  return GetHdlSize(members) / static_cast<int32_t>(sizeof(MemberRec));
}

// Makes no range check; callers pass an index from 0 to MemberCount - 1.
MemberRec MemberAt(tb::Handle members, int32_t i) {
  MemberRec rec;
  std::memcpy(&rec, *members + i * sizeof rec, sizeof rec);
  return rec;
}

// The index of the member among records from..n-1, or -1.
int32_t IndexOfMember(tb::Handle members, int16_t memberId, int32_t from) {
  const int32_t n = MemberCount(members);
  for (int32_t i = from; i < n; ++i) {
    if (MemberAt(members, i).memberId == memberId) return i;
  }
  return -1;
}

}  // namespace

tb::Handle MemberTable() { return gTable; }
void SetMemberTable(tb::Handle table) { gTable = table; }

int32_t GetMemberName(tb::Handle members, int16_t memberId, char* out) {
  if (out == nullptr) return -1;
  out[0] = 0;
  const int32_t at = IndexOfMember(members, memberId, 0);
  if (at >= 0) {
    MemberRec rec = MemberAt(members, at);
    rec.name[sizeof rec.name - 1] = 0;
    std::strcpy(out, rec.name);
    return at;
  }
  char fmt[256];
  GetIndStr(fmt, kShareTexts, kUnknownMemberItem);
  // The list text is not a format of ours: only its first "%d" is replaced, every other character
  // is copied as it stands.
  std::string text = fmt;
  const size_t pos = text.find("%d");
  if (pos != std::string::npos) text.replace(pos, 2, std::to_string(memberId));
  // Together with the closing zero this makes 32 bytes, the room a stored name has.
  if (text.size() > 31) text.resize(31);
  std::strcpy(out, text.c_str());
  return -1;
}

int16_t MemberIdAt(tb::Handle members, int32_t index) {
  // With four records, indices 1 to 3 are valid; 0 and 4 give -1.
  if (index < 1 || index >= MemberCount(members)) return -1;
  return MemberAt(members, index).memberId;
}

bool FindMember(tb::Handle members, int16_t memberId) { return IndexOfMember(members, memberId, 1) >= 0; }

bool IsMemberSignedIn(tb::Handle members, int16_t memberId) {
  const int32_t at = IndexOfMember(members, memberId, 1);
  return at >= 0 && MemberAt(members, at).signedIn != 0;
}

bool ReserveRecIsSound(const char* rec, int32_t available) {
  if (available < kReserveRecFixed) return false;
  ReserveRec r;
  std::memcpy(&r, rec, sizeof r);
  if (r.size < kReserveRecFixed || r.size > available) return false;
  // Each list starts where the one before ends and the last ends within the record.
  const int32_t counts[5] = {r.nPoints, r.nStories, r.nLayers, r.nCutPlanes, r.nCamSets};
  const int32_t offs[5] = {r.pointsOff, r.storiesOff, r.layersOff, r.cutPlanesOff, r.camSetsOff};
  // The sum is 64 bits wide because a large count times 16 would overflow 32 bits. With 3 points
  // and 2 stories, the stories must start 48 bytes after the fixed part and the layers 56 bytes
  // after it. Spare bytes behind the last list are allowed.
  int64_t expect = kReserveRecFixed;
  for (int k = 0; k < 5; ++k) {
    if (counts[k] < 0 || offs[k] != expect) return false;
    expect += static_cast<int64_t>(counts[k]) * (k == 0 ? 16 : 4);
    if (expect > r.size) return false;
  }
  return true;
}

int32_t FindReserve(tb::Handle reserves, int16_t memberId) {
  if (reserves == nullptr || *reserves == nullptr) return -1;
  const int32_t total = GetHdlSize(reserves);
  int32_t at = 0;
  while (total - at >= kReserveRecFixed) {
    const char* rec = *reserves + at;
    // A sound record is at least kReserveRecFixed long and no longer than what remains, so the
    // walk always advances and never passes the end.
    if (!ReserveRecIsSound(rec, total - at)) return -1;
    ReserveRec r;
    std::memcpy(&r, rec, sizeof r);
    if (r.owner == memberId) return at;
    at += r.size;
  }
  return -1;
}

tb::Handle CopyReserve(tb::Handle reserves, int16_t memberId) {
  const int32_t at = FindReserve(reserves, memberId);
  if (at < 0) return nullptr;
  int32_t size = 0;
  std::memcpy(&size, *reserves + at + offsetof(ReserveRec, size), sizeof size);
  tb::Handle copy = NewHdl(size);
  if (copy == nullptr) return nullptr;
  // The source address is taken from the handle again after the allocation, which may move memory;
  // the offset stays valid where a pointer might not.
  std::memcpy(*copy, *reserves + at, static_cast<size_t>(size));
  return copy;
}

bool ReserveToAreaShape(const char* rec, AreaShape* shape, Box* bounds) {
  if (rec == nullptr || shape == nullptr) return false;
  ReserveRec r;
  std::memcpy(&r, rec, sizeof r);
  // The record's own size serves as the available length, so the caller must pass a pointer to a
  // complete record. Up to this point a false result leaves the shape untouched.
  if (!ReserveRecIsSound(rec, r.size) || r.hasArea == 0 || r.method > kRotBox) return false;
  *shape = AreaShape{};
  shape->kind = r.method;
  if (r.method == kPolyBox) {
    // A polygon needs three points to enclose an area.
    if (r.nPoints < 3) return false;
    shape->count = r.nPoints;
    shape->points = NewHdl(r.nPoints * static_cast<int32_t>(sizeof(Coord)));
    if (shape->points == nullptr) return false;
    std::memcpy(*shape->points, rec + r.pointsOff, static_cast<size_t>(r.nPoints) * sizeof(Coord));
  } else {
    // Both box methods use four corners; the angle is taken over only for the rotated box and is 0
    // otherwise.
    shape->count = 4;
    shape->box = r.box;
    shape->angle = r.method == kRotBox ? r.angle : 0.0;
  }
  if (bounds != nullptr) GetAreaShapeBox(shape, bounds);
  return true;
}
