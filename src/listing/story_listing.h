// The printing of one collected story of the element listing: the per-kind listings in their fixed
// order (once per element ID when grouped by ID), the story heading of the list window and the
// header row and story cell of an exported file, the properties printed under an element, the wall
// listing, and the component summary after each story and over all stories.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

// ---- The story and its shared cells ----

void ListStoryElems(int16_t story);
void WriteListFileHeader();
void WriteStoryHeading(int16_t story, const char* id, bool withId);
void PutStoryCell(int16_t story, const char* id, bool withId);
void PutIdCells(int32_t unId, int32_t labelInd);
// The unique id right-aligned and the label centred on their columns (0: the column is not shown).
void PutIdColumns(int32_t unId, int32_t labelInd, int16_t unIdTab, int16_t labelCentre);
char* GetLayerName(int16_t layer, char* text);
void SortOpeningsByName();
void SortObjectsByName();

// The listing's fill name: the fill's attribute name, or for an index of 0 or less the composite of
// -index; 510/12 when there is none. (Another subsystem's GetFillName answers differently: this one
// lives in the listing's namespace.)
namespace listing {
char* GetFillName(int16_t index, char* text);
}  // namespace listing

// ---- Properties under an element ----

void ListItemProps(int16_t code, int16_t ownCode, int32_t position);
void WriteDescrText(tb::Handle text);
// Inserts n blanks at the start of every line of text (a CR appended first); the final size out.
void IndentLines(tb::Handle text, int16_t n, int32_t* size);
void WriteCompLines(int16_t code, int32_t count, tb::Handle components);
char* UnitKindName(int16_t unitKind, char* text);

// ---- The wall listing ----

void ListWalls(int16_t story, const char* id, bool* listed);
void WriteWallHeading(int16_t story, const char* id, bool byId);
void ListWallBlock(int32_t valueIndex, const Wall* wall);
void PutWallRow(int32_t valueIndex, int16_t story, const Wall* wall);
// A composite's skins as the listing reads them: only as far as the attribute record holds them.
struct ListComposite {
  int16_t count;
  double total;  // the composite's total thickness
  int16_t fill[8];
  double thick[8];
};
// The composite of a wall's fill index (negative: composite -index); false when it cannot be had.
bool GetListComposite(int16_t fillInd, ListComposite* out);
// The volume of skin (0-based) of record valueIndex's wall: the surface changing linearly from face
// A to face B across the thickness; the last skin takes what is left of the wall's volume.
double SkinVolume(int32_t valueIndex, int16_t skin, const ListComposite& comp, double* thickSum, double* volSum);

// ---- The fill and slab listings ----

void ListFills(int16_t story, const char* id, bool* listed);
void WriteFillHeading(int16_t story, const char* id, bool byId);
void ListFillBlock(int32_t valueIndex);
void PutFillRow(int32_t valueIndex, int16_t story);
void ListSlabs(int16_t story, const char* id, bool* listed);
void WriteSlabHeading(int16_t story, const char* id, bool byId);
void ListSlabBlock(int32_t valueIndex, const Ceil* slab);
void PutSlabRows(int32_t valueIndex, int16_t story, const Ceil* slab);
// The volume of skin (0-based) of record valueIndex's slabs: the skin's thickness over the area; the
// last skin takes what is left of the volume.
double SlabSkinVolume(int32_t valueIndex, int16_t skin, const ListComposite& comp, double* thickSum, double* volSum);

// ---- The column listing ----

void ListColumns(int16_t story, const char* id, bool* listed);
void WriteColuHeading(int16_t story, const char* id, bool byId);
void ListColuBlock(int32_t valueIndex, const Colu* colu);
// Line and row kinds: 1 a column without veneer, 2 the whole column, 3 its core, 4 its veneer.
void PutColuLine(int16_t kind, int32_t valueIndex, const Colu* colu);
void PutColuRows(int32_t valueIndex, int16_t story, const Colu* colu);
void PutColuRow(int16_t kind, int32_t valueIndex, int16_t story, const Colu* colu);

// ---- The roof listing ----

void ListRoofs(int16_t story, const char* id, bool* listed);
void WriteRoofHeading(int16_t story, const char* id, bool byId);
void ListNewRoofBlock(int32_t valueIndex, const NewRoof* roof);
void PutNewRoofRow(int32_t valueIndex, int16_t story, const NewRoof* roof);
void ListOldRoofBlock(int32_t valueIndex, const OldRoof* roof);
void PutOldRoofRow(int32_t valueIndex, int16_t story, const OldRoof* roof);
// A roof of stacked levels: its height (the rises of levels 2 up to its level count) and its
// thickness (the sum of its five level heights).
double OldRoofHeight(const OldRoof& roof);
double OldRoofThickness(const OldRoof& roof);

// ---- Placed library parts: doors, windows, objects and lamps ----
//
// List modes: walls 1, doors 2, windows 3, objects 4, lamps 5, fills 6, slabs 7, old roofs 8, new
// roofs 9, columns 10. A lister prints its table only in its own mode; in another it writes only the
// properties its elements give for that mode.

void ListDoors(int16_t story, const char* id, bool* listed, int16_t mode);
void ListWindows(int16_t story, const char* id, bool* listed, int16_t mode);
void WriteOpeningHeading(int16_t story, bool door, const char* id, bool byId);
void ListOpeningBlock(int32_t valueIndex, const Wind* opening, int16_t mode, bool door);
void PutOpeningCounts(int32_t a, int32_t b);
void PutOpeningRow(int32_t valueIndex, int16_t story, const Wind* opening, bool door);
void OpeningSizeTexts(char* widthOut, char* heightOut, double width, double height);
void ListObjects(int16_t story, const char* id, bool* listed, int16_t mode);
void ListLamps(int16_t story, const char* id, bool* listed, int16_t mode);
void WriteObjectHeading(int16_t story, bool object, const char* id, bool byId);
void ListObjectBlock(int32_t valueIndex, const Symb* elem, int16_t mode, bool object);
void PutObjectRow(int32_t valueIndex, int16_t story, const Symb* elem, bool object);
// A part that is missing, or sizes that are no finite numbers, give blank texts.
void ObjectSizeTexts(char* widthOut, char* depthOut, double width, double depth, bool missing);
// The element's library part parameters (its ADDP memo) in the part's current order, at most 64,
// lamps without their first five: lines in the window, or cells 18 and on of the current row.
void ListLibPartPars(int32_t libInd, int32_t memo, bool rowForm, int16_t kindCode);

// ---- The component summary ----

void WriteCompSummary(int16_t story, bool allStories);
bool HasCompSum(int16_t story, bool allStories);
void SortCompSumByName();
void SortCompSumByCode();
// The summary's quantity text (quantity within the integer tolerance of a whole number: that number).
char* CompSumQtyText(double quantity, double tolerance, char* text);
