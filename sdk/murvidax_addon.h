/* The interface between Murvidax and its add-ons: the only header an add-on includes.
 *
 * An add-on is a shared object of this platform with a resource fork (an AppleDouble side file
 * "._<file name>" beside it) that holds its information record ('MXNF' 32500), its strings
 * ('STR#' 32500: 1 its name, 2 the title of a write, 3 the title of a read) and, for a tool, its two
 * bitmaps. The program reads the resource fork when it looks for add-ons; the code is loaded only
 * when the add-on is called, and unloaded after the call.
 *
 * An add-on exports three C functions:
 *   int16_t SetMXEnvAddrs(const AddOnEnvRec* env);         first; a non-zero result refuses the load
 *   int16_t GetExportedFuncAddrs(void* exported);          the add-on's functions for the call
 *   int16_t SetImportedFuncAddrs(const void* imported);    the host's table for the call
 * Calls are native calls of this platform; every address slot is as wide as a pointer.
 * Integers are in the machine's byte order. */
#ifndef MURVIDAX_ADDON_H
#define MURVIDAX_ADDON_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The information record ('MXNF' 32500). The program keeps its first 140 bytes. */
typedef struct AddOnInfoRes {
  int32_t version;       /* 11 (6 for a tool) */
  int32_t capFlags;      /* at least one of 0x08, 0x10, 0x20 */
  int32_t unused8;
  int32_t type;          /* 1 file format, 2 exchange, 3 script data channel, 4 tool, 5 rendering, 6 service */
  int16_t iface;         /* 9, 10 or 14, 3, 2, 11, 4 by type */
  int16_t subKind;       /* types 1 and 2: 0 or 1 */
  int32_t typeFlags;
  int32_t date;          /* filled by the host */
  int32_t host28;        /* filled by the host: 0 */
  int32_t host32;        /* filled by the host: 0 */
  int32_t value36;       /* item count (types 1, 2, 5), part file type (type 4) */
  uint8_t rest[100];     /* file items of 16 bytes, the channel name, or the tool's texts */
} AddOnInfoRes;

#define MX_ADDON_INFO_MIN_SIZE 40
#define MX_ADDON_INFO_KEPT 140
#define MX_ADDON_INFO_ID 32500

/* A file item of types 1, 2 and 5, at 40 + 16 * n. */
typedef struct AddOnFileItem {
  int32_t creator;
  int32_t fileType;
  char extension[8]; /* with its dot, ending in a zero */
} AddOnFileItem;

typedef void (*MXHostProc)(void);

/* The environment record handed to SetMXEnvAddrs: the identity of the call, a few host references
 * and 128 host functions. Slots are filled by the host; a slot the host does not serve is null. */
