// What the script host resets once a model has been built: the body memory of the build (the
// previous body that a following identical body would share) and the model's resident pages, which
// go to the scratch files so that the next build starts with memory free.
#pragma once

void ClearModelForBuild();
