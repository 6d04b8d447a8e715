// The DXF and DWG exchange services: the exchange add-on knows the file formats, the program knows the
// plan. Saving walks the plan and hands the add-on a header, table entries and entities (the element
// drawers draw with the draw target 4, whose primitives the collector, addons/dxf_collector.h, turns
// into entities); opening has the add-on read and check the file whole and then hand over its
// entities, which become elements of a new plan.
#pragma once

#include <cstdint>

#include "addons/exchange_options.h"
#include "geom/transformations.h"
#include "murvidax_addon.h"

// Whether a file of that type and name is a DXF drawing, or a DWG drawing.
bool IsDXFFile(int32_t fileType, const char* fileName);
bool IsDWGFile(int32_t fileType, const char* fileName);

// The options of a DXF/DWG save and reading: the records of the options dialogs
// (addons/exchange_options.h).

// The three services of an exchange call (operations 1 save, 2 open, 3 read as a model).
int16_t ExportDXFDWG(const ExchAddOnCall* call);
int16_t ImportDXFDWG(const ExchAddOnCall* call);
int16_t ReadDXFDWGModel(const ExchAddOnCall* call);

// The steps of a save, each doing nothing once the run has a result.
int16_t BeginDXFExport(const DXFExchFuncs* funcs, int16_t document, bool dwg);
int16_t EndDXFExport();
void PutDXFHeader();
void PutDXFTables();
// The style table's entries of the add-on's text styles (part of PutDXFTables).
void PutDXFTextStyles();
void PutDXFBlocks();
void PutDXFEntities();
// The insert of a library-part element's block (kind: the library-element kind 1 door, 2 window, 3
// object, 4 lamp, 6 room) where the element stands, asked by its symbol drawer: objects, lamps and
// rooms in the entity pass, doors and windows in their wall's block once their own blocks are made.
// tr places the block's drawing (nil: the block holds the element's drawing as placed, which is how
// the save makes them). -1: no block here (the contents are drawn: an object in the block pass, an
// opening while its own block is drawn, an element not exported); 0: the insert stands for the
// symbol; 1: its attributes follow, until PutDXFSeqEnd.
int16_t PutDXFLibPartInsert(int32_t index, int16_t kind, const Transf* tr);
// The inserts of a label's and of a window or door dimension's block, made in the block pass; nothing
// for an element that is not exported or has no block.
void PutDXFLabelInsert(int32_t labelIndex);
void PutDXFWinDimInsert(int32_t winDimIndex);

// Groups written as external references: a group whose information block names the drawing it
// references (the block's text after its placement values, which a reading of an external reference
// gives it). IsInExtSymbolGroup answers for a group id of the save that runs: the group holds an
// exported element and is such a reference (false outside a save and for ids it does not know).
// Its members are left out of the save; the group is one insert of a block named after it.
bool IsInExtSymbolGroup(int32_t groupId);
// The placement of a group's external reference, at the start of its information block: position
// x, y, elevation, mirror factor (negative: mirrored), rotation, x and y scale (doubles; a scale of
// 0 counts as 1), then the reference path (zero-terminated).
struct DXFGroupRef {
  double x = 0.0, y = 0.0, elevation = 0.0, mirror = 1.0, rotation = 0.0, scaleX = 1.0, scaleY = 1.0;
};
constexpr int32_t kDXFGroupRefBytes = 7 * static_cast<int32_t>(sizeof(double));
// The reference of an information block of size bytes: false when the block is too short for it,
// a value is not finite or the path is empty or unterminated (such a group is no reference).
bool ReadDXFGroupRef(const char* block, int32_t size, DXFGroupRef* ref, char path[256]);

// A name for the file: a "|" becomes "$0$"; at most 31 characters (out: 32 bytes).
void MakeDXFSymbolName(const char* name, char* out);
// The line type entry's pattern from a line type record of size bytes: its dashes (at most 12,
// drawn positive, gaps negative) and their length in drawing units of the save that runs; none for
// a solid, symbol or damaged pattern. False when the record fails its check (the save stops).
bool PutDXFLineTypePattern(const char* rec, int32_t size, DXFTableEntry* entry);
// A dash length of a line type in drawing units (paper: millimetres at the plan's scale), at least
// 0.0001 model metres in magnitude, its sign kept.
double ScaleDXFDash(double length, bool paper);
// The Julian day of a time in seconds from 1970.
double DXFJulianDay(uint32_t seconds);

// What a reading made (the counts of the elements it added to the plan).
struct DXFImportCounts {
  int32_t lines = 0, arcs = 0, circles = 0, texts = 0, inserts = 0, layers = 0;
};
const DXFImportCounts& LastDXFImportCounts();
