// The five lists every model record keeps beside its bodies: its materials (UMAT), the fills its
// materials use (UFIL) with their raw fill records (FIDES), its lights (LGHT, model_lights.h) and its
// render textures (RTXT, model_textures.h).
//
// Each list is 1-based; element 0 is never used. Counts are 16-bit: an append that would make a list
// longer than 32767 entries answers -1111 and the list keeps its entries, as when it cannot grow.
// Without a current model the counts are 0, fetches give nil and appends answer -1111.
#pragma once

#include <cstddef>
#include <cstdint>

#include "M/store/model_store.h"

namespace m3d {

// The most entries one list may hold (FIDES counts bytes and is not bound by it).
constexpr int32_t kMaxListEntries = 32767;
constexpr int32_t kMaterialRecBytes = 100;
constexpr int32_t kFillRecBytes = 44;
// A texture as the model file and the statistics count it (the in-memory record holds a live pixel
// handle and is larger).
constexpr int32_t kTextureFileBytes = 60;

// One model material. genfrom: above 0 the material attribute it was made from, below 0 the pen
// -genfrom, 0 a script or a model file. fill: above 0 a fill attribute, below 0 the UFIL entry -fill,
// 0 none. Colours in 0..65535, the coefficients in hundredths.
struct UmatRec {
  char name[32];
  int16_t mtype;
  uint16_t red, green, blue;
  int16_t ka, kd, ks, kt;
  int16_t shine;
  int16_t transpAtten;
  uint16_t specRed, specGreen, specBlue;
  uint16_t emisRed, emisGreen, emisBlue;
  int16_t emisAtten;
  int16_t genfrom;
  int16_t fill;
  int16_t fillPen;
  int32_t rtxt;  // RTXT index of the texture, 0 none
  float texCos, texSin;  // cosine and sine of the texture's rotation
  char reserved[16];     // always zero
};
static_assert(sizeof(UmatRec) == kMaterialRecBytes, "material records are 100 bytes");
static_assert(offsetof(UmatRec, name) == 0);
static_assert(offsetof(UmatRec, mtype) == 32);
static_assert(offsetof(UmatRec, red) == 34);
static_assert(offsetof(UmatRec, ka) == 40);
static_assert(offsetof(UmatRec, kt) == 46);
static_assert(offsetof(UmatRec, shine) == 48);
static_assert(offsetof(UmatRec, specRed) == 52);
static_assert(offsetof(UmatRec, emisRed) == 58);
static_assert(offsetof(UmatRec, emisAtten) == 64);
static_assert(offsetof(UmatRec, genfrom) == 66);
static_assert(offsetof(UmatRec, fill) == 68);
static_assert(offsetof(UmatRec, fillPen) == 70);
static_assert(offsetof(UmatRec, rtxt) == 72);
static_assert(offsetof(UmatRec, texCos) == 76);
static_assert(offsetof(UmatRec, texSin) == 80);
static_assert(offsetof(UmatRec, reserved) == 84);

// One model fill: its name, status (0 when added), the fill attribute it came from (or the caller's
// value) and where its fill record lies in FIDES (start 0 or less: not there yet).
struct UfilRec {
  char name[32];
  int16_t status;
  int16_t source;
  int32_t dataStart;
  int32_t dataLength;
};
static_assert(sizeof(UfilRec) == kFillRecBytes, "fill records are 44 bytes");
static_assert(offsetof(UfilRec, source) == 34);
static_assert(offsetof(UfilRec, dataStart) == 36);
static_assert(offsetof(UfilRec, dataLength) == 40);

// Creates the five lists of the current model, stopping at the first failure; 0 or -1111 (the lists
// made so far stay, for FreeModelLists).
int16_t InitModelLists();
// Frees the five lists of the current model with the pixels its textures hold.
void FreeModelLists();
// Empties the five lists, keeping their blocks (the textures' pixels are disposed).
void EmptyModelLists();

int16_t GetUMATNum();
int16_t GetUFILNum();
int32_t GetFIDESNum();  // bytes of fill data

// Appends a copy of the record: its index, or -1111.
int16_t AddUMAT(const UmatRec* rec);
// Appends a fill with the name (cut to 31 characters), status 0 and the values: its index, or -1111.
int16_t AddUFIL(int16_t source, const char* name, int32_t dataStart, int32_t dataLength);
// Appends n bytes (n above 0): the index of the first, or -1111 (nothing appended).
int32_t AddFIDES(int32_t n, const void* bytes);

// The record of index into *out and as the result; nil outside 1..count. Valid until the list grows.
UmatRec* GetUMAT(UmatRec** out, int32_t index);
UfilRec* GetUFIL(UfilRec** out, int32_t index);
// The byte of index into *out and as the result; nil outside 1..count.
char* GetFIDES(char** out, int32_t index);

// The bytes the lists take in a model file: 64 a light, 44 a fill, 100 a material, 60 a texture and
// the fill data.
int32_t GetModelListBytes();

}  // namespace m3d
