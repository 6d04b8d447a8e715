/*
 * Reads a command's arguments in place from the interpreter's value stack. Number and IsString
 * share one bounds-checked lookup, and the other accessors build on them, so an argument outside
 * the frame or the live stack gives 0 or an empty text.
 */
#include "script/cmd_frame.h"

#include "base/number_texts.h"
#include "script/interp_state.h"

namespace {

const QZLValue* ArgValue(const CmdFrame& f, int32_t k) {
  if (k < 1 || k > f.argc) return nullptr;
  const QZLState* s = GetQZLState();
  // Added in 64 bits so that the sum cannot overflow before the range test.
  const int64_t at = static_cast<int64_t>(f.base) + k;
  if (s == nullptr || at < 0 || at >= s->top) return nullptr;
  return &s->ValueStack[at];
}

}  // namespace

double CmdFrame::Number(int32_t k) const {
  const QZLValue* v = ArgValue(*this, k);
  return v != nullptr ? v->value : 0.0;
}

int32_t CmdFrame::Integer(int32_t k) const { return TruncL(Number(k)); }

bool CmdFrame::IsString(int32_t k) const {
  const QZLValue* v = ArgValue(*this, k);
  return v != nullptr && v->type == kValString;
}

void CmdFrame::Text(int32_t k, char* out) const {
  out[0] = 0;
  if (IsString(k) && !GetPoolString(Integer(k), out)) out[0] = 0;
}

int16_t ExactArgCount(const CmdFrame& f, int64_t want) {
  if (f.argc < want) return -26;
  if (f.argc > want) return -27;
  return 0;
}
