// Movie add-ons: rendering add-ons (type 5) with any of the option bits 1-4, kept in kind list 7.
// One is loaded from BeginMovieAddOn to EndMovieAddOn, the length of a panorama or object movie run,
// and reached through the movie entries of render/render_addon.h.
#pragma once

#include <cstdint>

// Whether a movie add-on is installed.
bool HasMovieAddOns();
// Loads the movie add-on of the kind and starts it; *directionFlag (may be nil) bit 2 of its
// information flags. 0, -1111 when no movie add-on has the kind, or the load's or the start's error
// (the library is freed then).
int16_t BeginMovieAddOn(int16_t kind, bool* directionFlag);
// Stops the started movie add-on and frees its library (nothing when none is loaded).
void EndMovieAddOn();

// Picture add-ons (type 5 with option bit 0, kind list 8): the add-on manager's run of one goes to
// the renderer's picture run (AddOnRenderPicture), bit 10 of its flags choosing the direct form.
void InstallPictureAddOnEngine();
// The rendering add-ons' table carries the manager's model interface (its slots 37 and 83-99).
void InstallRenderTableSlots();
