/*
 * Fills the table of host functions that an add-on calls back through, and supplies small wrappers
 * for jobs that need checking or cutting first. FillAddOnEnvSlots stores function addresses and
 * the frame window and starts no work itself; the add-on makes its calls later through the slots.
 * The two progress calls share one flag: BeginAddOnProgress decides whether the run is part of an
 * outer progress, and EndAddOnProgress relies on that decision, so they must come in pairs around
 * a run. AddOnNextPhase is then called by the add-on between them.
 */
#include "addons/addon_env.h"

#include <cstring>

#include "attributes/attr_store.h"
#include "base/dyn_arrays.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/quoting.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "geom/planes_matrices.h"
#include "geom/transformations.h"
#include "geom/vectors3d.h"
#include "output/font_registry.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/module_res.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/host_windows.h"
#include "script/eval_expr.h"
#include "windows/color_palettes.h"
#include "windows/progress_win.h"

namespace {

constexpr int32_t kAddOnProgressDelay = 600;  // ticks before the window shows

// The title as the progress shows it: at most 63 characters.
void SetAddOnProgressTitle(const char* title) {
  // The array starts as zeros and at most 63 bytes are copied, so the last byte stays the
  // terminator: a title of 70 characters keeps its first 63. A null title gives an empty one.
  char text[64] = "";
  if (title != nullptr) std::memcpy(text, title, strnlen(title, sizeof text - 1));
  SetProgressTitle(text);
}

}  // namespace

// The title is set before the phase starts. A negative step count, which an add-on could pass,
// becomes 0.
void AddOnNextPhase(const char* title, int32_t steps) {
  SetAddOnProgressTitle(title);
  LongOpNextPhase(-1, steps < 0 ? 0 : steps);
}

namespace {
// The run's progress is a part of a progress that was running already (a movie's frames): it then
// runs as its next phase and leaves it running.
bool gAddOnProgressNested = false;
}  // namespace

// The question whether a progress is running is asked before this run starts its own, since
// afterwards the run's own progress could give the answer. In the nested case the function returns
// before the title is set, so the outer progress keeps its title until the add-on calls
// AddOnNextPhase.
void BeginAddOnProgress(const char* title) {
  gAddOnProgressNested = LongOpIsShown();
  if (gAddOnProgressNested) {
    LongOpBeginSub(-1, 1);
    return;
  }
  SetAddOnProgressTitle(title);
  // Title index 0: the title text just set.
  LongOpStart(0, 1, kAddOnProgressDelay);
}

// A nested run closes its own sub-part; stopping the whole progress there would end the outer
// operation's display as well. The flag is cleared so that it does not leak into the next run.
void EndAddOnProgress() {
  if (gAddOnProgressNested) LongOpEndSub();
  else LongOpStop();
  gAddOnProgressNested = false;
}

tb::ModalFilterUPP GetHostDlgFilter() { return GetDlgFilter(); }

// The answer is a positive index or -1111, so a caller has one value to test for. An empty name is
// turned away before the lookup.
int16_t FindMaterialByName(const char* name) {
  // Attribute names hold at most 31 characters: a longer name from the add-on is cut there.
  if (name == nullptr || name[0] == 0) return -1111;
  // The zero-filled array gives strncpy its terminator, as at most 31 of the 32 bytes are written.
  // A name of 40 characters is therefore looked up by its first 31.
  char copy[32] = {};
  std::strncpy(copy, name, sizeof copy - 1);
  int16_t index = 0;
  if (FindAttrByName(kAttrMaterial, copy, &index) != 0 || index <= 0) return -1111;
  return index;
}

// Each slot holds the function's address; the header gives the add-on the type it calls it by.
#define MX_ENV_SLOT(field, fn) env->field = reinterpret_cast<MXHostProc>(&fn)

