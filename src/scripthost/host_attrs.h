// The host side of the attributes a script names: lookups by name in the attribute store, the names
// of materials, fills and line types, the script's text style (which becomes the current text style,
// base/text_styles.h), text widths in that style, and the materials the add-ons find or make from
// colour values.
//
// Names are looked up with at most 31 characters. Results are 16-bit: an attribute index, or -1111
// when nothing matches or the store cannot be asked.
#pragma once

#include <cstdint>

#include "base/device_fonts.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// Font ids of the two output device fonts named by STRF 10011 (the plotter font's is kPlotterFontId).
constexpr int16_t kPagemondeFontId = static_cast<int16_t>(0xFE00);

// The generated-name counter of FindOrMakeMaterial, reset by every run driver before its run.
int16_t ResetGenMatCounter();

int16_t FindAttrMaterial(const char* name);
int16_t FindAttrFill(const char* name);
int16_t FindAttrLineType(const char* name);
// 0 with the name in buffer (32 bytes at least), or -1111 (the buffer emptied).
int16_t GetAttrFillName(int16_t index, char* buffer);
int16_t GetAttrLineTypeName(int16_t index, char* buffer);

// The n doubles of a definition's values when the handle holds them (n at most kMaxDefValues), else
// null.
constexpr int32_t kMaxDefValues = 100000;
const double* DefValues(int32_t n, tb::Handle values);

// Host slots (script/host_env.h).
int16_t HostFindMaterial(const char* name);
// Index 0: -1111. A negative index -k names the model material of pen k, made when missing.
int16_t HostGetMaterialName(int16_t index, char* buffer);
int16_t HostFindFill(const char* name);
int16_t HostGetFillName(int16_t index, char* buffer);
int16_t HostFindLineType(const char* name);
int16_t HostGetLineTypeName(int16_t index, char* buffer);
// A style definition: the values are size, anchor and (device fonts) slant in degrees or (other
// fonts) face. Mode 1 checks first; whatever the mode the style becomes current. Values that cannot
// make a style (fewer than three, a size not above 0, values that are no numbers) give -1 in every
// mode and leave the current style alone.
int16_t HostDefineStyle(int16_t mode, const char* name, int32_t n, tb::Handle values, char* fontName,
                        const char* device1, const char* device2);
// A line type definition: scale, dash count m, then m lengths alternating dash and gap. Mode 1 checks
// it (CheckLineParams: -2 for fewer than two values or a count beyond them, -1 for a negative scale,
// -3 for a count short of them); mode 2 stores it as a line type attribute through the model store's
// attribute table (its index; a record of the same name a script defined is used again or replaced;
// 0 when the store refuses, -1111 when it cannot be built); any other mode stores nothing (a 3D run
// draws no line types) and gives 1.
int16_t CheckQZLLineType(int32_t n, tb::Handle values);
int16_t HostDefineLineType(int16_t mode, const char* name, int32_t n, tb::Handle values);
// Styles are only the script's own: the host has none to find (0).
int16_t HostFindStyle(const char* name);
// Writes no name (a negative index empties the buffer); 0.
int16_t HostGetStyleName(int16_t index, char* buffer);

// Colours of the add-ons' tables, which are the model's pen colours: the pen nearest to a colour and
// the colour of pen index (false for a pen 1..99 without a record or any other index). And a material
// found by name or by equal values, else made: named as given (at most 31 characters) or
// "IMPORT_MATERIAL_<counter>". The index, or 0 when the store refuses.
int16_t ConvNearestMaterial(const tb::RGBColor* colour);
bool GetMatColor(int16_t index, tb::RGBColor* colour);
int16_t FindOrMakeMaterial(const char* name, int16_t kind, const tb::RGBColor* colour, const tb::RGBColor* second,
                           float c1, float c2, float c3, float c4, float c5);

// The attribute entries of the drawing conversion's table (scripthost/exchange.h) over the
// part-output receivers (scripthost/part_receivers.h): the solid fill's index (1 without a
// receiver), removing the converted layers and line types, and a layer or line type by name (the
// name cut to 255 characters; never less than 1: a receiver failing or answering 0 gives 1).
int16_t ConvSolidFill();
int16_t ConvClearLayers();
int16_t ConvLayerByName(const char* name, int32_t flags);
int16_t ConvLineTypeByName(const char* name, int32_t count, const double* values, double scale);

// The material entries of the model table that I/O add-ons receive (the table itself is the
// add-ons' published AddOnModelTable).
struct ModelTableMaterials {
  int16_t (*NearestMaterial)(const tb::RGBColor* colour);
  bool (*MaterialColour)(int16_t index, tb::RGBColor* colour);
  int16_t (*FindOrMakeMaterial)(const char* name, int16_t kind, const tb::RGBColor* colour,
                                const tb::RGBColor* second, float c1, float c2, float c3, float c4, float c5);
};
void FillModelTableMaterials(ModelTableMaterials* table);
