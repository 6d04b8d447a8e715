// The line-type pop-up of the settings dialogs: its entry list (one entry a line type, solid ones
// first, then dashed, then symbol ones, each group by index), the layout of its rows and samples, the
// sample of one entry, and the actions through which the settings-dialog library asks for them.
//
// The library shows the pop-up and draws each row by asking for its sample (action 2). The picture of
// all samples at once, one row under the other, is recorded for the link's partners ('glcd').
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// One entry of the list, 298 bytes.
struct LTPopupEntry {
  int16_t index;      // the line type
  int16_t kind;       // its lineType: 1 solid, 2 dashed, 3 symbol
  uint8_t flag;
  uint8_t reserved;
  int16_t rowHeight;  // pixels
  int16_t periodLen;  // the period's length in pixels at the sample scale, at least 1
  char name[32];
  char text[256];     // the scale of scaled line types, and the size the sample is shown at
};
static_assert(sizeof(LTPopupEntry) == 298 && offsetof(LTPopupEntry, rowHeight) == 6 &&
              offsetof(LTPopupEntry, name) == 10 && offsetof(LTPopupEntry, text) == 42);

// Rows are at most this high; a sample higher than its row is shown shrunk.
constexpr int16_t kMaxLTRowHeight = 64;

// The pop-up object the library hands back with every action.
struct LTPopupObj {
  uint8_t flag;
  tb::Handle entries;   // LTPopupEntry records
  int32_t count;
  int16_t sampleWidth;  // pixels
  int32_t listHeight;   // the sum of the row heights
  tb::PicHandle pict;   // the picture of all samples (RecordLTPopupPict), or nil
};

// Fills an entry from a line type: 0, or the attribute store's error (1907 for a deleted one).
int16_t FillLTPopupEntry(LTPopupEntry* entry, int16_t lineType);
// Builds the object's entry list from every live line type; 0 or a memory error (the list then holds
// nothing).
int16_t BuildLTPopupList(LTPopupObj* obj);
// The sample width (5/4 of the longest period of the non-solid entries, 128 to 400 pixels) and the
// list height.
void LayoutLTPopup(LTPopupObj* obj);
// Draws entry item (from 0) of the list as a sample into the rectangle of the current port.
bool DrwLTPopupSample(const LTPopupObj* obj, int32_t item, const tb::Rect* rect);
// Records the object's picture (replacing the one it had): a frame of width by height pixels from
// (0, 0), each entry's sample in its row, the rows one under the other from the top, clipped to the
// frame. 0, paramErr for an empty frame, or memFullErr (no picture then).
int16_t RecordLTPopupPict(LTPopupObj* obj, int16_t width, int16_t height);
// Builds the list, lays it out and records its picture of width by height pixels; the flag byte is
// kept with the object. 0 or the first error.
int16_t RebuildLTPopup(LTPopupObj* obj, int16_t width, int16_t height, uint8_t flag);
// Disposes the object's list and picture.
void DisposeLTPopup(LTPopupObj* obj);

// Action codes and their arguments.
constexpr int16_t kLTPopupDrawItem = 2;    // args: item, rect
constexpr int16_t kLTPopupCanCount = 11;   // clears the object's flag; can the line types be counted
constexpr int16_t kLTPopupLayout = 12;     // builds and lays out the list, forgets the picture
constexpr int16_t kLTPopupFillEntry = 13;  // args: lineType, entry
struct LTPopupArgs {
  int32_t item;
  tb::Rect rect;
  int16_t lineType;
  LTPopupEntry* entry;
};
// Answers one action; any other action, or no object, beeps and answers false.
bool LTPopupAction(LTPopupObj* obj, int16_t action, LTPopupArgs* args);

// The request the settings-dialog library sends through its object callback.
struct ZuntObjRequest {
  LTPopupObj* obj;
  int16_t action;
  LTPopupArgs* args;
};
bool ZuntObjSetCallBack(ZuntObjRequest* request);
