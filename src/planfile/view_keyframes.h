// The view keyframes: the plan's ordered list of stored parallel views from which movies through
// parallel views are made, and the path through them.
//
// Each keyframe keeps a name, a parallel projection kind with its axis images and view angle, the
// sun, and a number of extra frames for which it is held. Between two keyframes framesBetween - 1
// frames are interpolated; after the last keyframe the path either stops or returns towards the
// first. The list travels with the plan (section 332: the 40-byte state, then count records of 120
// bytes) and is edited by the keyframe list dialog, whose callers keep a copy to put back on Cancel.
//
// Frames are counted from 0 inside the path; GetKeyFrameView takes a 1-based frame number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/memory.h"

struct ViewKeyframe {
  char name[32];        // zero-terminated, up to 31 characters
  int16_t mark;         // 16383 for views stored by the list dialog
  int16_t projKind;     // parallel projection kind; 15 = free axonometry
  int32_t extraFrames;  // the view is held for this many frames more
  double viewAngle;     // degrees
  double axes[6];       // x length, x angle, y length, y angle, z length, z angle (degrees)
  double sunAzimuth;    // degrees
  double sunAltitude;   // degrees
  uint8_t zero[8];
};
static_assert(sizeof(ViewKeyframe) == 120);
static_assert(offsetof(ViewKeyframe, mark) == 32 && offsetof(ViewKeyframe, projKind) == 34 &&
              offsetof(ViewKeyframe, extraFrames) == 36 && offsetof(ViewKeyframe, viewAngle) == 40 &&
              offsetof(ViewKeyframe, axes) == 48 && offsetof(ViewKeyframe, sunAzimuth) == 96 &&
              offsetof(ViewKeyframe, sunAltitude) == 104 && offsetof(ViewKeyframe, zero) == 112);

// The list's state, stored before the records.
struct ViewKeyList {
  int32_t count;          // records in use
  int32_t capacity;       // the count at which the next insertion grows the handle
  int32_t framesBetween;  // frames from one keyframe to the next
  int32_t pathOption;     // 1: the path stops at the last keyframe; 0: it returns to the first
  int32_t rsv[6];
};
static_assert(sizeof(ViewKeyList) == 40);

constexpr int16_t kKeyframeMark = 16383;
constexpr int16_t kFreeAxonoKind = 15;
// The most extra frames a keyframe read from a file keeps.
constexpr int32_t kMaxKeyExtraFrames = 100000;

// The records (in path order; the handle may hold more room than records) and the state.
extern tb::Handle gViewKeyframes;
extern ViewKeyList gViewKeyList;

// The state zeroed and a fresh handle with room for ten zeroed records (capacity 9), as a new
// plan's tool defaults set it up.
void ResetViewKeyframes();

// The name prompt InsertViewKeyframe asks with (name in and out, 32 bytes; true for OK). Filled at
// start-up; without one every prompt counts as cancelled.
void SetKeyframeNamePrompt(bool (*prompt)(char* name));

// Inserts a copy of the record at index (0 .. count); with askName the prompt gives its name first.
// Returns the index, or -1: cancelled, no memory (the list as it was), or an index outside the list.
int32_t InsertViewKeyframe(const ViewKeyframe* record, int32_t index, bool askName);
// Removes record index (from 0), the later ones moving down; nothing for an index outside the list.
void RemoveViewKeyframe(int32_t index);
// A copy of record index (from 0) / overwriting it; false for an index outside the list.
bool GetViewKeyframe(int32_t index, ViewKeyframe* out);
bool PutViewKeyframe(int32_t index, const ViewKeyframe* record);

// The frames between two keyframes as the path uses them: at least 1.
int32_t KeyFramesBetween();
// The frames of the path; with viewsOnly the number of keyframes. Totals beyond 32 bits are held at
// the largest int32.
int32_t CountKeyFrames(bool viewsOnly);
// Where the 0-based frame f lies on the path: at keyframe key (atKey, remaining frames it stays) or
// between key and the next (between, the segment starting after frame segmentStart); neither flag:
// beyond the path.
void LocateKeyFrame(int32_t f, int32_t* key, int32_t* segmentStart, int32_t* remaining, bool* atKey, bool* between);
// The view at 1-based frame number (or keyframe number with byKey) and how many frames it stays the
// same. False, and nothing written, for an empty list.
bool GetKeyFrameView(int32_t number, bool byKey, ViewKeyframe* view, int32_t* remaining);
// The view at frame f between keyframe key and the next, the segment starting after frame s.
void InterpolateViews(int32_t f, int32_t key, int32_t s, ViewKeyframe* view);
// Turns the rows (p, q, r) of a 3 x 3 matrix about the vertical by angle (radians).
void TurnAxisMatrix(double* matrix, double angle);
double Wrap180(double angle);

// The axis images (x length, x angle, y ..., z ...; angles in degrees) of a standard parallel view
// kind seen from the view angle; false for a kind without axes (free axonometry, cameras). And the
// standard kind (1 to 13) whose axes those are from that angle, 0 when none.
bool StdAxonoAxes(int16_t kind, double* axes, double viewAngle);
int16_t MatchAxonoKind(const double* axes, double viewAngle);

// A copy of the list and its state that a dialog's Cancel puts back.
struct ViewKeyListCopy {
  ViewKeyList state;
  tb::Handle records;  // nil when the list had no handle
};
// False when the duplicate of the handle cannot be had (nothing kept then).
bool SaveViewKeyList(ViewKeyListCopy* copy);
// The copy becomes the list again (its handle taken over); the current handle is disposed.
void RestoreViewKeyList(ViewKeyListCopy* copy);
void DropViewKeyListCopy(ViewKeyListCopy* copy);

// The list as a plan file holds it: the state checked and corrected (count within the records
// given, capacity between count and the handle's room, frames between at least 1, path option 0 or
// 1, extra frames 0 .. 100,000, names terminated), then the list replaced by it (records taken over).
void TakeViewKeyList(const ViewKeyList& state, tb::Handle records);
