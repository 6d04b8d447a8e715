// The prompt stack: the short instruction that tells the user what the current tool expects next.
// Input code pushes a prompt (a string list and an index) for the time of its input and pops it
// afterwards; the top entry shows in the status line and, while the Info box shows its prompt line,
// in that line. With the stack empty the current tool's default prompt shows, unless an input runs or
// elements are selected.
#pragma once

#include <cstdint>

constexpr int16_t kPromptStackSize = 6;

// One entry: the string list and index of the prompt, and whether it stays when transient prompts
// are popped.
struct PromptEntry {
  int16_t listId;
  int16_t index;
  uint8_t keep;
  uint8_t spare;
};
static_assert(sizeof(PromptEntry) == 6);

// Adds an entry (ignored when six are held or memory is short); does not redraw.
void PushPrompt(int16_t listId, int16_t index, uint8_t keep);
// Drops the top entry (if any) and shows the new top.
void PopPrompt();
// Drops the top entry only when its keep flag is clear, then shows.
void PopTransientPrompt();
// Empties the stack and clears the default prompt.
void ResetPromptStack();
// Shows the prompt in the status line and the Info box's prompt line (not redrawn when unchanged).
void ShowPrompt();
// The idle refresh: with an empty stack and no input running, the prompt is shown again when the
// one drawn differs from the tool's default (or, with a selection, when anything is still drawn).
void UpdPrompt();

// The top index (-1 when empty) and an entry (all zero outside 0 .. top).
int16_t PromptStackTop();
PromptEntry GetPromptEntry(int16_t level);
// The pair the prompt should show now (0 0: none), and the pair last drawn in the Info box's prompt
// line (0 0 when nothing is drawn).
void GetPromptToShow(int16_t* list, int16_t* index);
void GetDrawnPrompt(int16_t* list, int16_t* index);
// The pair drawn is forgotten, so that the next ShowPrompt draws again.
void ForgetDrawnPrompt();
// The stack's handle is released (quit and tests).
void DisposePromptStack();
