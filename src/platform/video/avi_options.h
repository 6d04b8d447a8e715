// The video compression dialog: the compressor (Video 1, Cinepak or full frames), a key frame every
// n frames and the data rate, each with its check box; for the options of an AVI stream and for the
// compression settings of a sequence. OK takes the choice into the record, Cancel leaves it as it
// was.
#pragma once

#include "platform/video/avi_file.h"
#include "platform/video/compressor.h"
#include "platform/win32/host_windows.h"

namespace vfw {

constexpr uint32_t ICMF_CHOOSE_KEYFRAME = 0x1;
constexpr uint32_t ICMF_CHOOSE_DATARATE = 0x2;

// The dialog's items.
enum AVIOptionsItem : int {
  kAviOptCompressor = 100,
  kAviOptKeyCheck = 101,
  kAviOptKeyEvery = 102,
  kAviOptRateCheck = 104,
  kAviOptRate = 105,
};

// Shows the dialog for the first stream's options (one stream; flags: which choices are offered).
// TRUE on OK, FALSE on Cancel.
int AVISaveOptions(w32::HWND owner, uint32_t flags, int streams, PAVISTREAM* stream, AVICOMPRESSOPTIONS** options);
// The same dialog for a sequence's settings: the compressors offered are those of handlers the
// dialog knows (the caller's writer can store), the key frame interval into lKey (unchecked: 1, every
// frame a key frame), the data rate into lDataRate. TRUE on OK, FALSE on Cancel or nothing to offer.
int ICCompressorChoose(w32::HWND owner, uint32_t flags, const uint32_t* handlers, int handlerCount, COMPVARS* pc,
                       const char* title);
// Frees what the dialog left in the options (format and parameter blocks; it leaves none).
int32_t AVISaveOptionsFree(int streams, AVICOMPRESSOPTIONS** options);

}  // namespace vfw