typedef struct AddOnEnvRec {
  int16_t addOnFile;     /* file reference of the add-on file */
  int16_t document;      /* file reference of the call's document, 0 when none */
  int16_t kind;          /* kind code of the call, 0 when none */
  int16_t addOnFolder;   /* folder reference of the add-on folder */
  int16_t tempFolder;    /* folder reference of the temporary folder */
  int16_t exchangeKind;  /* kind code of the exchange add-on, 0 when none */
  int32_t zero12;
  int32_t zero16;
  uint8_t zero20[16];

  /* progress and report */
  void (*AddOnNextPhase)(const char* title, int32_t steps);
  MXHostProc LongOpSetValue, LongOpAddValue, CheckInterrupt;
  void (*AddOnLogLine)(const char* text, int32_t alert, int32_t error);
  /* memory */
  MXHostProc GetMemError, NewHdl, ReSizeHdl, DisposeHdl, LockHdl, LockHdlHigh, UnlockHdl, PurgeableHdl,
      NonPurgeableHdl, GetHdlSize, NewBlock, DisposeBlock;
  /* growable arrays */
  MXHostProc InitDynArr, NewDynArrItem, AddDynArrItems, SetDynArrSize, ResetDynArr, FreeDynArr;
  /* files and folders */
  MXHostProc ResolvedPathToRef, FileRefPath, SetFileRefLineEnd, GetFileRefLineEnd, OpenSubDirRef, CreateSubDirRef,
      FreeDirRef, MakeFileRef, FindFileRefInTree, PathToRef, CreateFileRef, RenameFileRef, DeleteFileRef, FreeFileRef,
      GetFileRefName, GetFileRefType, OpenFileRef, SetFileRefBuffer, SetFileRefEOF, GetFileRefEOF, ReadFileRef,
      WriteFileRef, ReadFileRefLine, ScanFileRefLines, GetFileRefLineLen, GetFileRefPos, SetFileRefPos,
      MoveFileRefPos, FlushFileRef, CloseFileRef, CreateResFileRef, OpenResFileRef, UseResFileRef, UpdateResFileRef,
      CloseResFileRef, GetFileRefErr;
  /* dialog layer */
  MXHostProc NewDlgContext, DisposeDlgContext, ShowDlg, IsDItemChanged, GrayDItem, SetDItemMin, SetDItemMax,
      SetDItemFont, GetDItemFont, GetDItemText, SetDItemText, SetDItemValue, GetDItemValue, SetDItemProc,
      GetHostDlgFilter, TrackNudgeArrows;
  /* texts */
  MXHostProc GetIndStr, GetStrfText, GetOSErrText;
  /* resources */
  MXHostProc GetMacResource, CurResFile, UseResFile, OpenModuleRes, CloseModuleRes;
  /* 3D vectors */
  MXHostProc MakeCoord3D, NormCoord3D, MulCoord3D, DiffCoord3D, DotCoord3D, CrossCoord3D, AddScaledCoord3D,
      LinePlaneInters3D, EqualCoord3D, CalcPolyPlane, InvertMatrix;
  /* materials */
  MXHostProc FindMaterialByName, GetMatPaletteIndex;
  /* transformations */
  MXHostProc CalcTransfStatus3D, InitTransf, MakeTranslTransf, TransfCoord3D, MakeTransfFromAxes, AxisRotMatrix,
      MulTransf, MakeViewTransf, DecompTransf3D;
  /* fonts and names */
  MXHostProc FindFontByName, GetFontNameById, UpperNoAccents;
  /* expressions */
  MXHostProc EvalExprHdl;
  /* dialog toolbox */
  MXHostProc HideDialogItem, ShowDialogItem, ModalDialog, SaveAndRestoreUnderDialog, GetDialogPosition,
      GetDialogItem, SetControlReference;

  void* mainWindow;      /* the program's main window */
  int32_t spare[3];      /* 0 */

  /* paged work arrays */
  MXHostProc OpenAddOnArrays, CloseAddOnArrays, ReopenAddOnArray, SetAddOnArrayRange, AddAddOnArrayItem,
      GetAddOnArrayItem, GetAddOnArrayCount, SetAddOnArrayCount, NewAddOnArrayItem, AddAddOnArrayItems,
      CopyAddOnArray, SortAddOnArray;
} AddOnEnvRec;

#define MX_ENV_FIRST_SLOTS 116
#define MX_ENV_ARRAY_SLOTS 12

/* The record a service add-on's call carries. */
typedef struct ServiceAddOnCall {
  int16_t (*getExported)(void* exported);
  int16_t (*setImported)(const void* imported);
  int16_t addOnFile;
  int16_t zero;
  void* data; /* handle of the add-on's project data, or null */
} ServiceAddOnCall;

typedef int16_t (*SetMXEnvAddrsProc)(const AddOnEnvRec* env);
typedef int16_t (*GetExportedFuncAddrsProc)(void* exported);
typedef int16_t (*SetImportedFuncAddrsProc)(const void* imported);

#ifdef __cplusplus
}
static_assert(sizeof(AddOnInfoRes) == MX_ADDON_INFO_KEPT, "the kept information record is 140 bytes");
static_assert(offsetof(AddOnInfoRes, iface) == 16 && offsetof(AddOnInfoRes, value36) == 36, "info layout");
static_assert(sizeof(AddOnFileItem) == 16, "a file item is 16 bytes");
static_assert((offsetof(AddOnEnvRec, mainWindow) - offsetof(AddOnEnvRec, AddOnNextPhase)) / sizeof(void*) ==
                  MX_ENV_FIRST_SLOTS, "116 host functions before the main window");
static_assert((sizeof(AddOnEnvRec) - offsetof(AddOnEnvRec, OpenAddOnArrays)) / sizeof(void*) == MX_ENV_ARRAY_SLOTS,
              "12 paged array functions");
static_assert(MX_ENV_FIRST_SLOTS + MX_ENV_ARRAY_SLOTS == 128, "128 host functions");
#endif

#endif
