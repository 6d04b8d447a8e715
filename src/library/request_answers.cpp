#include "library/request_answers.h"

#include <cstring>

#include "base/story_lookups.h"
#include "dimensions/dim_texts.h"
#include "library/part_eval.h"
#include "scripthost/run_drivers.h"

int16_t GetDimUnitFormat(int16_t dimKind, int16_t* unit, int16_t* secondDigits, int16_t* decimals, uint8_t* flag1,
                         uint8_t* flag2) {
  int16_t u = 0, second = 0, dec = 0;
  uint8_t f1 = 0, f2 = 0;
  DimStandard standard{};
  GetCurDimStandard(&standard);
  if (dimKind >= 0 && dimKind < kDimStdEntries) {
    const DimStdEntry& e = standard.entries[dimKind];
    u = e.norm;
    second = e.roundInch;
    dec = e.lenDecimals;
    f1 = e.show0Whole;
    f2 = e.show0Inch;
  } else if (dimKind == kDimStdEntries) {
    u = standard.angle.angleFormat;
    dec = standard.angle.angleDecimals;
    f1 = 1;
  }
  if (unit != nullptr) *unit = u;
  if (secondDigits != nullptr) *secondDigits = second;
  if (decimals != nullptr) *decimals = dec;
  if (flag1 != nullptr) *flag1 = f1;
  if (flag2 != nullptr) *flag2 = f2;
  return 0;
}

int16_t GetScriptStoryName(int16_t* index, char* name) {
  int16_t story = 0;
  char text[256] = "";
  GetCurStoryName(&story, text, nullptr);
  if (index != nullptr) *index = story;
  if (name != nullptr) std::memcpy(name, text, sizeof text);
  return 0;
}

void FillLibHostServices(HostCallbacks* slots, int16_t scriptKind) {
  (void)scriptKind;
  if (slots == nullptr) return;
  slots->GetDimFormat = GetDimUnitFormat;
  slots->GetCurStoryName = GetScriptStoryName;
  slots->GetZoneCategory = GetCurRoomCategory;
}

void InstallLibRequestAnswers() {
  RunDriverHooks hooks{};
  hooks.FillHostServices = FillLibHostServices;
  SetRunDriverHooks(&hooks);
}
