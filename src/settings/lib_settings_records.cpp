/*
 * Opens and closes the shared state of a library-part dialog, and moves reveal values between an
 * opening's record and separate variables. Init and Done bracket the dialog: Init publishes the
 * state through gCur, which the accessors read, and Done frees its handles and withdraws it. The
 * preview modes lie outside the state and so outlast it.
 */
#include "settings/lib_settings_records.h"

#include <cstring>

#include "database/record_layouts.h"
#include "geom/elem_record_fields.h"
#include "platform/toolbox/memory.h"

namespace {

LibSetDlgState* gCur = nullptr;
LibPreviewStateHooks gHooks{};
int16_t gSymbPreviewMode = 0;
int16_t gOpeningPreviewMode = 0;

// Nulls the owner's field as well, so freeing it again does nothing.
void FreeHdl(tb::Handle* h) {
  if (*h != nullptr) tb::DisposeHandle(*h);
  *h = nullptr;
}
void FreePict(tb::PicHandle* p) {
  if (*p != nullptr) tb::KillPicture(*p);
  *p = nullptr;
}

}  // namespace

void SetLibPreviewStateHooks(const LibPreviewStateHooks& hooks) { gHooks = hooks; }

void InitLibSetDlgState(LibSetDlgState* state) {
  // Must precede the save hook, since zeroing afterwards would wipe whatever the hook stored in
  // the state.
  std::memset(state, 0, sizeof *state);
  gCur = state;
  if (gHooks.save != nullptr) gHooks.save(state);
}

void FreeLibPreviewCache(LibSetDlgState* state) {
  FreeHdl(&state->symbolCache);
  FreePict(&state->picture3D);
}

void DoneLibSetDlgState(LibSetDlgState* state) {
  FreeHdl(&state->pars);
  FreeHdl(&state->previewPars);
  FreeHdl(&state->globalsSnap);
  FreeHdl(&state->descriptions);
  FreeLibPreviewCache(state);
  FreePict(&state->pictGIF);
  if (gHooks.restore != nullptr) gHooks.restore(state);
  // Ending a state that is no longer current leaves the newer one published.
  if (gCur == state) gCur = nullptr;
}

LibSetDlgState* CurLibSetDlgState() { return gCur; }
int16_t GetParEditItem() { return gCur != nullptr ? gCur->editItem : 0; }
int16_t GetParSelRow() { return gCur != nullptr ? gCur->selRow : -1; }
int16_t& SymbPreviewMode() { return gSymbPreviewMode; }
int16_t& OpeningPreviewMode() { return gOpeningPreviewMode; }

void PutOpeningReveal(Wind* rec, bool shaped, double upper, double lower, double side) {
  elemfields::Write<uint8_t>(rec, elemfields::kOpeningReveal, shaped ? 1 : 0);
  // The old depths stay in the record, and TakeOpeningReveal still returns them with shaped 0.
  if (!shaped) return;
  rec->rsv144[0] = upper;
  rec->rsv144[1] = lower;
  rec->jambStep = side;
}

void TakeOpeningReveal(const Wind& rec, uint8_t* shaped, double* upper, double* lower, double* side) {
  *shaped = elemfields::Read<uint8_t>(&rec, elemfields::kOpeningReveal) != 0 ? 1 : 0;
  *upper = rec.rsv144[0];
  *lower = rec.rsv144[1];
  *side = rec.jambStep;
}
