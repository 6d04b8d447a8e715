// Plan data on the clipboard: the element database in use written as one plan-format stream (file
// type 3) into memory and put on the clipboard as 'PLAN', and the copy of the selection of a
// plan-type window as such data (the selected elements with what they need, extracted into a
// database of their own while the plan waits).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr tb::OSType kPlanScrapType = tb::FourCC("PLAN");

// The clipboard header's source kind by the kind of the front window: 0 plan (and every kind not
// named), 3 for kinds 21 and 24, 2 section, 4 calculation, 1 the 3D windows (27, 28).
int16_t ScrapSourceKind(int16_t winKind);

// Writes the database in use to the plan stream as clipboard plan data: header (file type 3, the
// front window's source kind, the stories of the database), the attribute sections withAttributes,
// the library part list, the story list, the element tables and the record heap. Records never carry
// shared-project owner or share marks here. The first failing write's code, 0 when all went well.
int16_t WritePlanScrapData(bool withAttributes);
// WritePlanScrapData into a new memory block put on the clipboard as 'PLAN'; true when PutScrap
// took it. The clipboard is not emptied here (the caller does that when it starts a new content).
bool PutPlanScrap(bool withAttributes);

// Whether a copy in the front window takes the whole plan's stories: the floor plan in front, its
// marquee the all-stories one (marquee kind 2) and nothing in the selection list (what the marquee
// holds is copied).
bool CopiesAllStories();

// The selection of the plan-type window in front as plan data on the clipboard, with the attribute
// sections in the floor plan and section windows (only the attributes its elements use, and layer
// 1). The selected flags (CurSelFlags) name what is copied; the caller made and fills them. The data
// cover the current story alone, or every story when CopiesAllStories. 100 when the data reached the
// clipboard, 50 otherwise; the plan, its selection and its attributes are as before in every case.
int16_t CopySelAsPlan();

// What a copy in a section window does with the selected virtual symbols: before the copy their
// images' drawing items are placed as selected elements of their own (the symbols deselected), so
// that the plan data carry plain lines and fills in the symbols' place; after it those elements are
// freed again. The section windows fill the pair at start-up; without it a copy takes the symbols.
struct SectCopyHooks {
  void (*explodeSel)(tb::Handle* list);
  void (*freeExploded)(tb::Handle* list);
};
void SetSectCopyHooks(const SectCopyHooks& hooks);
// The write of CopySelAsPlan while the extraction of the selection is current: the attributes
// trimmed (withAttrs), the data put on the clipboard, the attributes given back. 100 or 50.
int16_t CopySelAsPlanData(bool withAttrs);
