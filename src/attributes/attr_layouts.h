// The record layouts of the ten attribute kinds: the 48-byte AttrRecHeader followed by each kind's
// own fields. Records are kept in memory exactly as they are stored (plan sections, resources, the
// clipboard), so these structs are storage layouts: records sit at arbitrary offsets inside a block
// and are read and written with memcpy, never through a cast. Reserved fields are carried, swapped
// and checksummed but not interpreted here.
//
// Line types carry two levels of sums over their items (see LineTypeSums) so that a damaged or
// hand-edited line pattern is recognised before it drives any drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "attributes/attr_store.h"

// Line types ('LIN2'), at least 192 bytes, then numberOfLItems LineItem entries.
constexpr int32_t kLineItemTypes = 24;
struct LineTypeRec {
  AttrRecHeader head;
  double defineScale;
  double linePeriod;
  double lineHeight;
  int16_t lineType;
  int16_t lineFlags;
  uint32_t longOffs[kLineItemTypes];  // offset of each item type's LineItem, 0 when absent
  int32_t recordSum;
  int32_t reserved1[3];
  int16_t reserved2;
  int16_t numberOfLItems;
};
static_assert(sizeof(LineTypeRec) == 192 && offsetof(LineTypeRec, lineType) == 72 &&
              offsetof(LineTypeRec, longOffs) == 76 && offsetof(LineTypeRec, recordSum) == 172 &&
              offsetof(LineTypeRec, numberOfLItems) == 190);

struct LineItem {  // followed by numOfParams doubles
  int32_t itemSum;
  int16_t type;         // 0 to 23
  int16_t numOfParams;  // at least 1
};
static_assert(sizeof(LineItem) == 8);

// Fills ('FIL2'), at least 80 bytes, then hLineNumb hatch lines.
struct FillRec {
  AttrRecHeader head;
  uint8_t bitPattern[8];
  double hSpac;
  double hAngle;
  int16_t hLineNumb;
  int16_t reserved1;
  int32_t reserved2;
};
static_assert(sizeof(FillRec) == 80 && offsetof(FillRec, hSpac) == 56 && offsetof(FillRec, hLineNumb) == 72);

struct HatchLine {  // followed by lPartNumb doubles (lPartLens)
  double lFreq;
  double lDir;
  float lOffsetX;
  float lOffsetY;
  int16_t lPartNumb;
  int16_t reserved1;
  int32_t reserved2;
};
static_assert(sizeof(HatchLine) == 32 && offsetof(HatchLine, lPartNumb) == 24);

// Pens ('PEN2'), 64 bytes.
struct PenRec {
  AttrRecHeader head;
  float width;  // millimetres
  uint16_t rgb[3];
  int16_t carousel;
  int16_t stock;
  int16_t penResID;
};
static_assert(sizeof(PenRec) == 64 && offsetof(PenRec, rgb) == 52 && offsetof(PenRec, penResID) == 62);

// Composite structures ('CWA2'), at least 56 bytes, then nVariation variations of 136 bytes.
struct CompositeRec {
  AttrRecHeader head;
  float totalThick;
  int16_t nVariation;
  int16_t reserved;
};
static_assert(sizeof(CompositeRec) == 56 && offsetof(CompositeRec, nVariation) == 52);

struct SkinSlot {
  int16_t fillID;
  int16_t fillPen;
  int16_t framePen;
  uint16_t flagBits;
  float fillThick;
  int32_t reserved;
};
static_assert(sizeof(SkinSlot) == 16 && offsetof(SkinSlot, fillThick) == 8);

constexpr int16_t kMaxSkins = 8;
struct CompVariation {
  int16_t variation;
  int16_t nSkins;  // 0 to 8
  int32_t reserved;
  SkinSlot skins[kMaxSkins];
};
static_assert(sizeof(CompVariation) == 136 && offsetof(CompVariation, skins) == 8);

