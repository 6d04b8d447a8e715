#include "planfile/db_temp_read.h"

#include <cstring>

#include "database/db_temp_files.h"
#include "database/plan_stream.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/section_readers.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"

namespace {

constexpr int16_t kReadErrList = 708;
constexpr int16_t kReadErrItem = 13;

bool IsTempTableSect(int16_t id) {
  // Cut planes, cameras and camera sets (511 to 513) belong to the plan, never to a section window.
  return (id >= 481 && id <= 493) || (id >= 495 && id <= 510) || id == 514 || id == 516 || id == 517 || id == 522;
}

// The rectangle of section 290: its first eight bytes.
int16_t ReadSectWinRect(int32_t length, tb::Rect* rect) {
  if (length < kSectWinRecSize) return StreamSkip(length);
  int32_t n = 8;
  uint8_t bytes[8];
  const int16_t err = StreamRead(PlanRefNum(), &n, bytes);
  if (err == 0) std::memcpy(rect, bytes, 8);
  return err;
}

}  // namespace

int16_t ReadDbTempSections(int16_t windowId, tb::Rect* rect, int16_t nameKind) {
  if (rect != nullptr) *rect = tb::Rect{};
  unsigned char name[64] = {};
  GetStoryTempName(name, windowId, nameKind);
  int16_t ref = 0;
  int16_t err = OpenDbTempFile(name, false, &ref);
  if (err != 0) return err;
  // The stream, its memory flags and the story range go back as they were.
  const PlanStreamState stream = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(ref);
  StoryInfo& info = CurStoryInfo();
  const int16_t first = info.first, last = info.last, current = info.current;
  PlanFileHeader h{};
  err = ReadPlanFileHeader(ref, &h);
  if (err == 0 && (h.fileType != kFileTypeSectTemp || h.byteOrder != OwnByteOrder())) err = -1;
  bool headerRead = err == 0;
  if (err == 0) {
    info.first = info.last = info.current = windowId;
    err = StreamSetPos(ref, tb::fsFromStart, kPlanHeaderSize);
  }
  bool stop = false;
  while (err == 0 && !stop) {
    int16_t id = 0;
    int32_t length = 0;
    err = GetSectHead(&id, &length);
    if (err != 0) break;
    int32_t left = 0;
    if (length < 0 || PlanBytesLeft(ref, &left) != 0 || length > left) {
      err = -1;
      break;
    }
    if (id == kSectEnd || id == kSectWinBlock) {
      err = StreamSkip(length);
      break;
    }
    if (rect != nullptr) {
      if (id == kSectSectWinRecord) {
        err = ReadSectWinRect(length, rect);
        stop = true;
      } else {
        err = StreamSkip(length);
      }
      continue;
    }
    if (id == kSectSectWinRecord) err = ReadSectWinRecord(length);
    else if (id == kSectRecordHeap) err = ReadRecordHeap(length);
    else if (id == kSectViewHistory) err = ReadViewHistory(length);
    else if (IsTempTableSect(id)) err = ReadElemTableSect(id, length);
    else err = StreamSkip(length);
  }
  tb::FSClose(ref);
  RestorePlanStream(stream);
  info.first = first;
  info.last = last;
  info.current = current;
  // A file that cannot be opened or whose header cannot be read is no alert; a failed read is.
  if (err != 0 && headerRead && rect == nullptr) StopAlertInd(kReadErrList, kReadErrItem, nullptr, true);
  return err;
}
