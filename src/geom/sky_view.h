// Whether the current view looks at the sky side of its horizon: what a picture of the view shows
// where no model is, when it has a single background colour.
#pragma once

// Camera kinds (10, 20, 21): the horizon term of the view (the eye distance times the view
// direction's z) is above 0. Other kinds: the view's two plan axes are seen as one line or less (the
// determinant of their x and y parts below 1e-10), as in a view from above.
bool IsSkyView();
