// The images of single plan elements of a section window made again without rebuilding the window:
// the listed elements' model, cut along the window's marker, is held in the side-view model entry
// and its cut faces in the section polygon collection; each element's image is then the section
// view restricted to it, collected as 2D symbol data; the model and the polygons go at the end.
// Calling order: BuildSectElemModel once, MakeSectElemImage per element (the caller prepares the
// image and stores it into the symbol), DropSectElemModel.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The model of the listed floor-plan elements (type codes and indexes) built, cut along the marker of
// the section window in front and its cut faces collected. False when the front window is no
// section window, has no owner or live marker, the marker has no cut line, the elements could not
// be converted, or the build was interrupted; then nothing is left to drop but the model entry.
bool BuildSectElemModel(int16_t count, const int16_t* types, const int32_t* indexes);
// The section view of the element of unique id (of the model BuildSectElemModel left) as 2D symbol
// data the caller owns: the lines and cut fills of that element alone. Nil when the current context
// is no section window, the model entry cannot be had, or the view run failed (a partial image must
// not replace a good one).
tb::Handle MakeSectElemImage(int32_t unId);
// The model entry and the polygon collection of BuildSectElemModel released. The entry's selection
// result (0, or negative when it could not be selected).
int16_t DropSectElemModel();