// The caller must zero the record first, as LoadAddOn does: slots that are not served here are not
// written and would otherwise hold stray addresses. The macro's cast drops the function's
// signature, so a changed parameter list of a host function still compiles here and shows up as a
// wrong call in the add-on. Keep such functions in step with the published header.
void FillAddOnEnvSlots(AddOnEnvRec* env) {
  if (env == nullptr) return;
  // This slot is assigned without a cast, so the compiler checks that AddOnNextPhase matches the
  // type in the record.
  env->AddOnNextPhase = &AddOnNextPhase;
  MX_ENV_SLOT(LongOpSetValue, LongOpSetValue);
  MX_ENV_SLOT(LongOpAddValue, LongOpAddValue);
  MX_ENV_SLOT(CheckInterrupt, CheckInterrupt);
  MX_ENV_SLOT(GetMemError, GetMemError);
  MX_ENV_SLOT(NewHdl, NewHdl);
  MX_ENV_SLOT(ReSizeHdl, ReSizeHdl);
  MX_ENV_SLOT(DisposeHdl, DisposeHdl);
  MX_ENV_SLOT(LockHdl, LockHdl);
  MX_ENV_SLOT(LockHdlHigh, LockHdlHigh);
  MX_ENV_SLOT(UnlockHdl, UnlockHdl);
  MX_ENV_SLOT(PurgeableHdl, PurgeableHdl);
  MX_ENV_SLOT(NonPurgeableHdl, NonPurgeableHdl);
  MX_ENV_SLOT(GetHdlSize, GetHdlSize);
  MX_ENV_SLOT(InitDynArr, InitDynArr);
  MX_ENV_SLOT(NewDynArrItem, NewDynArrItem);
  MX_ENV_SLOT(AddDynArrItems, AddDynArrItems);
  MX_ENV_SLOT(SetDynArrSize, SetDynArrSize);
  MX_ENV_SLOT(ResetDynArr, ResetDynArr);
  MX_ENV_SLOT(FreeDynArr, FreeDynArr);
  // The first argument is the record's field and the second the program's function, and from here
  // on the two names sometimes differ, as with ScanFileRefLines and ReadFileRefLines. Renaming a
  // host function changes the second argument alone.
  MX_ENV_SLOT(ResolvedPathToRef, PathToRefResolved);
  MX_ENV_SLOT(FileRefPath, GetFileRefPath);
  MX_ENV_SLOT(SetFileRefLineEnd, SetFileRefLineEnd);
  MX_ENV_SLOT(GetFileRefLineEnd, GetFileRefLineEnd);
  MX_ENV_SLOT(OpenSubDirRef, OpenSubDirRef);
  MX_ENV_SLOT(CreateSubDirRef, CreateSubDirRef);
  MX_ENV_SLOT(FreeDirRef, FreeDirRef);
  MX_ENV_SLOT(MakeFileRef, MakeFileRef);
  MX_ENV_SLOT(FindFileRefInTree, FindFileRefInTree);
  MX_ENV_SLOT(PathToRef, PathToRef);
  MX_ENV_SLOT(CreateFileRef, CreateFileRef);
  MX_ENV_SLOT(RenameFileRef, RenameFileRef);
  MX_ENV_SLOT(DeleteFileRef, DeleteFileRef);
  MX_ENV_SLOT(FreeFileRef, FreeFileRef);
  MX_ENV_SLOT(GetFileRefName, GetFileRefName);
  MX_ENV_SLOT(GetFileRefType, GetFileRefType);
  MX_ENV_SLOT(OpenFileRef, OpenFileRef);
  MX_ENV_SLOT(SetFileRefBuffer, SetFileRefBuffer);
  MX_ENV_SLOT(SetFileRefEOF, SetFileRefEOF);
  MX_ENV_SLOT(GetFileRefEOF, GetFileRefEOF);
  MX_ENV_SLOT(ReadFileRef, ReadFileRef);
  MX_ENV_SLOT(WriteFileRef, WriteFileRef);
  MX_ENV_SLOT(ReadFileRefLine, ReadFileRefLine);
  MX_ENV_SLOT(ScanFileRefLines, ReadFileRefLines);
  MX_ENV_SLOT(GetFileRefLineLen, GetFileRefCount);  // a line read leaves its length as the count
  MX_ENV_SLOT(GetFileRefPos, GetFileRefPos);
  MX_ENV_SLOT(SetFileRefPos, SetFileRefPos);
  MX_ENV_SLOT(MoveFileRefPos, MoveFileRefPos);
  MX_ENV_SLOT(FlushFileRef, FlushFileRef);
  MX_ENV_SLOT(CloseFileRef, CloseFileRef);
  MX_ENV_SLOT(CreateResFileRef, CreateResFileRef);
  MX_ENV_SLOT(OpenResFileRef, OpenResFileRef);
  MX_ENV_SLOT(UseResFileRef, UseResFileRef);
  MX_ENV_SLOT(UpdateResFileRef, UpdateResFileRef);
  MX_ENV_SLOT(CloseResFileRef, CloseResFileRef);
  MX_ENV_SLOT(GetFileRefErr, GetFileRefErr);
  MX_ENV_SLOT(NewDlgContext, NewDlgContext);
  MX_ENV_SLOT(DisposeDlgContext, DisposeDlgContext);
  MX_ENV_SLOT(ShowDlg, ShowDlg);
  MX_ENV_SLOT(IsDItemChanged, IsDItemChanged);
  MX_ENV_SLOT(GrayDItem, GrayDItem);
  MX_ENV_SLOT(SetDItemMin, SetDItemMin);
  MX_ENV_SLOT(SetDItemMax, SetDItemMax);
  MX_ENV_SLOT(SetDItemFont, SetDItemFont);
  MX_ENV_SLOT(GetDItemFont, GetDItemFont);
  MX_ENV_SLOT(GetDItemText, GetDItemText);
  MX_ENV_SLOT(SetDItemText, SetDItemText);
  MX_ENV_SLOT(SetDItemValue, SetDItemValue);
  MX_ENV_SLOT(GetDItemValue, GetDItemValue);
  MX_ENV_SLOT(SetDItemProc, SetDItemProc);
  // The slot holds the getter, not the filter: the add-on calls it and passes the answer to its
  // own ModalDialog call.
  MX_ENV_SLOT(GetHostDlgFilter, GetHostDlgFilter);
  MX_ENV_SLOT(TrackNudgeArrows, TrackNudgeArrows);
  MX_ENV_SLOT(GetIndStr, GetIndStr);
  MX_ENV_SLOT(GetStrfText, GetStrfText);
  MX_ENV_SLOT(GetOSErrText, GetOSErrText);
  MX_ENV_SLOT(GetMacResource, emu::GetMacResource);
  MX_ENV_SLOT(CurResFile, tb::CurResFile);
  MX_ENV_SLOT(UseResFile, tb::UseResFile);
  MX_ENV_SLOT(OpenModuleRes, emu::OpenModuleRes);
  MX_ENV_SLOT(CloseModuleRes, emu::CloseModuleRes);
  MX_ENV_SLOT(MakeCoord3D, MakeCoord3D);
  MX_ENV_SLOT(NormCoord3D, NormCoord3D);
  MX_ENV_SLOT(MulCoord3D, MulCoord3D);
  MX_ENV_SLOT(DiffCoord3D, DiffCoord3D);
  MX_ENV_SLOT(DotCoord3D, DotCoord3D);
  MX_ENV_SLOT(CrossCoord3D, CrossCoord3D);
  MX_ENV_SLOT(AddScaledCoord3D, AddScaledCoord3D);
  MX_ENV_SLOT(LinePlaneInters3D, LinePlaneInters3D);
  MX_ENV_SLOT(EqualCoord3D, EqualCoord3D);
  MX_ENV_SLOT(CalcPolyPlane, CalcPolyPlane);
  MX_ENV_SLOT(InvertMatrix, InvertMatrix);
  MX_ENV_SLOT(FindMaterialByName, FindMaterialByName);
  MX_ENV_SLOT(GetMatPaletteIndex, GetMatPaletteIndex);
  MX_ENV_SLOT(CalcTransfStatus3D, CalcTransfStatus3D);
  MX_ENV_SLOT(InitTransf, InitTransf);
  MX_ENV_SLOT(MakeTranslTransf, MakeTranslTransf);
  MX_ENV_SLOT(TransfCoord3D, TransfCoord3D);
  MX_ENV_SLOT(MakeTransfFromAxes, MakeTransfFromAxes);
  MX_ENV_SLOT(AxisRotMatrix, AxisRotMatrix);
  MX_ENV_SLOT(MulTransf, MulTransf);
  // The record's view transformation: from a point and a direction's angles (kind 1 its x axis along
  // the direction, 2 the identity turned, 3 its z axis along it), the geometry's MakeDirTransf.
  MX_ENV_SLOT(MakeViewTransf, MakeDirTransf);
  MX_ENV_SLOT(DecompTransf3D, DecompTransf3D);
  MX_ENV_SLOT(FindFontByName, FindFontByName);
  MX_ENV_SLOT(GetFontNameById, FindFontNameById);
  MX_ENV_SLOT(EvalExprHdl, EvalExprHandle);
  MX_ENV_SLOT(UpperNoAccents, UpperNoAccents);
  MX_ENV_SLOT(HideDialogItem, tb::HideDialogItem);
  MX_ENV_SLOT(ShowDialogItem, tb::ShowDialogItem);
  MX_ENV_SLOT(ModalDialog, tb::ModalDialog);
  MX_ENV_SLOT(SaveAndRestoreUnderDialog, emu::SaveAndRestoreUnderDialog);
  MX_ENV_SLOT(GetDialogPosition, emu::GetDialogPosition);
  MX_ENV_SLOT(GetDialogItem, tb::GetDialogItem);
  MX_ENV_SLOT(SetControlReference, tb::SetControlReference);
  // Unlike the slots above this is a value, taken at the moment of filling. Each load of an add-on
  // fills a new record and so reads the frame window again.
  env->mainWindow = w32::GetFrameWindow();
}

#undef MX_ENV_SLOT
