// The argument rows of the commands that compile to code 33: the number of leading material values
// and the least and most further values of each command keyword.
#pragma once

#include <cstdint>

struct CmdArgRow {
  int16_t keyword;
  int16_t materials;  // negative: that many zeros are pushed without reading the text
  int16_t minValues;
  int16_t maxValues;  // -1: no maximum
};

// The row of a command keyword, or nil when it has none.
const CmdArgRow* FindCmdArgRow(int16_t keyword);
// True for every keyword that compiled code may name after code 33: the rows above and the
// interface statements BUTTON, INFIELD, OUTFIELD and VALUES.
bool IsCommandKeyword(int16_t keyword);
