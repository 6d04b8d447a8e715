// The QuickViews palette's preview pictures in a plan file (section 478): an int32 count, then per
// preview a 58-byte fixed part (int32 section key, int16 story, the live-pan byte, the window kind
// byte, the picture rectangle, the model box as four doubles, the background colour as three 16-bit
// components, the int32 byte size of the picture) followed by the picture's bytes. The section is
// read only from files of this machine's byte order; older readers step over it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/windows.h"
#include "windows/quick_views_previews.h"

constexpr int64_t kPreviewFixedSize = 58;

// One preview of a section body: its values and where its picture lies in the body.
struct PreviewEntry {
  PreviewValues values;
  int64_t pictureAt = 0;
  int32_t pictureSize = 0;
};

// Reads a section body, checking every count, size and value against the body before it is used:
// false (out emptied) for a body that does not hold what it states.
bool ParsePreviewBlock(const uint8_t* body, int64_t length, std::vector<PreviewEntry>* out);

// Reads the section body (its head read) and keeps it until the plan is open; 0, -1 for a damaged
// body, or the read error. Files of the other byte order step over it.
int16_t ReadQuickPreviews(int32_t length);
// After a plan is opened: the window's previews are those the plan brought (none when it had none).
void ApplyPlanPreviews(tb::WindowPtr planWindow);
// Writes the window's previews to PlanRefNum (nothing when it has none); the first failing code.
int16_t WriteQuickPreviewsSect(tb::WindowPtr planWindow);
