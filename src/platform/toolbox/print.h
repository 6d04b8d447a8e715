// The Print Manager's records and the calls that make and check them.
//
// The print record is the classic one in natural 32-bit alignment, 124 bytes. Its two pointer slots
// (the idle procedure and the print-to-file name) stay 32 bits wide and 0, so the record can be
// stored as it is; the layer keeps the procedure and the name of a record beside it
// (SetPrIdleProc, SetPrFileName). PrintDefault fills a record from the emulation's print state
// (paper, margins, orientation, resolution: platform/emulation/print_state.h); PrValidate repairs a
// record that cannot be right and says whether it changed anything.
//
// Documents are PDF files written through cairo: PrOpenDoc gives a printing port whose bottleneck
// procedures (lines, shapes, polygons, regions, bits, text) draw as vectors into the document's page
// at the record's resolution, the text in the same font files the screen uses. PrCloseDoc puts the
// document in place: at the print-to-file name when the record has one (written under a temporary
// name and moved there only when complete, so a broken job keeps the old file), else handed to the
// print state's printer with lp. "File" is the printer that only prints to files.
#pragma once

#include <string>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

namespace tb {

struct TPrInfo {
  int16_t iDev;
  int16_t iVRes;
  int16_t iHRes;
  Rect rPage;
};
static_assert(sizeof(TPrInfo) == 14);

struct TPrStl {
  int16_t wDev;
  int16_t iPageV;  // paper height and width in 1/120 inch
  int16_t iPageH;
  int8_t bPort;
  int8_t feed;
};
static_assert(sizeof(TPrStl) == 8);

struct TPrXInfo {
  int16_t iRowBytes;
  int16_t iBandV;
  int16_t iBandH;
  int16_t iDevBytes;
  int16_t iBands;
  int8_t bPatScale;
  int8_t bUlThick;
  int8_t bUlOffset;
  int8_t bUlShadow;
  int8_t scan;
  int8_t bXInfoX;
};
static_assert(sizeof(TPrXInfo) == 16);

struct TPrJob {
  int16_t iFstPage;
  int16_t iLstPage;
  int16_t iCopies;
  int8_t bJDocLoop;  // bDraftLoop or bSpoolLoop
  Boolean fFromUsr;
  uint32_t pIdleProc;  // 0: the procedure is kept beside the record
  uint32_t pFileName;  // 0: the name is kept beside the record
  int16_t iFileVol;
  int8_t bFileVers;
  int8_t bJobX;
};
static_assert(sizeof(TPrJob) == 20 && alignof(TPrJob) == 4 && offsetof(TPrJob, pIdleProc) == 8);

struct TPrint {
  int16_t iPrVersion;
  TPrInfo prInfo;
  Rect rPaper;
  TPrStl prStl;
  TPrInfo prInfoPT;
  TPrXInfo prXInfo;
  TPrJob prJob;
  int16_t printX[19];
};
static_assert(sizeof(TPrint) == 124 && offsetof(TPrint, rPaper) == 16 && offsetof(TPrint, prStl) == 24 &&
              offsetof(TPrint, prInfoPT) == 32 && offsetof(TPrint, prXInfo) == 46 && offsetof(TPrint, prJob) == 64 &&
              offsetof(TPrint, prJob) + offsetof(TPrJob, pIdleProc) == 72 &&
              offsetof(TPrint, prJob) + offsetof(TPrJob, pFileName) == 76 &&
              offsetof(TPrint, prJob) + offsetof(TPrJob, iFileVol) == 80 && offsetof(TPrint, printX) == 84);
using TPPrint = TPrint*;
using THPrint = TPrint**;

constexpr int16_t kPrintRecordVersion = 3;
constexpr int8_t bDraftLoop = 0;
constexpr int8_t bSpoolLoop = 1;
constexpr int16_t iPrPgMax = 9999;
constexpr OSErr iPrAbort = 128;
constexpr OSErr iPrSavPFil = -1;
constexpr OSErr iMemFullErr = -108;

using PrIdleProcPtr = void (*)();

// The printing port: a colour port whose bottleneck table draws into the open document's page.
struct TPrPort {
  CGrafPort gPort;
  CQDProcs gProcs;
  Boolean fOurPtr;
  Boolean fOurBuf;
};
using TPPrPort = TPrPort*;

struct TPrStatus {
  int16_t iTotPages;
  int16_t iCurPage;
  int16_t iTotCopies;
  int16_t iCurCopy;
  int16_t iTotBands;
  int16_t iCurBand;
  Boolean fPgDirty;
  Boolean fImaging;
  THPrint hPrint;
  TPPrPort pPrPort;
  Handle hPic;
};

// General calls: 4 asks the resolutions the printer offers, 5 sets the record's resolution.
constexpr int16_t getRslDataOp = 4;
constexpr int16_t setRslOp = 5;
constexpr OSErr opNotImpl = 2;
constexpr OSErr noSuchRsl = 1;
struct TRslRg {
  int16_t iMin;
  int16_t iMax;
};
struct TRslRec {
  int16_t iXRsl;
  int16_t iYRsl;
};
struct TGetRslBlk {
  int16_t iOpCode;
  int16_t iError;
  int32_t lReserved;
  int16_t iRgType;
  TRslRg xRslRg;
  TRslRg yRslRg;
  int16_t iRslRecCnt;
  TRslRec rgRslRec[27];
};
struct TSetRslBlk {
  int16_t iOpCode;
  int16_t iError;
  int32_t lReserved;
  THPrint hPrint;
  int16_t iXRsl;
  int16_t iYRsl;
};

// PrOpen counts even when it fails; PrError is fnfErr when the print state's printer is not there
// (a queue the spooler does not list). PrClose ends it either way.
void PrOpen();
void PrClose();
OSErr PrError();
void PrSetError(OSErr iErr);
void PrintDefault(THPrint hPrint);
// True when the record had to be changed.
Boolean PrValidate(THPrint hPrint);

// Documents and pages. PrOpenDoc makes the port (in pPrPort when given) and makes it the current
// port; an error is left in PrError and a nil port returned. Pages outside an open document and a
// second page while one is open are errors (iPrAbort is kept once set: the job ends with nothing put
// in place).
TPPrPort PrOpenDoc(THPrint hPrint, TPPrPort pPrPort, Ptr pIOBuf);
void PrOpenPage(TPPrPort pPrPort, const Rect* pPageFrame);
void PrClosePage(TPPrPort pPrPort);
void PrCloseDoc(TPPrPort pPrPort);
// The document is already in place when PrCloseDoc returns: nothing is left for the spool file.
void PrPicFile(THPrint hPrint, TPPrPort pPrPort, Ptr pIOBuf, Ptr pDevBuf, TPrStatus* prStatus);
void PrGeneral(Ptr pData);
// The layer's own: the resolutions call 4 offers (equal horizontal and vertical), the pages the last
// document had, and the command line runner for a printer queue (tests put a recorder in its place;
// nil restores lp). The runner gets the queue's name and the temporary document's path and answers
// true when the queue took it.
int16_t CountPrinterResolutions();
int16_t GetPrinterResolution(int16_t index);
int32_t GetLastDocPageCount();
using PrQueueRunner = bool (*)(const std::string& queue, const std::string& path);
void SetPrQueueRunner(PrQueueRunner runner);

// The layer's own: the procedure and the print-to-file name kept beside a record.
void SetPrIdleProc(THPrint hPrint, PrIdleProcPtr proc);
PrIdleProcPtr GetPrIdleProc(THPrint hPrint);
void SetPrFileName(THPrint hPrint, ConstStringPtr name);
void GetPrFileName(THPrint hPrint, StringPtr name);
// How often PrOpen was called without its PrClose.
int32_t GetPrOpenCount();
void ResetPrintManager();

}  // namespace tb
