// rescomp_attrs: attribute blocks in the dump text of the attributes module (attr_dump_text.h).
//
//   'PEN2' 128 "Metric Pens" {
//   /* [  0] name       */ "Pen 1"
//   /* [  0] index      */ 1
//   /* [  0] width      */ 0.18
//   ...
//   }
//
// A header of this form (its type one of the ten attribute tags in apostrophes, ending in "{")
// starts in the first column; every line up to a "}" alone on a line belongs to it, in any column.
// The lines are read back in the exact order and with the labels the dump writes (blanks inside a
// label do not count); lengths, record versions, line-type sums and checksums are made by the
// attributes module; modification times are 0. The block must be one the store installs: indexes of
// 1 and up, each once, names of 1 to 31 characters, each once in any letter case. Texts are
// UTF-8 when the resource's lines are, else taken as the Windows-1252 bytes the program writes.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/types.h"
#include "rescomp.h"

namespace rescomp {

struct DumpLine {
  std::string where;
  std::string text;
};

// Whether the tokens of a header line open an attribute resource in the dump form.
bool IsAttrDumpHeader(const std::vector<Token>& toks);
// The records of the resource, back to back; errors end the compiler with the file and line.
std::string CompileAttrDump(tb::ResType tag, const std::vector<DumpLine>& lines, const std::string& where);

}  // namespace rescomp
