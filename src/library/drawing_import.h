// Drawing import: what an import add-on reads from another program's drawing becomes a new plan.
// The add-on draws through the 2D output collector (library/out2d_collector.h), whose current
// context is in element mode for the import, and calls the services here for the rest: layers and
// line types by name, the blocks of the drawing written as object library parts (in numbered
// subfolders "part_1", "part_2" ... of 100 parts each, inside the library folder the user chooses),
// the insertions of those blocks placed as objects, the drawing's grid and named views.
//
// While a block is defined the context collects (its items become the part's 2D symbol); the texts
// of a block become lines of the part's 2D script that show the values of string parameters, so that
// each placed object shows its own values, scaled with the object.
//
// One import at a time: BeginDrawingImport opens its state over the current output context and
// EndDrawingImport drops what is left of it. Every service answers 0 or an error unless said.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The parameter names of a part: the name buffer holds 35 characters.
constexpr int32_t kImportParNameRoom = 35;
// A part holds at most this many parameter records besides A and B ("V_SCALE" and the texts).
constexpr int32_t kImportMaxPars = 63;
// Parts in one numbered subfolder.
constexpr int32_t kImportPartsPerFolder = 100;

// Opens the import's state (no folder chosen, no part under way, no grid, no views). -1111 without
// an output context or with an import open.
int16_t BeginDrawingImport();
void EndDrawingImport();
bool DrawingImportOpen();

// The user chooses the library folder that receives the blocks (the folder dialog of a library
// folder); the library is loaded again with it. 0, or -1 when cancelled.
int16_t ChooseImportLibFolder();
// Begins a part: the context collects, the parameter "V_SCALE" is added. 0 or -108.
int16_t BeginImportPart();
// A text of the block being defined: its style and text lines in the part's script and a string
// parameter named after the tag holding the value. 0 and nothing outside a part or for an empty tag;
// an unknown font number: 0 and nothing. Past the parameters a part may hold, the text is kept as a
// plain text of the symbol (its value shown).
int16_t AddImportPartText(int16_t pen, int16_t anchor, int16_t face, int16_t fontNumber, double x, double y,
                          double size, double angle, double secondAngle, const char* tag, const char* description,
                          const char* value, bool invisible);
// Writes the part under way as an object part titled name into the current numbered subfolder and
// enters it in the library. A name that gives no file name is not written (-1111). The context is
// back in element mode afterwards, whatever happened.
int16_t SaveImportPart(const char* name);
// Releases the subfolder; the tool defaults follow the library. 0.
int16_t EndImportParts();
// Places the object part titled partName (0 and nothing when none has that title): pen, layer,
// position, angle and height as given, size |a| by |b|, mirrored when a is negative; the value texts
// go in order to the part's string parameters. 0, -19 when no object can be had, -1111 when its
// parameters cannot be kept.
int16_t PlaceImportObject(int16_t pen, int16_t layer, const char* partName, double x, double y, double angle,
                          double elevation, double a, double b, int32_t valueCount, const char* const* valueTexts);
// Deletes the layers and line types from index 2 on. 0 or the first error other than a free index.
int16_t ClearImportAttrs();
// The layer of that name (compared in capitals without accents, at most 31 characters), added with
// flags bit 0 hidden and bit 1 locked when there is none; -1 when it cannot be had.
int16_t GetImportLayer(const char* name, int16_t flags);
// The line type of that name, made from the dash pattern (negative values gaps, at most 6 dash and
// gap pairs) and what the context measured (symbol lines, circles and arcs) when there is none; -1
// when it cannot be had. Measure mode ends.
int16_t GetImportLineType(const char* name, int32_t count, const double* dashValues, double symbolScale);
int16_t GetImportSolidFill();
// The drawing's grid (the first call of an import counts). A spacing that is not a number above 0
// leaves the plan's grid as it is. 0 or -108.
int16_t SetImportGrid(uint8_t flag1, uint8_t flag2, double originX, double originY, double value1, double value2,
                      double spacingX, double spacingY);
// A named view of the drawing (a box of finite corners; a flat one becomes a square). 0 or -108.
int16_t AddImportView(const char* name, double x1, double y1, double x2, double y2);
// After the add-on: the grid into the plan's grid settings and the views into the front window's
// quick views.
void ApplyImportGrid();
void StoreImportViews();
// True when a live element of the plan lies on a hidden layer.
bool AnyElemOnHiddenLayer();

// The inner steps, each on the part under way.
int16_t AddImportPartParam(const char* name, int16_t type, double value, const char* text, const char* description);
int16_t AppendImportScript(const char* text);
int16_t PrependImportScale(double a, double b);

// The parameter name a tag gives (kImportParNameRoom bytes out), before it is made unique.
void MakeImportParName(const char* tag, char* out);
// The grid record (88 bytes) made by SetImportGrid, nil when none.
const uint8_t* ImportGridRecord();
// The view list: count (the two fixed entries included) and its three handles (boxes, name offsets,
// names), all nil before the first view.
int32_t GetImportViewList(tb::Handle* boxes, tb::Handle* offsets, tb::Handle* names);
// The numbered subfolder parts go into now (0 before the first part).
int32_t ImportSubFolderNo();
