/*
 * Starts the input feedback and keeps the letters and key positions of coordinate input. The
 * positions come from a loader given by the caller, while MapInputKeys turns the stored letters
 * into key codes, so the letters must be set before it is called.
 */
#include "tools/tool_startup.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "tools/coord_lock.h"
#include "tools/input_feedback.h"
#include "tools/snap_dirs.h"

namespace {

int16_t gLetters[kInputKeyLetters] = {};
int16_t gPositions[kInputKeyPositions] = {};

// The key table of the emulation: the virtual key code of each letter (US layout), and the two keys
// that type a decimal point (the main one first, then the keypad's).
constexpr int16_t kLetterCodes[26] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46,
                                      45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};
constexpr int16_t kDecimalPointCodes[2] = {47, 65};

// Upper and lower case give the same code. A failure is -1 because 0 is a real code, that of the
// letter A.
int16_t KeyCodeOfLetter(int16_t letter) {
  if (letter >= 'a' && letter <= 'z') return kLetterCodes[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kLetterCodes[letter - 'A'];
  return -1;
}

}  // namespace


void InitInputFeedback(InputKeysLoader loadKeys) {
  StartInputFeedback();
  CoordLockVars().lockSetRel = 0;
  CoordLockVars().toolDistLock = 0;
  // Without a loader the positions stay as they were.
  if (loadKeys != nullptr) loadKeys(gPositions);
}

void SetInputKeyLetters(const int16_t letters[kInputKeyLetters]) { std::memcpy(gLetters, letters, sizeof gLetters); }
const int16_t* InputKeyLetters() { return gLetters; }

void MapInputKeys(int16_t positions[kInputKeyPositions]) {
  // Letter numbers count from 1, hence the - 1 below. If letter 5 is R, position 0 becomes 15; a
  // character outside A to Z leaves its position unchanged.
  static constexpr int kLetterOf[5] = {5, 6, 10, 7, 8};
  for (int i = 0; i < 5; ++i) {
    const int16_t code = KeyCodeOfLetter(gLetters[kLetterOf[i] - 1]);
    if (code >= 0) positions[i] = code;
  }
  positions[5] = kDecimalPointCodes[0];
  positions[6] = kDecimalPointCodes[1];
}

const int16_t* InputKeyPositions() { return gPositions; }

void SetUpSnapDirections() {
  // The lists are allocated once, but the directions are laid again on every call.
  if (!SnapDirListsReady()) InitSnapDirLists();
  SetupSnapDirs();
}
void InitToolControls() { RecordStandInCall("InitToolControls"); }
