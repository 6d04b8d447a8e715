#include "addons/exchange_sinks.h"

#include <cstring>

#include "base/standin_calls.h"

void PutPQBegGroup(ElemTypeCode type, const void* rec) {
  ElemHead head{};
  if (rec != nullptr) std::memcpy(&head, rec, sizeof head);
  if (head.state < 0) return;  // a deleted element opens no group
  RecordStandInCall("PutPQBegGroup", type);
}

void PutPQBegAutoGroup() { RecordStandInCall("PutPQBegAutoGroup"); }
void PutPQEndAutoGroup() { RecordStandInCall("PutPQEndAutoGroup"); }
void BegExpElem(bool flag, bool insertFillBlocks) { RecordStandInCall("BegExpElem", (flag ? 1 : 0) | (insertFillBlocks ? 2 : 0)); }
void EndExpElem() { RecordStandInCall("EndExpElem"); }
