// The model's materials and fills as bodies and polygons name them, and the colour questions about
// pens.
//
// Every material reference of the model build becomes an index of the model's material list (UMAT,
// model_lists.h): a material attribute, a pen, a script definition or a material of a model file is
// added the first time and reused after. Fills likewise become UFIL entries with their records in
// FIDES. A model material's genfrom tells where it came from: above 0 the material attribute, below
// 0 the pen -genfrom, 0 a script or a model file.
//
// Material lookups never leave a body without a material: when the list cannot grow they answer 1.
#pragma once

#include <cstdint>

#include "M/store/model_lists.h"
#include "M/store/script_attr_defs.h"
#include "base/pen_colours.h"
#include "platform/toolbox/types.h"

namespace m3d {

// ---- Material references ----
// reference below 0: the model material -reference. Otherwise the model material made from material
// attribute reference (from pen `pen` when reference is 0), made when missing. 0 with *out set, or
// -1111 (*out 0) without a model to hold it.
int16_t ResolveCutMaterial(int16_t pen, int16_t reference, int16_t* out);
// The first model material whose genfrom is key, else 0.
int16_t FindUMatByGenfrom(int16_t key);
// A new model material for attribute material (when it can be read), else the one of pen (the one
// there, or a new pen material with genfrom -pen).
int16_t NewUMatFor(int16_t material, int16_t pen);
// Appends the definition's model material with its texture: the index, or 1 when the list cannot grow.
int16_t AddUMatFromDef(int16_t genfrom, const MatDef& def);
// An entry of the same name (letter case aside) and the same values from mtype to the emission
// attenuation, else a new one with source as genfrom; -1111 for a negative source.
int16_t FindOrAddUMat(int16_t source, const MatDef& def);
// An entry of the same name, values, texture and genfrom (or genfrom 0), else AddUMatNamed.
int16_t FindOrAddUMatRec(const UmatRec& rec);
// Appends a copy with genfrom 0; an empty name becomes "QZL_MATERIAL<index>". The index, or 1.
int16_t AddUMatNamed(const UmatRec& rec);
// The model material of a definition: name, values, fill and fill pen, genfrom; no texture.
void UMatFromMatDef(const MatDef& def, UmatRec* out, int16_t genfrom);
// Attaches the definition's texture to model material index: the RTXT index, 0 none.
int32_t SetUMatTexture(const MatDef& def, int16_t index);
// The texture of a definition (its name set and bit 0x1000 of texStatus): found or added in RTXT
// through the picture-by-name service; the cosine and sine of its rotation (degrees). True with an
// index above 0.
bool TexOfMatDef(const MatDef& def, int32_t* rtxt, float* cosine, float* sine);
// The name of model material index into 32 bytes: "PEN_MATERIAL<pen>", the attribute's name, or for
// a script's material "QZLM<index>_<first 21 characters>" ("QZL_MATERIAL<index>" without a name).
// 0, or -1111 (the name emptied).
int16_t GetUMatName(int16_t index, char* name);
// Rebuilds the model materials made from pens and attributes after the attributes changed; textures
// no material uses any more lose their pixels.
void RefreshUMats();
// True when a model material made from an attribute 1..highest has its byte in used set.
bool UMatsUseAttrs(const uint8_t* used, int16_t highest);
bool IsUMatType7(int16_t index);
// 4 when Kt is at least 99, 3 above 70, 2 above 50, 1 above 30, else 0 (also out of range).
int16_t GetMatClass(int16_t index);
// Transparent (flag set and Kt above 0.1) or textured with a masked texture (flag set and the
// texture's bits 0x1 and 0x8).
bool IsUMatSpecial(int16_t index, bool transparency, uint8_t texture);
// The model material of shadows: the attribute "SHADOW_MATERIAL", else a grey.
int16_t GetShadowUMat();

// ---- Fills ----
// The entry whose data is the same record, else a new one: the index; -1111 for a negative source or
// a record that cannot be stored.
int16_t FindOrAddUFIL(int16_t source, tb::Ptr fill);
int16_t AddUFILFromFill(int16_t source, const void* fill, int32_t length);
// For records of a model file (data may be nil for an entry without data).
int16_t FindOrAddUFILDesc(const UfilRec& rec, const void* data);
int16_t AddUFILFromDesc(const UfilRec& rec, const void* data);
// The entry made from fill attribute index (made when missing); -1111 when it cannot be read.
int16_t FindUFilByAttr(int16_t index);
int16_t AddUFILForAttr(int16_t index);
// Every model material with a fill attribute gets its UFIL entry (fill -entry); entries of
// attributes without data get it. 0, or -1111.
int16_t BindUMatFills();
// A fill reference as a fill attribute: above 0 stays, -k the entry's source (1 for a source of 0 or
// less), 0 otherwise.
int16_t UFilRefToFill(int16_t reference);
// A new copy of the entry's fill record into *block (the caller disposes it): 0, or -1111.
int16_t GetUFILData(int16_t index, tb::Ptr* block, int32_t* length);

// ---- Lists of a model file ----
// For each of n records of a file, the index to use in the current model (modes: 0 the default
// value, 1 found or added as stored, 2 the attribute of the same name or the default, 3 that
// attribute or as stored). fides holds the file's fill data (fidesBytes bytes); a record whose data
// does not lie inside it has none. With no records map[0] is 1 for a non-empty list, else 0. The
// count grows by the entries added. 0, or -1111.
int16_t MergeFillList(int16_t mode, int32_t* fillCount, int16_t* map, int16_t defaultValue, int32_t n,
                      const UfilRec* records, const char* fides, int32_t fidesBytes);
// As MergeFillList for materials. The records are renumbered first: textures 2..fileTextures + 1
// through textureMap (entry index - 2), other texture indices above 1 to 0; fills -k through
// fillMap (k in 1..fileFills), other negative fills to 0. The three counts grow by the entries added.
int16_t MergeMatList(int16_t mode, int32_t* matCount, int16_t* map, int32_t n, UmatRec* records,
                     int16_t defaultValue, int32_t* fillCount, int32_t fileFills, const int16_t* fillMap,
                     int32_t* textureCount, int32_t fileTextures, const int32_t* textureMap);

// ---- Pen colours (pens 1 to 99; a missing pen reads as white) ----
void GetPenColorF(int16_t pen, float rgb[3]);
int16_t FindNearestPenF(const float rgb[3]);
// The pen of smallest summed component difference (an exact match ends the search; ties keep the
// lower pen).
int16_t FindPenBySum(const uint16_t rgb[3]);
// FindNearestPen (the pen of smallest largest component difference) is base/pen_colours.h's, which
// the attributes' colour questions share.
// The pen nearest to material attribute index's surface colour (with grey, the smallest component
// taken off all three first).
int16_t FindNearestPenForMat(int16_t index, bool grey);
// Kinds 4, 5, 6: red, green, blue of the material named by the text; 7, 8, 9: of the pen numbered by
// it; 10: the pen nearest to the colour "r g b". -4 when the text gives no value, -1 for other kinds.
float ParseAttrValue(int16_t kind, const char* text);

}  // namespace m3d
