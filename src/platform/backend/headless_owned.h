// Steps of the headless input script that belong to an owner: the modal answers (headless_modal.cpp)
// play each step of a dialog's answer at the front of the script, marked as that dialog's, and take
// back what is left of it when the dialog ends.
#pragma once

namespace tb {

// Steps added between these two calls go to the front of the script, in their order, marked as the
// owner's.
void BeginScriptFirst(const void* owner);
void EndScriptFirst();
// Removes the owner's steps still in the script (its dialog has ended): a release of the button
// among them still lets the button up, without an event; key releases and calls stay.
void DropScriptStepsOf(const void* owner);

}  // namespace tb
