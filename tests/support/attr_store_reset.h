// Puts the attribute store in the state of a fresh plan: saved blocks dropped, the main layer set in
// use, and every kind holding an empty block.
#pragma once

void ResetAttrStore();
