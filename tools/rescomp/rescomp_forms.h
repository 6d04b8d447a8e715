// rescomp_forms: the readable forms of pictures and versions.
//
//   PICT ID          png "file.png"  (beside the text file): a bitmap picture, the 24-byte picture
//                    header and a packed 24-bit bitmap; transparent pixels are put on white
//   PICT ID          colour C RRGGBB  (any number, before the rows: the colour of character C)
//                    row ..kkkk..     (one line per pixel row, all of one length, at most 256 x 256)
//                    the same bitmap picture drawn as text, one character per pixel. Characters
//                    with a colour of their own: '.' white, 'w' the white just off it (which stays
//                    when white is taken as transparent), 'k' black, 'g' gray, 'l' light gray,
//                    'r' red, 'b' blue, 'y' yellow, 'o' brown, 'c' cyan, 'v' green. A '#' would
//                    start a comment, so no row uses it.
//   vers ID          version 5.1.4          major (0-99), minor and bug-fix digits
//                    stage release 0        development, alpha, beta or release, and the revision
//                    region 0               the region code
//                    short "5.1"            the short version text
//                    long "5.1 R4 (Murvidax)"  the long version text
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/types.h"
#include "rescomp.h"

namespace rescomp {

bool IsFormType(tb::ResType t);
// The resource's bytes; errors end the compiler with the file and line (folder: of the text file).
std::string CompileForm(tb::ResType t, const std::vector<UiLine>& lines, const std::string& where,
                        const std::string& folder);

}  // namespace rescomp
