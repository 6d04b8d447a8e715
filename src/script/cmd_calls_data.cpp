// The command calls of the property, channel, interface and value-list commands (see cmd_calls.h):
// each hands its values to its host slot unchanged; a slot the run's host left empty does nothing.
#include <cstring>

#include "base/memory_blocks.h"
#include "script/attr_defs.h"
#include "script/cmd_calls.h"
#include "script/run_block.h"

namespace {

const HostCallbacks& Slots() { return GetRunBlock()->env.callbacks; }

int16_t Style() { return ResolveStyleRef(&GetRunBlock()->curStyle); }

bool HasText(const char* text) { return text != nullptr && text[0] != 0; }

// The text block as a handle of its bytes (nil for none or without memory).
tb::Handle TextHandle(const char* block, int32_t bytes) {
  if (block == nullptr || bytes <= 0) return nullptr;
  tb::Handle h = NewHdl(bytes);
  if (h != nullptr) std::memcpy(*h, block, static_cast<size_t>(bytes));
  return h;
}

}  // namespace

int16_t CmdDescriptor(const char* text) {
  if (!HasText(text) || Slots().PutDescriptor == nullptr) return 0;
  return Slots().PutDescriptor(text, GetRunBlock()->position);
}

int16_t CmdComponent(const char* name, const char* unit, double quantity, int32_t flag) {
  if (Slots().PutComponent != nullptr)
    Slots().PutComponent(name, unit, quantity, static_cast<int16_t>(flag), GetRunBlock()->position, 0);
  return 0;
}

int16_t CmdOutput(int32_t channel, const char* recordId, const char* fieldId, int32_t n, const int32_t* kinds,
                  const double* numbers, const char* texts, int32_t textBytes) {
  if (Slots().OutputChannel == nullptr) return 0;
  tb::Handle h = TextHandle(texts, textBytes);
  if (textBytes > 0 && h == nullptr) return -1;
  const int16_t r = Slots().OutputChannel(static_cast<int16_t>(channel), recordId, fieldId, n, numbers, h, kinds);
  if (h != nullptr) DisposeHdl(h);
  return r;
}

int16_t CmdClose(int32_t channel) {
  if (Slots().CloseChannel == nullptr) return 0;
  return Slots().CloseChannel(static_cast<int16_t>(channel));
}

int16_t CmdSize(double width, double height) {
  if (Slots().UISize == nullptr) return 0;
  return Slots().UISize(width, height);
}

int16_t CmdButton(int32_t kind, const char* text, double x, double y, double width, double height) {
  if (Slots().UIButton == nullptr) return 0;
  return Slots().UIButton(static_cast<int16_t>(kind), Style(), text, x, y, width, height);
}

int16_t CmdInfield(const char* name, const char* text, double x, double y, double width, double height) {
  if (!HasText(name) || !HasText(text) || Slots().UIInfield == nullptr) return 0;
  return Slots().UIInfield(Style(), name, text, x, y, width, height);
}

int16_t CmdOutfield(const char* text, const char* textA, const char* textB, double number, double x, double y,
                    double valueX, double valueY, int32_t flag) {
  if (!HasText(text) || Slots().UIOutfield == nullptr) return 0;
  // With a flag code the value is named by text A (a component's name), otherwise it is text B or the
  // number.
  return Slots().UIOutfield(Style(), text, static_cast<int16_t>(flag), number, flag >= 1 ? textA : textB, x, y,
                            valueX, valueY);
}

int16_t CmdValues(const char* name, int32_t n, const int32_t* kinds, const double* numbers, const char* texts,
                  int32_t textBytes) {
  (void)kinds;
  if (!HasText(name) || n < 1 || (numbers == nullptr && texts == nullptr) || Slots().PutValues == nullptr) return 0;
  tb::Handle h = TextHandle(texts, textBytes);
  if (textBytes > 0 && h == nullptr) return -1;
  const int16_t r = Slots().PutValues(GetRunBlock()->env.DefineMode, name, n, numbers, h);
  if (h != nullptr) DisposeHdl(h);
  return r;
}
