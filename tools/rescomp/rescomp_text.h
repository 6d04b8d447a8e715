// rescomp: the text form of 'TEXT' and 'styl' resources.
//
//   TEXT 600
//       "The start found no 3D engine.\n"      quoted strings, joined in order; \n and \r both give
//       "Some views are not available."         a return (CR), TextEdit's line end
//   styl 600
//       run 0 font 1 size 12                   a run from offset 0: font number, size (plain, black)
//       run 30 font 1 size 24 face bold+italic color 65535 0 0
//
// A run's face is "plain" or style names joined by '+' (bold italic underline outline shadow
// condense extend), or a number; its colour three components of 0 to 65535. Runs start at 0 and
// their starts rise. The 'styl' resource is the scrap layout TextEdit reads: a big-endian run count,
// then 20 bytes a run (start, line height 0, ascent 0, font, face, filler, size, colour); TextEdit
// measures heights from the fonts.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/types.h"

namespace rescomp {

struct Word {
  bool quoted;
  std::string text;  // quoted text is already unescaped and in Windows-1252
};

bool IsTextResType(tb::ResType type);
// Adds one content line to the resource's data; an error text, empty when the line is good.
std::string AddTextResLine(tb::ResType type, const std::vector<Word>& words, std::string* data);
// Completes the data after the last line; an error text, empty when the resource is good.
std::string FinishTextRes(tb::ResType type, std::string* data);

}  // namespace rescomp
