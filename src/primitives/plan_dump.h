// The plan dump: a plain-text export of the whole plan for other programs to read. The attribute
// tables (pens, line types, fills, materials) and, for every construction element, a block with its
// identification, its defining values, the geometry the primitive conversion gives it and its
// quantities: a tree of named, numbered blocks in braces, one value group per line, indented by tabs,
// every line ending in CR LF.
//
// This module holds the command's writer, the dump state, the text layer every line goes through,
// the header, the attribute blocks and the element pass; the element blocks and the primitive driver
// that turns primitives into text are in primitives/plan_dump_blocks.h.
//
// Items: INT "%-d ", LONG "%-6ld ", REAL "%-12.6f " below 10, "%-12.4f " below 1000, else "%-12.2f ";
// LENGTH is REAL of metres in a metric plan, else the feet-and-inch text with 4 decimals and a blank;
// NAME a text framed by the first of the four quote characters it lacks; ATTRNAME an attribute's name
// so framed ("DEFAULT" without one). An item that would bring a line to 256 characters first writes
// the line out and begins a new one without indentation.
#pragma once

#include <cstdint>
#include <string>

// The three switches of the dump (its Save dialog's check boxes): attribute blocks, element
// geometry, element properties.
uint8_t* DumpOpts();
uint8_t& gDumpAttributes();
uint8_t& gDumpGeometry();
uint8_t& gDumpProperties();

// Writes the dump of the plan into the file reference (made by the command; opened, written and
// closed here). 0; -1111 when the dump state cannot be had; -128 after a user break and -108 when
// memory ran out during the element pass, so that the safe save keeps the previous file.
int16_t WritePlanDump(const char* name, int16_t fileRef);

// The dump state: made (its arrays, the driver installed) and freed.
int16_t InitPlanDump();
void FreePlanDump();
// Driver slots 0 and 1: opens the file and writes the header; closes it.
void BeginPlanDump(int32_t ignored, int32_t fileRef);
void EndPlanDump();
// The element pass: walls, columns, objects and lamps, slabs, roofs, stacked-level roofs, rooms.
void DumpElements();

// ---- The text layer ----
// The line is written with CR LF and emptied.
void PutDumpLine(std::string& line);
// One tab per open block.
void PutDumpIndent(std::string& line);
void PutDumpInt(std::string& line, int32_t value);
void PutDumpLong(std::string& line, int32_t value);
void PutDumpReal(std::string& line, double value);
void PutDumpLength(std::string& line, double value);
// NAME and ATTRNAME items (no line-length test).
void PutDumpName(std::string& line, const char* text);
void PutDumpAttrName(std::string& line, int16_t kind, int16_t index);
// An empty line, then "name number {" at the depth; the depth grows by one. CloseDumpBlock: the depth
// shrinks and "}" is written at it.
void OpenDumpBlock(const char* name, int32_t number);
void CloseDumpBlock();
// The element head line: the ID text, the pen, layer and story, the group id.
void PutDumpElemHead(const char* idText, int8_t pen, int16_t layer, int16_t story, int32_t groupId);
// Closes the element's block when one was opened (geometry or properties on).
void CloseDumpElem();
// Whole lines: a pen and a fill (a negative fill names a composite), a material, three materials.
void PutDumpPenFill(int16_t pen, int16_t fill);
void PutDumpMaterial(int16_t material);
void PutDumpMaterials3(int16_t material1, int16_t material2, int16_t material3);

// The PROPERTIES block of an element (number: its unique id) from a listing item: its DESCRIPTOR and
// COMPONENTS blocks; nothing when the item holds neither.
struct ListItem;
void PutDumpProperties(int32_t number, const ListItem& item);
// The element's listing item of a listing kind code (walls 3, columns 4, slabs 9, stacked-level roofs
// 10, roofs 11) keyed by pen and fill, written as its PROPERTIES block when the properties option is
// on (the key file of each family read once a dump).
void PutDumpElemProperties(int16_t kindCode, const void* elem, int32_t elemKey, int32_t key1, int32_t key2,
                           int32_t number);

// A placed library part's PROPERTIES (door, window, object, lamp or room: the listing kind code; elem
// its record, elemInd its index, roomCategory a room's category): the part's properties text and what
// its properties script gives for the instance, each as a PROPERTIES block, when the properties option
// is on.
void PutDumpPartProperties(int16_t kindCode, int32_t libInd, const void* elem, int32_t elemInd, int16_t roomCategory,
                           int32_t number);

// Whether lengths are written in metres (set by the header from the plan's length unit).
bool IsDumpMetric();
// The number of open blocks.
int16_t DumpDepth();
