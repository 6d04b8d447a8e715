// Puts the drafting and dimension tools' defaults (the values a plan file keeps for them in its
// settings sections) back to their factory values.
#pragma once

void ResetDraftingToolValues();
