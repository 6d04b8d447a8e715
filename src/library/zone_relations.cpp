/*
 * Finds the rooms that hold the evaluated library part by taking each visible room's list of
 * openings or objects and searching it for the part. The lists arrive in temporary handles and are
 * copied into vectors; while the pass depth is above zero they stay in a map by room index that
 * later calls share. A kept list is not made again within the pass, so a change to the plan shows
 * only after the outermost pass has ended. The texts of up to two matching rooms then go into the
 * caller's buffers.
 */
#include "library/zone_relations.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "attributes/attr_store.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dimensions/room_quant.h"
#include "geom/elem_record_fields.h"
#include "library/part_eval.h"

namespace {

// The caller's buffers must have this full size: clearing writes all 256 bytes, and byte 255 is
// set again when a room is filled in.
constexpr size_t kTextBytes = 256;

// The lists of one room, each made on first use.
struct RoomLists {
  // The flags are apart from the vectors because an empty list is a valid result; without them a
  // room with no openings would be listed again at every question.
  bool openingsMade = false;
  bool objectsMade[2] = {false, false};  // objects, lamps
  std::vector<RoomOpening> openings;
  std::vector<int32_t> objects[2];
};

int gPassDepth = 0;
std::unordered_map<int32_t, RoomLists> gRoomLists;  // by room index, only while a pass is open

// Copies the handle's records and leaves the handle to the caller. A nil or empty handle gives an
// empty vector, and leftover bytes shorter than one record are dropped by the division. T must be
// a type that can be copied bytewise.
template <typename T>
std::vector<T> TakeRecords(tb::Handle h) {
  std::vector<T> out;
  if (h == nullptr || *h == nullptr) return out;
  out.resize(static_cast<size_t>(GetHdlSize(h)) / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(T));
  return out;
}

// The room's openings (whole: a list cut short by memory is used once and not kept).
std::vector<RoomOpening> MakeOpenings(const Room& room, bool* whole) {
  tb::Handle h = NewHdl(0);
  *whole = h != nullptr && ListRoomOpenings(&room, h);
  std::vector<RoomOpening> out = TakeRecords<RoomOpening>(h);
  DisposeHdl(h);
  return out;
}

std::vector<int32_t> MakeObjects(const Room& room, int16_t kind, bool* whole) {
  tb::Handle h = NewHdl(0);
  *whole = h != nullptr && ListRoomObjects(&room, h, kind);
  std::vector<int32_t> out = TakeRecords<int32_t>(h);
  DisposeHdl(h);
  return out;
}

// Whether the room's lists hold the instance; inside a pass through the kept lists.
bool RoomHolds(int32_t roomInd, const Room& room, int16_t kind, int32_t elem) {
  bool whole = false;
  if (kind == 1 || kind == 2) {
    auto holds = [&](const std::vector<RoomOpening>& list) {
      // The index alone is not enough: doors and windows are numbered separately, so door 5 and
      // window 5 can both exist.
      return std::any_of(list.begin(), list.end(),
                         [&](const RoomOpening& o) { return o.opening == elem && o.kind == kind; });
    };
    if (gPassDepth <= 0) return holds(MakeOpenings(room, &whole));
    RoomLists& lists = gRoomLists[roomInd];
    if (!lists.openingsMade) {
      std::vector<RoomOpening> made = MakeOpenings(room, &whole);
      // The made flag stays false here, so the next question tries to make the whole list again.
      if (!whole) return holds(made);
      lists.openings = std::move(made);
      lists.openingsMade = true;
    }
    return holds(lists.openings);
  }
  const int which = kind == 3 ? 0 : 1;
  auto holds = [&](const std::vector<int32_t>& list) {
    return std::find(list.begin(), list.end(), elem) != list.end();
  };
  if (gPassDepth <= 0) return holds(MakeObjects(room, kind, &whole));
  RoomLists& lists = gRoomLists[roomInd];
  if (!lists.objectsMade[which]) {
    std::vector<int32_t> made = MakeObjects(room, kind, &whole);
    if (!whole) return holds(made);
    lists.objects[which] = std::move(made);
    lists.objectsMade[which] = true;
  }
  return holds(lists.objects[which]);
}

// One room's four texts: category name and code, number, name. A room without the parameter gives
// an empty text, not the lookup's message.
void FillRoomTexts(const Room& room, char* const* texts) {
  const int16_t category = elemfields::Read<int16_t>(&room, elemfields::kRoomCategory);
  GetRoomCategoryTexts(category, texts[0], texts[1]);
  if (!GetRoomNumber(&room, texts[2])) texts[2][0] = 0;
  if (!GetRoomName(&room, texts[3])) texts[3][0] = 0;
  // A text that fills its buffer is cut to 255 characters and a closing zero.
  for (int i = 0; i < 4; ++i) texts[i][kTextBytes - 1] = 0;
}

}  // namespace

int16_t GetZoneRelations(char* const* texts) {
  // The pointers are checked before the first write, so -1111 leaves the buffers untouched.
  if (texts == nullptr) return -1111;
  for (int i = 0; i < 8; ++i) {
    if (texts[i] == nullptr) return -1111;
  }
  for (int i = 0; i < 8; ++i) std::memset(texts[i], 0, kTextBytes);
  int16_t kind = 0;
  int32_t elem = 0;
  GetCurLibInstance(&kind, &elem);
  if (kind < 1 || kind > 4 || elem <= 0) return 0;
  const int32_t rooms = GetElemCount(kRoomType, nullptr, false);
  int found = 0;
  for (int32_t r = 1; r <= rooms && found < 2; ++r) {
    const ElemHead* head = GetElemRec(kRoomType, r);
    if (head == nullptr || head->state <= 0) continue;
    if ((GetLayerFlags(head->layer) & kLayerHidden) != 0) continue;
    Room room;
    std::memcpy(&room, head, sizeof room);
    if (!RoomHolds(r, room, kind, elem)) continue;
    // For a door between rooms 2 and 5, room 2 fills texts 0 to 3 and room 5 texts 4 to 7.
    FillRoomTexts(room, texts + 4 * found);
    ++found;
    // An object or lamp stands in one room.
    if (kind >= 3) break;
  }
  return 0;
}

void BeginZoneRelationsPass() {
  if (gPassDepth++ == 0) gRoomLists.clear();
}

void EndZoneRelationsPass() {
  // An end without a begin is ignored, so the depth cannot go negative and spoil the next pass.
  if (gPassDepth <= 0) return;
  if (--gPassDepth == 0) gRoomLists.clear();
}

void ZoneRelationsDrawPass(bool begin) {
  if (begin) BeginZoneRelationsPass();
  else EndZoneRelationsPass();
}
