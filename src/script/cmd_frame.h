// The argument frame of one graphic command: the values the statement loop pushed above the
// argument mark, read by the executor's rules (a missing argument reads as 0, integers truncate
// toward zero, a flag is 1 for any value but 0).
#pragma once

#include <cstdint>

struct CmdFrame {
  int32_t argc;
  int32_t base;  // the value stack index just below argument 1
  double Number(int32_t k) const;
  int32_t Integer(int32_t k) const;
  // The low 16 bits of Integer.
  int16_t Short(int32_t k) const { return static_cast<int16_t>(Integer(k)); }
  uint8_t Flag(int32_t k) const { return Number(k) != 0.0 ? 1 : 0; }
  bool IsString(int32_t k) const;
  // The text of a string argument (256 bytes; empty for a number).
  void Text(int32_t k, char* out) const;
};

// The count rule of the commands that end with a list: exactly want arguments, -26 for fewer, -27
// for more, else 0.
int16_t ExactArgCount(const CmdFrame& f, int64_t want);
