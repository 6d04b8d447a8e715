// What a member asks to reserve against what the other members hold: the request record the sign-in
// palette builds (a reservation record with its lists laid out behind the 96-byte head) and the tests
// that tell which of its stories, layers, sections and camera paths collide with another member's
// active reservation, and the conflict report text that explains them.
//
// The reservation list comes from the shared administration file: every record is checked (its size
// within the list, each of its arrays within the record) before it is read; a damaged record ends the
// walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// One reservation record read in place: its head and its arrays (nil with a count of 0 when empty).
struct ReserveView {
  ReserveRec head{};
  std::vector<Coord> points;
  std::vector<int32_t> stories, layers, cutPlanes, camSets;
};
// Reads the record of size bytes; false when an array does not lie within it.
bool ReadReserveView(const char* record, int32_t size, ReserveView* out);
// Every record of the list with an owner that is not negative (the owners signed in), in list order.
std::vector<ReserveView> ActiveReserves(tb::Handle list);

// Whether the id is in the list: the list not empty and its first entry, or the id, is the all value,
// or the id occurs in it.
bool IdInReserveList(const std::vector<int32_t>& list, int32_t id);
// Two lists intersect when both hold entries and either begins with the all value or they share one.
bool ReserveListsIntersect(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
// The reserved area as a polygon: a polygon's points, a box's four corners, a turned box's corners
// turned about the origin by the record's own angle. Empty without an area.
std::vector<Coord> ReserveOutline(const ReserveView& r);
// Whether the two areas leave each other free: false when either has no area. The areas overlap when a
// point of one lies strictly inside the other or an edge of one crosses an edge of the other.
bool AreasDisjoint(const ReserveView& a, const ReserveView& b);

bool StoryConflicts(int32_t story, const ReserveView& request, const std::vector<ReserveView>& others);
bool LayerConflicts(int32_t layer, const ReserveView& request, const std::vector<ReserveView>& others);
// lockedBy: the member whose lock the section's marker carries (0 none), me the current member's id.
bool SectionConflicts(int32_t unId, int16_t lockedBy, int16_t me, const std::vector<ReserveView>& others);
bool CamPathConflicts(int32_t unId, const std::vector<ReserveView>& others);

// The request's room: (entries of the four lists) x 4 + 103 rounded down to a multiple of 8, which
// holds the lists behind the head.
int32_t RequestRoom(int32_t stories, int32_t layers, int32_t cutPlanes, int32_t camSets);
// Lays the request out in the handle: the points at 96, the stories at 96 + 16 x points, then the
// layers, sections and camera paths, 4 bytes an entry; the record's size field covers them. The handle
// grows when they do not fit its room. False when memory runs short (the handle as it was).
bool LayOutRequest(tb::Handle request, const std::vector<Coord>& points, const std::vector<int32_t>& stories,
                   const std::vector<int32_t>& layers, const std::vector<int32_t>& cutPlanes,
                   const std::vector<int32_t>& camSets);

// One conflict: the kind (1 story, 2 layer, 3 section, 4 camera path), the member holding it, the item,
// the partner item (for a story the layer it collides on, for a layer the story) and the flag (both
// areas given for kinds 1 and 2; for kind 3 the marker's lock).
struct ConflictRec {
  int32_t code;  // kind << 24 | flag << 16 | member id (16 bits)
  int32_t item;
  int32_t partner;
};
int32_t ConflictKind(const ConflictRec& c);
int32_t ConflictFlag(const ConflictRec& c);
int16_t ConflictMember(const ConflictRec& c);
void AddConflictRec(std::vector<ConflictRec>* list, int32_t kind, int16_t member, int32_t item, int32_t partner,
                    int32_t flag);
void AddStoryConflicts(std::vector<ConflictRec>* list, int32_t story, const ReserveView& request,
                       const std::vector<ReserveView>& others);
void AddLayerConflicts(std::vector<ConflictRec>* list, int32_t layer, const ReserveView& request,
                       const std::vector<ReserveView>& others);
void AddSectionConflicts(std::vector<ConflictRec>* list, int32_t unId, int16_t lockedBy, int16_t me,
                         const std::vector<ReserveView>& others);
void AddCamPathConflicts(std::vector<ConflictRec>* list, int32_t unId, const ReserveView& request,
                         const std::vector<ReserveView>& others);

// The names the report shows: an item of a kind, and a member by id.
struct ConflictNames {
  std::string (*item)(int32_t kind, int32_t item) = nullptr;
  std::string (*member)(int16_t id) = nullptr;
  std::string inArea;    // the suffix of a collision inside the common area
  std::string lockedBy;  // the line of a marker's lock, ^0 the member's name
};
// The report: a dashed line between kinds, each item's name, the members (four blanks) with their
// partner items (eight blanks); nothing for an empty list. Lines end in CR.
std::string WriteConflictReport(const std::vector<ConflictRec>& list, const ConflictNames& names);
