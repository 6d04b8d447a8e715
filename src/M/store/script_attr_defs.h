// Attribute records built from the values a script gives (DEFINE MATERIAL, DEFINE FILL,
// DEFINE LINE_TYPE): the checks of the value lists, the builders of the material definition (the
// 152-byte material attribute record), the fill record and the line-type record, the defaults of
// each material type, the material that stands for a pen, and where the fill and texture values lie
// inside a material's list.
//
// Material values: the type t first (truncated); kind k = t for t below 10, t - 10 for 10..19, t - 20
// for 20 and up. Kind 0 takes 16 values after the type (surface RGB, ambient, diffuse, specular,
// transparency, shine, transparency attenuation, specular RGB, emission RGB, emission attenuation),
// kind 1 the first 9 of them, kinds 2 to 6 the surface RGB. Types 10 and up add a fill; types 20 and
// up a fill, a fill pen and a texture index (the texture itself comes as a name and four values:
// width, height, mask bits, rotation in degrees).
//
// Every value is untrusted (it comes from any library part): a value outside its field's range is
// clamped before it is converted, and a count never drives a read past the values given.
#pragma once

#include <cstdint>

#include "attributes/attr_layouts.h"
#include "platform/toolbox/types.h"

namespace m3d {

// The material definition: the material attribute record.
using MatDef = MaterialRec;

constexpr int32_t kMatDefBytes = 152;
// The texture-in-use bit of texStatus.
constexpr int16_t kTexNamed = 0x1000;
// The format-string list of the model's generated names, and its items.
constexpr int16_t kModelNameList = 2008;
constexpr int16_t kNameQZLMaterial = 2;   // "QZL_MATERIAL%d"
constexpr int16_t kNamePenMaterial = 3;   // "PEN_MATERIAL%d"
constexpr int16_t kNameErrorMaterial = 5; // "ERROR_MATERIAL"
constexpr int16_t kNameQZLFill = 6;       // "QZL_FILL%d"
constexpr int16_t kNameShadowMaterial = 8;// "SHADOW_MATERIAL"
constexpr int16_t kNameQZLMatNamed = 10;  // "QZLM%d_%s"
// The format of list kModelNameList item (these names are identifiers scripts and model files
// compare, so the list's text is used only when it holds exactly one %d, else the built-in one).
void ModelNameFormat(int16_t item, char* format);

// 0, or -1 a count below 1 or above 20; -2 a type outside 0..26 or 7..9, 17..19; -3 .. -5 a count
// that is not the kind's; -15 a fill pen outside -99..99, -16 a texture index above 0 (types 20 and
// up); -6 a surface component outside 0..1; kinds 0 and 1: -7 .. -10 the four factors outside 0..1,
// -11 shine outside 0..100, -12 attenuation outside 0..4; kind 0: -13 specular, -14 emission colour
// outside 0..1. Tested in that order (kinds 2 to 6 test the fill pen and texture before the colour).
int16_t CheckMatParams(int16_t n, const double* values);
// Builds a definition: 0, or -1111 when the values do not match their type (def then holds the
// defaults). name nil: an empty name. A texture is taken when textureCount is above 0 (it must then
// be 4); with a texture name also its name and bit 0x1000.
int16_t MatDefFromParams(const char* name, int16_t n, const double* values, const char* textureName,
                         int16_t textureCount, const double* textureValues, MatDef* def);
// The default definition ("ERROR_MATERIAL", a red plastic); its length stays 0.
void InitMatDef(MatDef* def);
// Applies the factors and colours of the definition's kind (kinds 0, 8 and 9 keep theirs).
void SetMatDefaults(MatDef* def);
// The material of a pen: type 2, named "PEN_MATERIAL<pen>", its surface the pen's colour x 9/13 +
// 10000 (a missing pen reads as white).
void MatDefFromPen(int16_t pen, MatDef* def);
// The fixed preview material of the 3D dialogs and the grey material of the rendering.
void InitPreviewMatDef(MatDef* def);
void InitGreyMatDef(MatDef* def);
// Position (from 0) of the fill value in a material's list: 17 for types 10 and 20, 10 for 11 and 21,
// 4 for the others; -1 for types below 10; -1111 when the count does not fit that position.
int16_t MatFillParamIndex(int16_t n, const double* values);
// Position of the texture value: 19 for type 20, 12 for 21, 6 for the other types of 20 and up; -1
// below 20; -1111 when the count does not fit.
int16_t MatTexParamIndex(int16_t n, const double* values);

// Fill values: 8 pattern bytes, spacing, angle in degrees, line count n, then per line frequency,
// direction in degrees, offset x and y, part count g and g part lengths.
// 0, or -1 fewer than 11 values, values left over after the lines or values running out before the
// announced lines start; -5 a pattern byte outside 0..255; -2 a negative line count; -4 the values
// left over make further whole lines; -3 a line needs more values than given.
int16_t CheckFillParams(int32_t n, const double* values);
// A new fill record (flags 7) into *block (the caller disposes it): its size, or -1111 (*block nil)
// when the values fail the check or the record would be larger than kMaxFillDefBytes.
constexpr int64_t kMaxFillDefBytes = 8 * 1024 * 1024;
int32_t FillDefFromParams(const char* name, int32_t n, const double* values, tb::Ptr* block);

// 0, -1 a negative scale, -2 fewer than 2 values or fewer than the count announces, -3 a negative
// count or one short of the values.
int16_t CheckLineParams(int32_t n, const double* values);
// A new line type (scale mode 1, defining scale 1000) into *block: its length, or -1111.
int32_t LineDefFromParams(const char* name, int32_t n, const double* values, tb::Ptr* block);
// A new line-type record of count dash and gap values (from values[first]; at most 12, an odd count
// made even with a zero gap, fewer than 2 a solid line), each times |unitFactor|; nil when it cannot
// be had or fails the record check. The caller disposes it.
tb::Ptr NewLineTypeRec(const double* values, int32_t first, double start, int32_t count, int16_t index,
                       const char* name, int16_t scaleMode, double defineScale, double unitFactor);
// The dash and gap lengths of a line-type record into out (room doubles, the rest zeroed): the
// number written, 0 when the record cannot be read.
int32_t LineTypeToDashes(const char* rec, double* out, int32_t room);

// The eight material type names of the materials dialog: *count 8 and a new 264-byte block of eight
// 33-byte zero-terminated names; *count 0 and nil when no block can be had.
void GetMatTypeNames(int16_t* count, tb::Ptr* block);

}  // namespace m3d
