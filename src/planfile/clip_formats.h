// The clipboard formats the plan files know: the private scrap types declared to the emulation at
// start-up (the plan data and the seven attribute kinds), and the table of formats with the fixed
// ids under which clipboard files store them.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

struct ClipFormatRec {
  int32_t winId;          // the Windows clipboard format id
  int32_t fileId;         // the id in a clipboard file (low 16 bits)
  tb::ResType scrapType;  // 0 for none
  char name[84];          // the format's name, empty for a standard format
};

// Records of the format table.
enum : int {
  kClipMetafile = 0,     // the metafile picture (standard format 3), file id 3
  kClipPictComment = 1,  // the picture with comments, 0xD005
  kClipPrivate1 = 2,     // the private picture, first form, 0xD001
  kClipPrivate2 = 3,     // second form, 0xD002
  kClipPlanData = 4,     // the plan data ('PLAN'), 0xD003
  kClipFormatCount = 5
};
constexpr int kClipAttrFormatCount = 7;  // 'LAYE' 'LTYP' 'FILL' 'PEN_' 'CW55' 'MAT#' 'CWAL', 0xC001 ...

// Declares the private scrap types to the emulation and fills both tables with the format ids it
// assigned (a start-up step).
void RegisterClipTypes();
const ClipFormatRec& ClipFormat(int record);
// The attribute format of file id 0xC001 + i (i from 0 to 6).
const ClipFormatRec& ClipAttrFormat(int i);
