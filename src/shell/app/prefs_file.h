// The preferences file: the user's working state from one run to the next.
//
// It lives in the preferences folder under the name of string list 707 item 6, with type and creator
// 'MXPR'. Its resource fork holds the attribute blocks; its data fork a 40-byte header and eight
// sections (state blocks, the 3D environment as the plan's section 303, drawing settings, the
// factory settings texts as the user changed them, the tool default list, the add-ons' data, the
// font table and the print settings), every integer in this machine's byte order.
//
// The file is read once at start-up (the header first, the sections after the add-ons are loaded)
// and written once at quit. Every count, length and size in it is checked before it drives an
// allocation or a read; a damaged file ends the reading at its section and what was read before
// stays. Writing goes to a new file under the file layer's temporary save name beside the old one,
// which the new file replaces only when every section was written; a failure leaves the old file as
// it was. An item of the file's name that cannot be read as a preferences file is set aside under
// another name when it is a plain file and left as it is otherwise; nothing is deleted.
//
// During the run a scratch resource file in the temporary folder serves as the store of pictures and
// colour icons (shell/scratch_prefs.h, with the scratch volume's name the header keeps).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"
#include "shell/scratch_prefs.h"

constexpr int16_t kPrefsByteOrder = 0x5757;
constexpr int32_t kPrefsVersion = 5100;
constexpr int32_t kPrefsBufferSize = 16384;
constexpr int32_t kMaxSettingsText = 40960;
constexpr int32_t kMaxPrefsPath = 512;
// The highest slot number a stored tool default list may have.
constexpr int32_t kMaxToolSlot = 4095;

struct PrefsFileHeader {
  int16_t byteOrder;          // 0x5757
  int16_t zero;
  int32_t version;            // 5100
  unsigned char volName[32];  // length-prefixed, at most 31 characters, the rest zero
};
static_assert(sizeof(PrefsFileHeader) == 40 && offsetof(PrefsFileHeader, version) == 4 &&
              offsetof(PrefsFileHeader, volName) == 8);

// Results of ReadPrefsFile: 0, or the number of the section that failed (1 to 8).
constexpr int16_t kPrefsSectState = 1;
constexpr int16_t kPrefsSect3DEnv = 2;
constexpr int16_t kPrefsSectDrawing = 3;
constexpr int16_t kPrefsSectTexts = 4;
constexpr int16_t kPrefsSectTools = 5;
constexpr int16_t kPrefsSectAddOns = 6;
constexpr int16_t kPrefsSectFonts = 7;
constexpr int16_t kPrefsSectPrint = 8;

// String 707/6 into buffer (32 bytes), cut to 31 characters.
void GetPrefsFileName(char* buffer);
// Opens the preferences file and reads its header; true when it is usable, with its file reference
// in *ref (both forks open: the caller reads the default attributes from its resource file and closes
// both forks after ReadPrefsFile). False when there is none or it cannot be used (then set aside).
bool ReadPrefsHeader(int16_t* ref);
// The resource file of the file ReadPrefsHeader opened (0 when none is open).
int16_t PrefsResFile();
// Reads sections 1 to 8 and has the window fonts completed; 0 when all went well, else the number of
// the section that failed. The start flags saved at the last quit come back in *startFlags.
int16_t ReadPrefsFile(int32_t* startFlags);
// Writes the preferences file of that name in the preferences folder (with the run's start flags); 0
// on success, else the error (the old file stays as it was).
int16_t WritePrefsFile(const char* name);
// The one read and one write routine of the sections: nothing once the error flag is set, which the
// first failure sets.
void WritePrefsBytes(const void* data, int32_t count);
void ReadPrefsBytes(void* data, int32_t count);
bool PrefsError();
// Forgets the file references (start-up again in tests).
void ResetPrefsFile();
