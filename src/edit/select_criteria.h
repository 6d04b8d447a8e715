// Selecting many elements at once: find and select by criteria, Select All, marquee selection, and
// the engine under them, one select loop per element table that filters its records by story, layer,
// edit right, selection area and the find criteria and applies a selection operation to the table's
// selected flags.
//
// Selection operations: 0 or 1 select (set the flag), 2 toggle, 3 deselect (clear the flag); larger
// values change no flag. The loops write into the current selected-flag arrays (Part of the selection
// module), which their callers allocate and turn back into a list; a loop whose array is missing
// selects nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/record_layouts.h"
#include "geom/elem_edges.h"
#include "platform/toolbox/types.h"

// The find criteria, kept from start-up to quit and edited by the find palette.
struct FindCriteriaRec {
  int32_t op;          // the palette button's operation (1 select, 3 deselect)
  uint8_t typeOn;      // restrict to the element type of tool
  uint8_t penOn;
  uint8_t lineTypeOn;
  uint8_t fillOn;
  uint8_t materialOn;
  uint8_t layerOn;
  uint8_t elevOn;
  uint8_t fontOn;
  int8_t nameMode;     // 0 off, 1 contains, 2 starts with, 3 ends with, 4 equals
  int8_t idMode;       // the same codes
  int8_t tool;
  int8_t pen;
  int16_t lineType;
  int16_t fill;        // negative: minus a composite index
  int16_t material;
  int16_t layer;
  float elev;          // absolute, model units
  uint8_t rsv28[4];
  int16_t font;
  int8_t elevCmp;      // 1 equal, 2 above, 3 below
  uint8_t rsv35;
  char namePattern[32];
  char idPattern[56];
};
static_assert(sizeof(FindCriteriaRec) == 124);
static_assert(offsetof(FindCriteriaRec, nameMode) == 12 && offsetof(FindCriteriaRec, lineType) == 16 &&
              offsetof(FindCriteriaRec, elev) == 24 && offsetof(FindCriteriaRec, font) == 32 &&
              offsetof(FindCriteriaRec, elevCmp) == 34 && offsetof(FindCriteriaRec, namePattern) == 36 &&
              offsetof(FindCriteriaRec, idPattern) == 68);

// Start-up and quit: the criteria block is allocated cleared and disposed. Null before start-up.
bool InitFindCriteria();
void DisposeFindCriteria();
FindCriteriaRec* FindCriteria();

// The change markers raised while selecting (construction, hatch and room displays).
struct SelChangeMarkers {
  uint8_t constrChanged;
  uint8_t hatchChanged;
  uint8_t roomChanged;
};
SelChangeMarkers& SelMarkers();

// Commands.
void FindAndSelect(bool fromPalette);
int16_t SelectInMarquee(tb::Point clickPoint);
void SelectByCriteria(const AreaShape* area, const TypeSet& kindSet, int16_t story, int16_t storyMode,
                      bool editableOnly, bool withCriteria, int16_t op);
void SelectAllTypes(bool withOpenings, bool withCriteria, int16_t op);
void SelectAllLinesAndTexts();
void MarkFoundViews();
void PlanKindSet(TypeSet* set);
void ModelKindSet(TypeSet* set);

// The names the name criterion can match on the current story, for the criteria palette's name list:
// the library parts of the openings, objects and lamps on shown layers (each part once), and with
// the floor plan in front one entry per room, per named camera of the current camera set and per
// section marker. tool is the element type searched (the tool numbering), 0 for all types. Sorted
// without regard to case.
std::vector<std::string> CollectCritNames(int16_t tool);

// Text and elevation matching.
bool MatchCritText(bool caseSensitive, int16_t mode, const char* pattern, const char* text);
bool MatchCritElev(double z);

// Criteria tests, one per element type (the record given, or the table's record ind).
bool WallMeetsCrit(const Wall* wall);
bool Wall2MeetsCrit(const Wall2* wall2);
bool ColuMeetsCrit(const Colu* colu);
bool OpeningMeetsCrit(const Wind* opening, const Wall* wall);
bool LibElemMeetsCrit(const Symb* symb);
bool CeilMeetsCrit(const Ceil* ceil);
bool OldRoofMeetsCrit(const OldRoof* roof);
bool NewRoofMeetsCrit(const NewRoof* roof);
bool HatchMeetsCrit(const Hatch* hatch);
bool RoomMeetsCrit(int32_t room);
bool LevDimMeetsCrit(const LevDim* levDim);
bool RadDimMeetsCrit(const RadDim* radDim);
bool AngDimMeetsCrit(const AngDim* angDim);
bool ElDimMeetsCrit(const ElDim* elDim);
bool DimElemMeetsCrit(const Dim* dim, const DimElem* dimElem);
bool LabelMeetsCrit(const Label* label);
bool WordMeetsCrit(const Word* word);
bool LineMeetsCrit(const Line* line);
bool ArcMeetsCrit(const Arc* arc);
bool CircMeetsCrit(const Circ* circ);
bool SplineMeetsCrit(const Spline* spline);
bool HotMeetsCrit(const Hot* hot);
bool PictObjMeetsCrit(const PictObj* pictObj);
bool CutPlaneMeetsCrit(const CutPlane* cutPlane);
bool CameraMeetsCrit(const Camera* camera);
bool NoteMeetsCrit(const Note* note);
// Whether the WinDim owning a note shows it (by the note's subkind); a subkind other than 1 to 4
// beeps and counts as hidden.
bool IsHiddenWinDimNote(const Note* note);

// The select loops: (area mode, area, layer mask, first story, last story, withCriteria, op).
void SelWallsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op);
void SelWall2sByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                     bool withCriteria, int16_t op);
void SelColusByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op);
// kind 3 objects, 4 lamps, 5 virtual symbols; vsSubtype 3..11 keeps virtual symbols of one element
// type (0 all); partKind keeps elements whose library part is of that kind (0 any).
void SelLibElemsByCrit(int16_t kind, int16_t mode, const AreaShape* area, int16_t mask, int16_t first,
                       int16_t last, bool withCriteria, int16_t op, bool onStory, int16_t vsSubtype,
                       int16_t partKind);
// kind 1 doors, 2 windows, through the opening chains of the walls.
void SelOpeningsByCrit(int16_t kind, int16_t mode, const AreaShape* area, int16_t mask, int16_t first,
                       int16_t last, bool withCriteria, int16_t op, int16_t partKind);
void SelCeilsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op, bool onStory);
void SelOldRoofsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                       bool withCriteria, int16_t op, bool onStory);
void SelNewRoofsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                       bool withCriteria, int16_t op, bool onStory);
void SelHatchesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op);
void SelRoomsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op);
void SelDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                   bool withCriteria, int16_t op);
void SelLevDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op);
void SelRadDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op);
void SelAngDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op);
void SelElDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                     bool withCriteria, int16_t op);
void SelLabelsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                     bool withCriteria, int16_t op);
void SelWordsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op);
void SelLinesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op);
void SelArcsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                   bool withCriteria, int16_t op);
void SelCircsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op);
void SelSplinesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op);
void SelHotsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                   bool withCriteria, int16_t op);
void SelPictObjsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                       bool withCriteria, int16_t op);
// Notes of one story only.
void SelNotesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t story, bool withCriteria,
                    int16_t op);
// No story test; cameras of the current camera set only.
void SelCutPlanesByCrit(int16_t mode, const AreaShape* area, int16_t mask, bool withCriteria, int16_t op);
void SelCamerasByCrit(int16_t mode, const AreaShape* area, int16_t mask, bool withCriteria, int16_t op);