// Materials ('MAT2'), 152 bytes.
struct MaterialRec {
  AttrRecHeader head;
  int16_t mtype;
  uint16_t surfaceRGB[3];
  int16_t ambientPc;
  int16_t diffusePc;
  int16_t specularPc;
  int16_t transpPc;
  int16_t shine;
  int16_t transpAtt;
  uint16_t specularRGB[3];
  uint16_t emissionRGB[3];
  int16_t emissionAtt;
  int16_t ifill;
  char texName[32];
  int16_t texStatus;
  int16_t fillCol;
  double xSize;
  double ySize;
  double rotAng;
  int32_t reserved1;
  int32_t reserved2;
};
static_assert(sizeof(MaterialRec) == 152 && offsetof(MaterialRec, surfaceRGB) == 50 &&
              offsetof(MaterialRec, specularRGB) == 68 && offsetof(MaterialRec, emissionAtt) == 80 &&
              offsetof(MaterialRec, texName) == 84 && offsetof(MaterialRec, texStatus) == 116 &&
              offsetof(MaterialRec, xSize) == 120 && offsetof(MaterialRec, reserved1) == 144);

// Cities ('CIT2'), 56 bytes.
struct CityRec {
  AttrRecHeader head;
  int16_t latitude;
  int16_t longitude;
  int16_t zone;
  int16_t reserved;
};
static_assert(sizeof(CityRec) == 56 && offsetof(CityRec, zone) == 52);

// Layer combinations ('LCO2'): 56 + 8 x lNumb bytes.
struct LayerCombRec {
  AttrRecHeader head;
  int16_t lNumb;
  int16_t reserved1;
  int32_t reserved2;
};
static_assert(sizeof(LayerCombRec) == 56 && offsetof(LayerCombRec, lNumb) == 48);

struct LayerCombEntry {
  int16_t lInd;    // layer index
  int16_t lFlags;  // the layer's flags in this combination
  int32_t reserved;
};
static_assert(sizeof(LayerCombEntry) == 8);

// Dimension standards ('STN2'), 160 bytes, record version 3.
struct DimStdEntry {
  int16_t norm;
  int16_t roundInch;
  int16_t lenDecimals;
  int16_t reserved1;
  uint8_t show0Whole;
  uint8_t show0Inch;
  uint8_t showSmall5;
  uint8_t reserved2;
};
static_assert(sizeof(DimStdEntry) == 12 && offsetof(DimStdEntry, showSmall5) == 10);

constexpr int16_t kDimStdEntries = 8;
struct DimStdRec {
  AttrRecHeader head;
  DimStdEntry entries[kDimStdEntries];
  int16_t angleFormat;
  int16_t angleDecimals;
  int16_t angleAccuracy;
  int16_t reserved1;
  int32_t reserved2;
  int32_t reserved3;
};
static_assert(sizeof(DimStdRec) == 160 && offsetof(DimStdRec, angleFormat) == 144 &&
              offsetof(DimStdRec, reserved2) == 152);

// Room categories ('RMC2'), at least 104 bytes, then parameter entries to the record's end.
struct RoomCatRec {
  AttrRecHeader head;
  char catCode[16];
  char stampName[32];
  uint16_t rgb[3];
  int16_t reserved;
};
static_assert(sizeof(RoomCatRec) == 104 && offsetof(RoomCatRec, stampName) == 64 &&
              offsetof(RoomCatRec, rgb) == 96);

// A parameter entry: this head, then par_qzlVar and (type 12 only) par_str, both zero-terminated.
struct RoomCatParam {
  int32_t par_dataLen;  // bytes of this entry
  int16_t par_dataTyp;  // 12: a text value
  int16_t reserved;
  double par_value;
};
static_assert(sizeof(RoomCatParam) == 16 && offsetof(RoomCatParam, par_value) == 8);
constexpr int16_t kRoomParamText = 12;

// Bytes of one data element of a line item type; 0 for types that carry no data.
int16_t LineItemSize(int16_t type);

// Sum of n bytes in groups of three (first byte highest), each of the n mod 3 trailing bytes added
// as a signed byte; 32-bit wrapping. -1 for no buffer or n below 1.
int32_t ByteTripleSum(const void* bytes, int32_t n);

// Modes of LineTypeSums.
constexpr int16_t kLineSumsSet = 1;          // compute and store
constexpr int16_t kLineSumsCheck = 2;        // verify
constexpr int16_t kLineSumsCheckSwapped = 3; // verify a record still in the other byte order

// Mode 1: stores the item sums and the record sum and returns whether the structure is consistent.
// Modes 2 and 3: true when the structure is consistent and every sum holds. The record's own length
// bounds every item, so a damaged record is never walked past its end.
bool LineTypeSums(char* rec, int16_t mode);
bool SetLineTypeSums(char* rec);
bool CheckLineTypeSums(char* rec);
