// The settings dialog of the current camera path (dialog 1206): its name and pen, the frames from one
// camera to the next, a straight or curved, open or closed path, how the target moves along a curved
// path, the range of cameras the movie uses, and how the plan shows cameras and the path. It shows
// the path's number of cameras and the number of frames the settings give.
#pragma once

#include <cstdint>

struct CamPathValues {
  char name[32];            // at most 25 characters come back
  int16_t pen;
  int16_t framesPerSegment;
  int16_t curved;           // 0 straight, 1 curved
  uint8_t closed;           // 1: the path returns to its first camera
  uint8_t straightTarget;   // 1: the target moves on straight lines also on a curved path
  int32_t rangeFrom;        // first and last camera (from 1) of the movie's range; 0 and 0: all
  int32_t rangeTo;
  int8_t displayMode;       // 0 .. 3
};

// Shows the values; on OK (true) writes them back and reports whether a setting that changes the
// path's frames was touched (pathChanged) and whether anything but the name was (changed). Cancel
// writes nothing.
bool CamPathDlg(CamPathValues* values, bool* pathChanged, bool* changed);

// The number of frames of a path of n cameras: framesPerSegment from each camera to the next (and from
// the last back to the first when closed), 0 for fewer than 2 cameras, plus the frames the current
// set's first 1000 cameras are held.
int32_t PathFrameCount(int32_t n, int32_t framesPerSegment, bool closed);
