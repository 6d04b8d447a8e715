// Edits given in a section or elevation window carried over to the floor plan: the plan elements
// behind the selected virtual symbols are listed, the floor plan's database is taken into use, and
// the elements are moved (doors and windows within their walls) or an opening is resized; the
// window's own symbols then follow through the ordinary transform.
//
// The listing, filter, selection and marking also serve the deletion of selected symbols, which
// deletes the plan elements behind them.
#pragma once

#include <cstdint>
#include <vector>

#include "database/selection.h"
#include "edit/edit_xform.h"
#include "edit/elem_dup.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "database/window_services.h"

// One plan element behind a selected symbol (20 bytes in the list handle).
struct SectListEntry {
  int16_t typeCode;  // 0: dropped by the filter
  uint8_t failed;    // an opening that its wall refused
  uint8_t spare;
  int32_t virtSy;    // the symbol's index in the section's database
  int32_t planInd;   // the element's index in the floor plan's database
  int32_t wall;      // an opening's wall (filled by the filter)
  int32_t topGroup;  // the element's outermost group, 0 none
};
static_assert(sizeof(SectListEntry) == 20);

// The new plan openings that copies of opening symbols stand for: for each copy pass and each listed
// entry, the index of the plan opening made for it (0: the copy failed or the entry is no opening).
struct SectSymbRefs {
  int32_t copies = 0;
  std::vector<int32_t> virtSy;   // per listed entry
  std::vector<int16_t> typeCode; // per listed entry
  std::vector<int32_t> newInd;   // copies x entries, copy by copy
};

// The change-over from a section window to the floor plan for a plan-side edit: the section's
// selected flags and index maps are put aside (the plan starts without any), the floor plan's context
// is loaded and the switch noted in the undo log; Leave goes back and gives them back.
class SectionPlanSide {
 public:
  SectionPlanSide(WinRef section, WinRef plan);
  void Leave();

 private:
  WinRef section_, plan_;
  SelFlags flags_{};
  ElemIndexMapSet maps_{};
  uint8_t erase_ = 0, immediate_ = 0;
};

// The close of the floor-plan part of such an edit, in the floor plan's context: unless aborted the
// dimension links and associative dimensions updated (when the step has not done so), the selection
// list renumbered through the index maps and the selection marks shown again.
void FinishWinChanges();

// The section marker's direction in the plan (from its first point to its second, reversed with the
// marker's reversed flag) and, with length, the plan vector length * direction. False (nothing
// written) when the window has no marker.
bool GetSectionDir(WinRef section, const double* length, Coord* vector, Coord* dir);

// The plan elements behind the selected live symbols (1..virtSyCount) of the section database in use.
// Symbols whose plan element may not be edited (its layer, owner or group) are deselected and left
// out. False when nothing was listed (the list is then null) or memory ran short.
bool ListSelVirtSyElems(int32_t virtSyCount, int32_t* n, tb::Handle* list);
// Runs in the floor plan's context: drops entries beyond their tables and doors and windows whose
// wall is listed too, records each opening's wall, and collects the unique ids of the listed walls'
// openings into *ids (allocated here, null when none). 3 when only openings remain, else 1.
int16_t FilterListedElems(int32_t* openingCount, int32_t* n, tb::Handle list, int32_t* idCount, tb::Handle* ids);
// Appends the unique ids of the wall's windows, then doors, growing *ids by 100 entries at a time.
bool AddWallOpeningIds(int32_t wall, int32_t* count, tb::Handle* ids, int32_t* capacity);
// Sets the plan selected flags of the listed elements (with the openings of listed walls) and
// extends the selection to whole groups.
void SelectListedElems(int32_t n, tb::Handle list, bool withOpenings);
// In the section's context: selects the unselected live symbols of the openings whose unique ids
// are listed, so that they follow their wall.
void MarkVirtSyOfListed(int32_t virtSyCount, int32_t idCount, tb::Handle ids);

// The plan side of a move (kind 1) of selected symbols, run before the section window moves its own
// symbols. refs (when given) receives the plan openings made for copies of opening symbols.
void XformInPlanFromSection(XformKind kind, int32_t count, bool inPlace, SectSymbRefs* refs);

// The resize of a door's or window's symbol (oldSy resized into newSy) made in the plan opening.
// False when the change is no resize of an editable opening (the caller beeps).
bool ResizeOpeningFromSection(int32_t oldSy, int32_t newSy);
struct VirtSyResize {
  int16_t kind = 0;  // 1 door, 2 window
  int32_t opening = 0, wall = 0;
  double widthChange = 0.0, heightChange = 0.0;
  Coord shift{};  // x along the wall (a fraction of the old width in a curved wall)
};
bool CalcVirtSyResize(int32_t oldSy, int32_t newSy, VirtSyResize* out);
void ResizeOpeningInPlan(const VirtSyResize& r);

// The symbol's image made again by the section cutter and the 3D engine; false (nothing stored)
// when the section cannot be cut for it.
bool UpdateWith3DEngine(int32_t virtSy);

// What the section windows do for the images of single plan elements, filled at start-up (the
// section windows lie above the editing). Without them no model is built and symbols keep (patched
// copies of) their old images.
// - buildSectElemModel: the model of the listed floor-plan elements cut along the front section
//   window's marker; false when it could not be made.
// - makeSectElemImage: of that model, the section view of the element of a unique id as 2D symbol
//   data the caller owns; nil when none was made.
// - dropSectElemModel: the model released (once after a successful build).
// - elemImageOption: the per-type option of an element's image (its extra reference points).
// - prepareSectImage: the image's reference points added and its box's lower-left corner moved to
//   the origin (*offset minus that corner; *usable: it has a box). 0 or an error.
struct SectImageHooks {
  bool (*buildSectElemModel)(int16_t count, const int16_t* types, const int32_t* indexes);
  tb::Handle (*makeSectElemImage)(int32_t unId);
  int16_t (*dropSectElemModel)();
  bool (*elemImageOption)(const ElemHead* rec, ElemTypeCode type, int32_t index);
  int16_t (*prepareSectImage)(tb::Handle image, bool option, Coord* offset, bool* usable);
};
void SetSectImageHooks(const SectImageHooks& hooks);  // a nil member keeps its default
const SectImageHooks& GetSectImageHooks();

// A plan element (type code and index in the floor plan) whose image is made again.
struct SectElemRef {
  int16_t type;
  int32_t ind;
};
// The model of the elements for their fresh images (buildSectElemModel over the list).
bool BuildSectElemModelOf(int32_t count, const SectElemRef* elems);
// The fresh image of floor-plan element (type, index) of unique id unId, from the model the build
// left, prepared and stored in a new memo block: *memo its index, *pos the place of the symbol that
// shows it at scale 1. False, with nothing stored, when no image was made.
bool TakeFreshSectImage(int16_t type, int32_t index, int32_t unId, int32_t* memo, Coord* pos);
// The fill records of a symbol image replaced by one fill of its outline segments in the pen.
void RefillSymbImOutline(char* image, int32_t size, int16_t pen);
