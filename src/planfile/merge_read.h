// Reading a second plan into the element tables in use, for a merge: from a plan file, or from the
// plan data of the clipboard through the memory stream (an empty name). Unlike an open it opens no
// window, keeps the plan's settings (the settings sections are stepped over) and leaves the caller to
// move the elements into the plan.
#pragma once

#include <cstdint>

// Results of ReadHouse2.
constexpr int16_t kHouse2Read = 0;
constexpr int16_t kHouse2Failed = 1;     // reading failed or was cancelled (reported)
constexpr int16_t kHouse2NoShared = 6;   // the shared project's file cannot be opened
constexpr int16_t kHouse2NoScrap = 7;    // the clipboard holds no plan data
// 2 to 5: the header or version was refused (CheckPlanVersion's results, reported).

// The folder reference of the shared project's folder: a read from it while the share mode is 'M'
// is the project's own read (settings sections read, owners kept), not a merge.
constexpr int16_t kProjectDirRef = 10;

// name: length-prefixed, empty for the clipboard. headerWord receives the header's source kind
// (offset 8); attrsRead is set when an attribute section was read.
int16_t ReadHouse2(const unsigned char* name, int16_t dirRef, bool readSectWins, int16_t* headerWord,
                   uint8_t* attrsRead);
// Closes the plan file unless the stream reads from memory; disposes the memory block.
void CloseReadStream();
// Every record of every table gets the current member as owner and share 0; check words renewed.
void StampMergedRecords();
