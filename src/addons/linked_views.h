// Linked views: each time a story of the floor plan or a section is saved as a Pagemonde drawing, the
// view, its drawing scale, two display settings and the layer visibility are remembered with a
// reference to the file, so that every linked drawing can be written again later from the current
// plan ("update"), or written again into another folder. The list belongs to the open plan: it is
// emptied when a plan is made or opened, stored in the plan file (section 469) and edited in the
// linked-views dialog (2100).
//
// The list is a count and three handles: the 16-byte entries, the alias blocks and the layer blocks.
// A block handle is a sequence of blocks {int32 length L counting its 4 length bytes, L - 4 bytes};
// link i, alias block i and layer block i belong together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

struct LinkedViewRec {
  int32_t viewKind;  // 20 a story of the floor plan, 22 a section
  int32_t viewKey;   // story key (widened), or the unique id of the section's CutPlane
  int32_t scale;     // the denominator of 1:n
  uint8_t dispA;     // 2 - DispOpt16 (the entry of pop-up 16); 0 means DispOpt16 = 1
  uint8_t dispB;     // DispOpt17; 0 means 3
  uint8_t allLayers; // PQAllLayers at the save
  uint8_t zero;
};
static_assert(sizeof(LinkedViewRec) == 16 && offsetof(LinkedViewRec, scale) == 8 &&
              offsetof(LinkedViewRec, dispA) == 12);

constexpr int32_t kLinkLayerSlot = 36;
constexpr int16_t kLinkViewsDialog = 2100;
constexpr int16_t kLinkTexts = 1030;

// The Pagemonde writer's all-layers option (1 at start-up): hidden layers are written too.
uint8_t& PQAllLayers();
// The two view display settings that the display options dialog (1253) edits and a link keeps:
// DispOpt16 the selection feedback flag (2 - the entry of pop-up 16: 1 shown, 0 hidden), DispOpt17
// the room display (the entry of pop-up 17, 1 to 3). Menus 1013 and 1014 name their values.
uint8_t& DispOpt16();
uint8_t& DispOpt17();

// Start-up: empty list, PQAllLayers 1.
void InitLinkedViews();
// Count 0, the three handles emptied (a plan is made or opened).
void ClearLinkedViews();
int32_t LinkedViewCount();
// Entry i (0-based); false outside the list.
bool GetLinkedView(int32_t index, LinkedViewRec* rec);

// Registers the front view after its successful save as a Pagemonde drawing into the file at the host
// path.
void AddLinkedView(const char* hostPath);
void RemoveLinkedView(int32_t index);
// The record of the current view for window kind 20 or 22; false for other kinds or when the
// section cannot be identified.
bool MakeLinkedViewRec(LinkedViewRec* rec, int16_t winKind);
// The view's name (256 bytes); false when the story or section no longer exists.
bool GetLinkedViewName(const LinkedViewRec& rec, char* text);
// The scale text (64 bytes) and the texts of the two display settings (256 bytes each).
void GetLinkedViewTexts(const LinkedViewRec& rec, char* scale, char* textA, char* textB);
// The drawing file's path as the link's alias names it (at most 256 characters).
void GetLinkAliasPath(int32_t index, char* text);
// The stored layer combination name when that combination still exists, else empty (32 bytes).
void GetLinkLayerComb(int32_t index, char* name);
// Writes the drawing of link i again; 0, or an error.
int16_t UpdateLinkedView(int32_t index);
// Makes link i point at a file of the same name in the folder.
int16_t RelinkToFolder(int32_t index, int16_t volume, int32_t folderId);
// After an opened plan's stories got fresh keys 1, 2, 3 ... from the bottom up: oldKeys[k] is the key
// story first + k had before; links of kind 20 follow their story.
void RekeyStoryLinks(const int16_t* oldKeys, int32_t count);
// The labels and dimensions of the database in use after its drawing scale was changed from
// previousScale: every live label's geometry is placed again when the scale differs, then the
// dimensions are brought up to date on every story (key below 15000) or on the section key given.
// recalcAll (flag 1) recomputes every dimension text too.
void FixLabelLinks(int16_t recalcAll, int32_t previousScale, int32_t key);
// The dialog (Save special item 2).
void LinkedViewsDlg();

// The shared project as the links see it (the project is built above the add-ons; the program fills
// the table at start-up): its mode letter (0 when the plan is not shared), whether the current member
// leads it, and its log, which gets an entry for a link made (item 11), removed (12) and an update
// run (13). The defaults: not shared, no leader, nothing logged.
struct LinkShareHooks {
  uint8_t (*shareMode)();
  bool (*isLeader)();
  void (*logEvent)(int16_t item, const char* text);
};
void SetLinkShareHooks(const LinkShareHooks& hooks);

// Section 469 of a plan file: the reader takes the section's data (its id and length read), the writer
// writes head and data; nothing when the list is empty. Both use the plan stream.
int16_t ReadLinkViewSect(int32_t length);
int16_t WriteLinkViewSect();
// The list parked while another plan is read, given back when the read fails, dropped otherwise.
void ParkLinkedViews();
void UnparkLinkedViews();
void DropParkedLinkedViews();

// Block handles: block i (0-based) of a handle of blocks; its data and data size. False when the
// handle does not hold block i whole.
bool FindLinkBlock(tb::Handle blocks, int32_t index, int32_t* at, int32_t* length);
// Writes block i with new data: resized in place, or appended when exactly i blocks exist.
int16_t PutLinkBlock(tb::Handle blocks, int32_t index, const void* data, int32_t size);
void DeleteLinkBlock(tb::Handle blocks, int32_t index);
