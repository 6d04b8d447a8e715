// The question of a merge of a plan of several stories: which of its stories lies on the current one.
#pragma once

#include <cstdint>

// Dialog 1251: the current story's number, the second plan's story range (first .. last) and a field
// for the story of the second plan that is to lie on the current story, kept within that range.
// Every number is shown as the user sees stories numbered (StoryDispNum) and the typed one is read
// back the same way. *secondStory is the proposal on entry and the answer on OK; false for Cancel
// (or no dialog).
bool ChooseMergeStoryDlg(int16_t currentStory, int16_t* secondStory, int16_t first, int16_t last);
