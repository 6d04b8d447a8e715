// The elevation dialog (1997): the top and the bottom of something, each shown relative to the
// current story and absolute. Changing any of the four values moves the other three so that the
// distance between top and bottom stays as it was. Used for the elevation of selected elements and
// for the height of a roof at a clicked point.
#pragma once

constexpr short kElevateSelDlg = 1997;

// bottom and top are absolute elevations; written back on OK when any value was changed. True for
// OK.
bool ElevateSelDlg(double* bottom, double* top);

// The values the three other items take when one of items 11 (top to story), 12 (top absolute),
// 13 (bottom to story) or 14 (bottom absolute) becomes v: out[0..3] are items 11..14. level is the
// current story's level, d the distance from bottom to top.
void FollowElevateItems(short item, double v, double level, double d, double out[4]);
