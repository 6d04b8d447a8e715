/*
 * Holds one current text style in its own block and a growing table of styles, and checks the
 * arguments of a style definition. StoreFields fills the records of both stores. InitCurStyle must
 * run before SetCurTextStyle can keep anything, and InitStyleTable before FindOrAddStyle can add
 * an entry. Table entries are numbered from 1, and that number is what GetStyleEntry takes.
 */
#include "base/text_styles.h"

#include <cstring>

#include "base/core_hooks.h"
#include "base/dyn_arrays.h"
#include "base/memory_blocks.h"

namespace {

constexpr int32_t kStyleTableStep = 10;

TextStyleRec* gCur = nullptr;
DynArr gTable{};

void StoreFields(TextStyleRec* rec, int16_t fontKey, const char* fontName, uint8_t code1, uint8_t code2,
                 int16_t extraKey, double value1, double value2) {
  rec->fontKey = fontKey;
  // The zero fill and the copy of one byte less than the field keep the name terminated; a longer
  // name is cut and a null one becomes empty. setMark is left to the caller.
  std::memset(rec->fontName, 0, sizeof rec->fontName);
  if (fontName != nullptr) std::strncpy(rec->fontName, fontName, sizeof rec->fontName - 1);
  rec->code1 = code1;
  rec->code2 = code2;
  rec->extraKey = extraKey;
  rec->value1 = value1;
  rec->value2 = value2;
}

}  // namespace

int16_t InitCurStyle() {
  // An existing block is kept and reset, so repeated calls do not allocate again.
  if (gCur == nullptr) gCur = reinterpret_cast<TextStyleRec*>(NewBlock(sizeof(TextStyleRec)));
  if (gCur == nullptr) return kNilHandleCode;
  std::memset(gCur, 0, sizeof *gCur);
  gCur->setMark = kStyleUnset;
  return 0;
}

// Returns 1 when stored and 0 without a record, unlike InitCurStyle, where 0 means success.
int16_t SetCurTextStyle(int16_t fontKey, const char* fontName, uint8_t code1, uint8_t code2, int16_t extraKey,
                    double value1, double value2) {
  if (gCur == nullptr) return 0;
  StoreFields(gCur, fontKey, fontName, code1, code2, extraKey, value1, value2);
  gCur->setMark = 0;
  return 1;
}

int16_t GetCurTextStyle(int16_t* fontKey, char* fontName, uint8_t* code1, uint8_t* code2, int16_t* extraKey,
                    double* value1, double* value2) {
  if (gCur == nullptr) return kNilHandleCode;
  if (fontKey != nullptr) *fontKey = gCur->fontKey;
  // Copies the whole field, so the caller's buffer must be as large as TextStyleRec's fontName.
  if (fontName != nullptr) std::memcpy(fontName, gCur->fontName, sizeof gCur->fontName);
  if (code1 != nullptr) *code1 = gCur->code1;
  if (code2 != nullptr) *code2 = gCur->code2;
  if (extraKey != nullptr) *extraKey = gCur->extraKey;
  if (value1 != nullptr) *value1 = gCur->value1;
  if (value2 != nullptr) *value2 = gCur->value2;
  return 0;
}

void DisposeCurStyle() {
  if (gCur != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(gCur));
  // Clearing the pointer makes a second call harmless and lets InitCurStyle allocate afresh.
  gCur = nullptr;
}

// Returns 1 for a valid definition, otherwise the code of the first check that fails: count, font
// name, then values.
int16_t CheckStyleDef(int16_t argCount, tb::Handle args, const char* fontName) {
  if (argCount < 3) return -1;
  if (argCount > 3) return -2;
  if (fontName != nullptr) {
    int16_t num = 0;
    if (!GetCoreHooks().findFontByName(true, fontName, &num)) return -5;
  }
  // The values must be there before they are read.
  if (args == nullptr || *args == nullptr || GetHdlSize(args) < static_cast<int32_t>(3 * sizeof(double))) return -1;
  double second, third;
  std::memcpy(&second, *args + sizeof(double), sizeof second);
  std::memcpy(&third, *args + 2 * sizeof(double), sizeof third);
  // Written as a negated range so that a NaN, which fails every comparison, is refused too.
  if (!(second >= 1.0 && second <= 9.0)) return -3;
  if (!(third >= 0.0 && third <= 31.0)) return -4;
  return 1;
}

int16_t InitStyleTable() {
  if (gTable.hdl != nullptr) FreeDynArr(&gTable);
  return InitDynArr(&gTable, kStyleTableStep, sizeof(TextStyleRec)) == 0 ? 0 : kNilHandleCode;
}

void FreeStyleTable() {
  if (gTable.hdl != nullptr) FreeDynArr(&gTable);
  ClearDynArr(&gTable);
}

int32_t GetStyleCount() { return gTable.hdl != nullptr ? gTable.count : 0; }

// The pointer leads into the table itself, so it must not be kept past FreeStyleTable or another
// InitStyleTable.
const TextStyleRec* GetStyleEntry(int32_t index) {
  if (index < 1 || index > GetStyleCount()) return nullptr;
  return reinterpret_cast<const TextStyleRec*>(DynArrItemPtr(&gTable, index));
}

// True means found; false means either added or failed, so the sign of *index has to be checked.
bool FindOrAddStyle(int16_t fontKey, const char* fontName, uint8_t code1, uint8_t code2, int16_t extraKey,
                    double value1, double value2, int32_t* index) {
  const int32_t count = GetStyleCount();
  for (int32_t i = 1; i <= count; ++i) {
    TextStyleRec rec;
    std::memcpy(&rec, DynArrItemPtr(&gTable, i), sizeof rec);
    // The font name takes no part in the match, so an entry keeps the name it was first stored
    // with.
    if (rec.fontKey == fontKey && rec.code1 == code1 && rec.code2 == code2 && rec.extraKey == extraKey &&
        rec.value1 == value1 && rec.value2 == value2) {
      *index = i;
      return true;
    }
  }
  const int32_t at = gTable.hdl != nullptr ? NewDynArrItem(&gTable) : -1;
  if (at <= 0) {
    *index = at < 0 ? at : -1;
    return false;
  }
  TextStyleRec rec{};
  StoreFields(&rec, fontKey, fontName, code1, code2, extraKey, value1, value2);
  std::memcpy(DynArrItemPtr(&gTable, at), &rec, sizeof rec);
  *index = at;
  return false;
}
