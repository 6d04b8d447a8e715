// rescomp_forms: the readable forms of pictures and versions.
//
//   PICT ID          png "file.png"  (beside the text file): a bitmap picture, the 24-byte picture
//                    header and a packed 24-bit bitmap; transparent pixels are put on white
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
