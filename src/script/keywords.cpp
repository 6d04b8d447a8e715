/*
 * Sorts keyword numbers into three classes by ranges, so reordering the enum changes the answers.
 */
#include "script/keywords.h"

bool IsFunctionKeyword(int16_t kw) {
  return kw == kwTRI || (kw >= kwABS && kw <= kwPI) || (kw >= kwNOD && kw <= kwINPUT) || kw == kwIND ||
         (kw >= kwGET && kw <= kwNSP) || kw == kwSTR || kw == kwSURFACE3D || kw == kwVOLUME3D || kw == kwOPEN ||
         (kw >= kwSTW && kw <= kwNTR);
}

bool IsOperatorKeyword(int16_t kw) { return kw >= kwMOD && kw <= kwEXOR; }

bool IsStatementKeyword(int16_t kw) {
  // Without the bounds, 0 or 208 would pass, being neither function nor operator.
  return kw >= 1 && kw <= kKeywordCount && !IsFunctionKeyword(kw) && !IsOperatorKeyword(kw);
}
