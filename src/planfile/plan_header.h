// The 256-byte header of every plan-format file and the blocks it points to: the library folder list
// (372), the library information record (519), the path of the plan a global temporary file belongs
// to (373) and, after them, the name of whoever saved the file (471).
//
// Integers are stored in the writer's byte order, which the first word tells: 'WW' (this system,
// little-endian), 'MM' or 'UU' (big-endian). Any other first word is an older version.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kPlanHeaderSize = 256;
constexpr int32_t kPlanFileVersion = 5100;
constexpr int16_t kPlanHeaderRev = 28;
constexpr int32_t kPrevPlanFileVersion = 5000;
constexpr int16_t kPrevPlanHeaderRev = 17;
// The versions whose element tables have the previous record layouts.
constexpr int32_t kPrevLayoutVersionsFrom = 4900;
constexpr int32_t kPrevLayoutVersionsTo = 5099;
// The versions whose header blocks the reader follows.
constexpr int32_t kFirstBlockVersion = 4100;

constexpr uint16_t kByteOrderWindows = 0x5757;
constexpr uint16_t kByteOrderMac = 0x4D4D;
constexpr uint16_t kByteOrderOld = 0x5555;

struct PlanFileHeader {
  uint16_t byteOrder;      // 'WW', 'MM' or 'UU'
  int16_t headerRev;       // 28; 17 for the previous version
  int32_t version;         // 5100; 5000 for the previous version
  int16_t sourceKind;      // 0 plan, 1 3D window, 2 section window, 3 kinds 21/24, 4 lists, 5 settings
  int16_t fileType;        // kFileType* of plan_format.h
  int32_t folderListPos;   // offset of section 372, 0 none
  char docTitle[32];       // zero-terminated
  int32_t planPathPos;     // file type 4: offset of section 373
  char docName[32];        // zero-terminated
  int32_t planDirId;       // file type 4: folder of the plan file
  int16_t planVolume;      // file type 4: volume of the plan file
  char shareKind;          // shared-project kind of the document, 0 for a plain plan
  uint8_t reserved1;
  int32_t bottomStory;
  int32_t topStory;
  int32_t currentStory;
  int32_t layerMaxIndex;
  int32_t fontTablePos;    // offset of section 461, 0 none
  int32_t reserved2[2];
  int32_t reserved3;
  char openedBy[64];       // who has the file open, zero-terminated; empty when nobody
  int32_t winImagePos;     // offset of section 468, 0 none
  int32_t shareInfoPos;    // offset of section 520, 0 none
  int32_t libInfoPos;      // offset of section 519, 0 none
  int32_t writerVersion;   // 5100; 0 for the previous version
  char reserved4[52];
};
static_assert(sizeof(PlanFileHeader) == kPlanHeaderSize);
static_assert(offsetof(PlanFileHeader, sourceKind) == 8 && offsetof(PlanFileHeader, fileType) == 10 &&
              offsetof(PlanFileHeader, folderListPos) == 12 && offsetof(PlanFileHeader, docTitle) == 16 &&
              offsetof(PlanFileHeader, planPathPos) == 48 && offsetof(PlanFileHeader, docName) == 52 &&
              offsetof(PlanFileHeader, planDirId) == 84 && offsetof(PlanFileHeader, planVolume) == 88 &&
              offsetof(PlanFileHeader, shareKind) == 90 && offsetof(PlanFileHeader, bottomStory) == 92 &&
              offsetof(PlanFileHeader, layerMaxIndex) == 104 && offsetof(PlanFileHeader, fontTablePos) == 108 &&
              offsetof(PlanFileHeader, openedBy) == 124 && offsetof(PlanFileHeader, winImagePos) == 188 &&
              offsetof(PlanFileHeader, shareInfoPos) == 192 && offsetof(PlanFileHeader, libInfoPos) == 196 &&
              offsetof(PlanFileHeader, writerVersion) == 200 && offsetof(PlanFileHeader, reserved4) == 204);

// Reverses every numeric field of a header by its width (the byte-order word reads the same either
// way). toOwn: the header comes from the other order and its texts are translated into this
// system's characters; otherwise it goes out to the other order (texts left as they are).
void SwapPlanHeader(PlanFileHeader* header, bool toOwn);

// Translates a text of the other platform, at most room bytes up to its zero, into this system's
// characters through the current table (left as it is while start-up has built no table).
void TranslateTextField(char* text, size_t room);

// Reads the header of the open file refNum from its start, in this machine's order, nothing else: 0,
// -39 when the file is shorter than the header or not of a known byte order, the read error, or
// -1111 without a header buffer. SwapOnRead is left alone.
int16_t ReadPlanFileHeader(int16_t refNum, PlanFileHeader* header);
// The format version alone.
int16_t ReadPlanFileHeader(int16_t refNum, int32_t* version);

// The full header read through the plan stream of refNum: *fileSize the stream size, *headerSize
// 256; unless headerOnly, and for versions 4100 to 5100, SwapOnRead is set from the byte-order word
// and the blocks are read: the folder list into *folderList (when given and the file type is 0, 1,
// 4 or 7), the library information record into libInfo (264 bytes, when given), and for a 'WW' file
// of type 4 the plan path (section 373) turned into planVolume, planDirId and docName. Each block
// reader goes back to where it was. Codes: -1111 without a header buffer, -39 for a stream shorter
// than 4 bytes or the header, -1 for a block of another id or of an impossible length, and the read
// errors. Any other first word than 'WW', 'MM', 'UU' gives -39 (older versions are not read here).
int16_t ReadPlanFileHeader(int16_t refNum, int32_t* fileSize, int32_t* headerSize, PlanFileHeader* header,
                           tb::Handle* folderList, uint8_t* libInfo, bool headerOnly);

// What the writer of a header needs from its caller.
struct PlanHeaderArgs {
  int16_t fileKind;                 // file-kind number (66 and 67: previous version)
  int16_t fileType;                 // kFileType*
  int16_t sourceKind;
  const unsigned char* fileName;    // the name passed to the writer, length-prefixed; may be nil
  const char* docTitle;             // the document's title; nil: the file name
  char shareKind;                   // the document's shared-project kind, 0 none
  int32_t bottomStory, topStory, currentStory;
  tb::Handle folderList;            // nil: the current library folder list
  // File type 4: the plan file the temporary data belong to.
  int16_t planVolume;
  int32_t planDirId;
  const unsigned char* planName;    // length-prefixed
};

// Writes the header at the stream position (the start of a new file) and, for file types other
// than 2, 5 and 6, its blocks (372, 519, 373) and section 471. *written receives the header as
// written. -1 when a block would not land at the offset the header promises; else the first failing
// write's code.
int16_t WritePlanHeader(const PlanHeaderArgs& args, PlanFileHeader* written);
// Writes header again at offset 0 of PlanRefNum and goes back to where the stream was.
int16_t RewritePlanHeader(const PlanFileHeader& header);

// The document title as it goes into the header: the last extension cut off when it is the
// extension of a plan-type file kind (7, 8, 10-13, 19-21, 68, 69; without regard to case); at most
// 31 characters. out holds 32 bytes.
void PlanHeaderTitle(const char* title, char* out);

// Section 471: the user and computer name with the two nibbles of bytes 0 to 62 exchanged.
void ScrambleSavedBy(uint8_t field[64]);
