// The section ids of the plan-format files and the element tables they carry.
//
// A plan-format file is the 256-byte header (plan_header.h) followed by sections, each an int16 id,
// an int32 length and that many bytes, back to back. Negative ids are marks.
#pragma once

#include <cstdint>

#include "database/elem_head.h"

// Marks.
constexpr int16_t kSectSeparator = -1;  // leading sections / story list, tables and heap
constexpr int16_t kSectEnd = -2;        // end of the data
constexpr int16_t kSectWinBlock = -4;   // a section window's block follows (data: int16 window id)

// Sections of the current format.
constexpr int16_t kSectEmbeddedFile = 108;
constexpr int16_t kSectOldUnits = 200;
constexpr int16_t kSectUndoLog = 250;
constexpr int16_t kSectLibPartList = 156;
constexpr int16_t kSectPlanText = 270;
constexpr int16_t kSectSectWinRecord = 290;
constexpr int16_t kSectAddOnData = 300;
constexpr int16_t kSect3DEnvironment = 303;
constexpr int16_t kSectCountedList = 310;
constexpr int16_t kSect3DColors = 312;
constexpr int16_t kSectViewHistory = 313;
constexpr int16_t kSectQuickViews = 314;
constexpr int16_t kSectViewSets = 315;
constexpr int16_t kSectStoryList = 328;
constexpr int16_t kSect3DViewList = 332;
constexpr int16_t kSectFolderList = 372;
constexpr int16_t kSectPlanPath = 373;
constexpr int16_t kSectRecordHeap = 444;
constexpr int16_t kSectFontTable = 461;
constexpr int16_t kSectLibPartListCopy = 465;
constexpr int16_t kSectHeaderCopy = 466;
constexpr int16_t kSectCounts = 467;
constexpr int16_t kSectWinImage = 468;
constexpr int16_t kSectLinkedViews = 469;
constexpr int16_t kSectOldLinkedViews = 470;
constexpr int16_t kSectSavedBy = 471;
constexpr int16_t kSectPortablePict = 472;
constexpr int16_t kSectQuickPreviews = 478;  // the QuickViews palette's preview pictures
constexpr int16_t kSectLibInfo = 519;
constexpr int16_t kSectShareInfo = 520;
constexpr int16_t kSectLayerStates = 521;

constexpr int32_t kPlanPathSize = 260;   // section 373
constexpr int32_t kSavedBySize = 64;     // section 471
constexpr int32_t kSectWinRecSize = 64;  // section 290
constexpr int32_t kLibInfoSize = 264;    // section 519
constexpr int32_t kCountsSize = 148;     // section 467: 37 int32

// File types (header field fileType).
enum : int16_t {
  kFileTypePlan = 0,
  kFileTypeArchive = 1,
  kFileTypePictData = 2,
  kFileTypeClipData = 3,
  kFileTypeGlobalTemp = 4,
  kFileTypeSectTemp = 5,
  kFileTypeListData = 6,
  kFileTypeSettings = 7,
};

// One element table of the format: its type, its section id and its record size.
struct PlanTableSect {
  ElemTypeCode typeCode;
  int16_t sectId;
  int16_t recSize;
};
// The 36 tables in writing order.
constexpr int kPlanTableSects = 36;
const PlanTableSect* PlanTableSects();
// The table of a section id 481..522; nil for any other id (494 and 515 to 521 included).
const PlanTableSect* FindPlanTableSect(int16_t sectId);
