// The composite structures dialog: layered structures of up to eight skins (attribute kind 5), each
// a fill with a fill pen, a frame pen, a thickness and two flag bits, stacked to a total thickness.
// The skins of the first variation are edited; the other variations are kept and brought to the
// same total thickness when stored.
#pragma once

#include <cstdint>

#include "attributes/attr_layouts.h"

// The dialog's edit block: the record head and five variation slots, slot v holding the stored
// variation whose code is v.
struct CompEditBlock {
  CompositeRec head;
  CompVariation slot[5];
};
static_assert(sizeof(CompEditBlock) == 736);

// Runs the dialog (dialog 2000) over the live composites; Cancel puts every composite back.
void DoCompositesDlg();

// Fills the edit block from the composite (variations with codes 0 to 4; counts bounded by the
// record's length) and returns its stored total thickness; false when it cannot be fetched. The
// unused skin slots get freePen as fill and frame pen.
bool LoadComposite(int16_t index, int16_t freePen, CompEditBlock* block, float* thick);
// Normalises the edit block (skins without fill or thickness dropped, every variation brought to
// the total thickness by its last skin) and stores it when it differs from the stored composite.
// changed (255 bytes, may be null) marks a composite whose total changed by more than 0.0001 from
// loaded. A block without thickness or skins is not stored (a beep). 0 or the store's error.
int16_t StoreComposite(CompEditBlock* block, uint8_t* changed, float loaded);
// Equal composite records: heads, totals and thicknesses within 0.0001, counts, codes, fills and
// pens and bits. Both are whole records of their lengths.
bool CompositesEqual(const char* a, int32_t aSize, const char* b, int32_t bSize);
// The total thickness of variation slot 0's skins with a fill.
float SumSkinThicks(const CompEditBlock& block);
// Check box of skin bit 0x0002 of a slot clicked to on or off: the bit follows it, and the skins
// with the bit are kept one unbroken run with at least one skin in it.
void SkinCheckClicked(CompEditBlock* block, int16_t slot, bool on);
// When no used skin has bit 0x0002, the thickest (the first of equal ones) gets it.
void EnsureCoreSkin(CompEditBlock* block);
// A copy of the current skin in the first free slot of variation 0; the new slot, or -1 (a beep)
// when all eight are used.
int16_t AddSkin(CompEditBlock* block, int16_t current);
// The current skin doubled, the skins below it moved down one slot (the last one dropped).
void InsertSkin(CompEditBlock* block, int16_t current);
// Deletes the current skin; false (a beep) for the only used skin. The new current skin.
bool DeleteSkin(CompEditBlock* block, int16_t* current);
