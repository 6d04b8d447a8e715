/*
 * Builds, checks and repairs print records, and keeps the manager's error code, open count and
 * per-record extras in file-level variables. PrintDefault writes a record computed from the
 * current print preferences; PrValidate falls back on the same computation when the printer part
 * does not hold together, and mends job fields one by one. Both report through the error code,
 * nilHandleErr for a handle that is nil, empty or too small. Idle procedures and file names are
 * looked up by handle, so copying a record's bytes does not carry them along.
 */
#include "platform/toolbox/print.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/print_state.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace tb {
namespace {

OSErr gPrError = noErr;
int32_t gOpenCount = 0;

struct Beside {
  THPrint record;
  PrIdleProcPtr idle;
  std::string fileName;
};
std::vector<Beside> gBeside;

// The pointer returned is good only until another entry is added, since the vector may then move
// its elements.
Beside* BesideOf(THPrint h, bool make) {
  for (Beside& b : gBeside) {
    if (b.record == h) return &b;
  }
  if (!make) return nullptr;
  gBeside.push_back(Beside{h, nullptr, {}});
  return &gBeside.back();
}

bool RecordThere(THPrint h) {
  auto hh = reinterpret_cast<Handle>(h);
  return hh != nullptr && *hh != nullptr && GetHandleSize(hh) >= static_cast<Size>(sizeof(TPrint));
}

int16_t ToPixels(int32_t tenthsMM, int16_t dpi) {
  // An inch is 254 tenths of a millimetre, and adding 127 rounds to the nearest pixel: 2970 at 72
  // dpi is 213967 / 254, giving 842. The 64-bit product keeps large sizes from overflowing before
  // the division.
  return static_cast<int16_t>((int64_t{tenthsMM} * dpi + 127) / 254);
}

// The record that the print state gives, with the job part at its defaults.
TPrint DefaultRecord() {
  const emu::PrintPrefsRecord s = emu::CurrentPrintPrefs();
  const bool landscape = s.orientation == 1;
  const int16_t res = s.resolution;
  const int32_t paperW = landscape ? s.paperHeight : s.paperWidth;
  const int32_t paperH = landscape ? s.paperWidth : s.paperHeight;
  // Margins turn with the paper: landscape's top is portrait's left.
  const int32_t top = landscape ? s.margins[1] : s.margins[0];
  const int32_t left = landscape ? s.margins[2] : s.margins[1];
  const int32_t bottom = landscape ? s.margins[3] : s.margins[2];
  const int32_t right = landscape ? s.margins[0] : s.margins[3];
  TPrint p{};
  p.iPrVersion = kPrintRecordVersion;
  p.prInfo.iDev = 0;
  p.prInfo.iVRes = res;
  p.prInfo.iHRes = res;
  // The page's top left is the origin, so the paper rectangle starts at negative margins. Each
  // length is rounded on its own before subtracting, which makes page and margins add up to the
  // paper exactly. For paper 2970 high with margins of 100 at 72 dpi: 842 - 28 - 28 gives a page
  // of 786, and the paper runs from -28 to 814.
  p.prInfo.rPage = Rect{0, 0, static_cast<int16_t>(ToPixels(paperH, res) - ToPixels(top, res) - ToPixels(bottom, res)),
                        static_cast<int16_t>(ToPixels(paperW, res) - ToPixels(left, res) - ToPixels(right, res))};
  p.rPaper = Rect{static_cast<int16_t>(-ToPixels(top, res)), static_cast<int16_t>(-ToPixels(left, res)),
                  static_cast<int16_t>(ToPixels(paperH, res) - ToPixels(top, res)),
                  static_cast<int16_t>(ToPixels(paperW, res) - ToPixels(left, res))};
  p.prStl.wDev = 0;
  p.prStl.iPageV = static_cast<int16_t>(int64_t{paperH} * 120 / 254);
  p.prStl.iPageH = static_cast<int16_t>(int64_t{paperW} * 120 / 254);
  // Copied once prInfo is complete, because PrinterPartSound rejects a record whose two copies
  // differ.
  p.prInfoPT = p.prInfo;
  // Rounds up to whole bytes at one bit per pixel: 595 pixels need 75 bytes.
  p.prXInfo.iRowBytes = static_cast<int16_t>((p.prInfo.rPage.right + 7) / 8);
  p.prJob.iFstPage = 1;
  p.prJob.iLstPage = iPrPgMax;
  p.prJob.iCopies = 1;
  p.prJob.bJDocLoop = bDraftLoop;
  return p;
}

// The device number iDev is left out, so a difference there alone does not make a record unsound.
bool SameInfo(const TPrInfo& a, const TPrInfo& b) {
  return a.iVRes == b.iVRes && a.iHRes == b.iHRes && a.rPage.top == b.rPage.top && a.rPage.left == b.rPage.left &&
         a.rPage.bottom == b.rPage.bottom && a.rPage.right == b.rPage.right;
}

// The printer part of a record can be right: known version, resolutions the layer prints at, a page
// with room inside the paper, and the copy of the printer information agreeing with it.
bool PrinterPartSound(const TPrint& p) {
  const TPrInfo& i = p.prInfo;
  if (p.iPrVersion != kPrintRecordVersion) return false;
  if (i.iHRes < 72 || i.iHRes > 2400 || i.iVRes < 72 || i.iVRes > 2400) return false;
  if (i.rPage.top != 0 || i.rPage.left != 0 || i.rPage.bottom <= 0 || i.rPage.right <= 0) return false;
  if (p.rPaper.top > 0 || p.rPaper.left > 0 || p.rPaper.bottom < i.rPage.bottom || p.rPaper.right < i.rPage.right) {
    return false;
  }
  if (p.prStl.iPageV <= 0 || p.prStl.iPageH <= 0) return false;
  return SameInfo(i, p.prInfoPT);
}

}  // namespace

void PrOpen() {
  ++gOpenCount;
  // The chosen printer must be there: a queue the spooler no longer lists (or no spooler at all)
  // cannot print, as a printer whose driver is missing cannot be opened.
  gPrError = emu::ChosenPrinterAvailable() ? noErr : fnfErr;
}

void PrClose() {
  // The count stops at 0 on an unmatched close. The error is cleared too, so a caller has to read
  // PrError before closing.
  if (gOpenCount > 0) --gOpenCount;
  gPrError = noErr;
}

OSErr PrError() { return gPrError; }
void PrSetError(OSErr iErr) { gPrError = iErr; }

void PrintDefault(THPrint hPrint) {
  if (!RecordThere(hPrint)) {
    gPrError = nilHandleErr;
    return;
  }
  const TPrint p = DefaultRecord();
  std::memcpy(*hPrint, &p, sizeof p);
  gPrError = noErr;
}

Boolean PrValidate(THPrint hPrint) {
  if (!RecordThere(hPrint)) {
    gPrError = nilHandleErr;
    return kFalse;
  }
  TPrint p;
  std::memcpy(&p, *hPrint, sizeof p);
  bool changed = false;
  if (!PrinterPartSound(p)) {
    const TPrint d = DefaultRecord();
    // Only the job part survives the replacement, so the user's copies and page range outlast a
    // change of printer settings.
    const TPrJob job = p.prJob;
    p = d;
    p.prJob = job;
    changed = true;
  }
  TPrJob& j = p.prJob;
  // Marks the record changed only when a value really differs, which is what the return value
  // reports.
  auto fix = [&](auto& field, auto value) {
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  if (j.iCopies < 1 || j.iCopies > 999) fix(j.iCopies, int16_t{1});
  if (j.iFstPage < 1 || j.iFstPage > iPrPgMax) fix(j.iFstPage, int16_t{1});
  // Checked after iFstPage is mended, since it is compared with it: first 0 and last 5 become 1
  // and 5, while first 12 and last 5 become 12 and 9999.
  if (j.iLstPage < j.iFstPage || j.iLstPage > iPrPgMax) fix(j.iLstPage, iPrPgMax);
  if (j.bJDocLoop != bDraftLoop && j.bJDocLoop != bSpoolLoop) fix(j.bJDocLoop, bDraftLoop);
  if (j.fFromUsr > 1) fix(j.fFromUsr, Boolean{0});
  // Pointer slots are 0: what they stood for is kept beside the record.
  fix(j.pIdleProc, uint32_t{0});
  fix(j.pFileName, uint32_t{0});
  std::memcpy(*hPrint, &p, sizeof p);
  gPrError = noErr;
  return changed ? kTrue : kFalse;
}

void SetPrIdleProc(THPrint hPrint, PrIdleProcPtr proc) {
  if (hPrint != nullptr) BesideOf(hPrint, true)->idle = proc;
}

PrIdleProcPtr GetPrIdleProc(THPrint hPrint) {
  const Beside* b = BesideOf(hPrint, false);
  return b != nullptr ? b->idle : nullptr;
}

void SetPrFileName(THPrint hPrint, ConstStringPtr name) {
  if (hPrint == nullptr) return;
  Beside* b = BesideOf(hPrint, true);
  // A Pascal string's length is in byte 0, so a stored name has at most 255 characters and
  // GetPrFileName can put its size back into one byte. A nil name stores an empty one.
  b->fileName = name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

void GetPrFileName(THPrint hPrint, StringPtr name) {
  if (name == nullptr) return;
  // Set first, so a record without an entry yields an empty name. The caller's buffer needs room
  // for the length byte and up to 255 characters.
  name[0] = 0;
  const Beside* b = BesideOf(hPrint, false);
  if (b == nullptr) return;
  name[0] = static_cast<unsigned char>(b->fileName.size());
  std::memcpy(name + 1, b->fileName.data(), b->fileName.size());
}

int32_t GetPrOpenCount() { return gOpenCount; }

void ResetPrintManager() {
  gPrError = noErr;
  gOpenCount = 0;
  gBeside.clear();
}

}  // namespace tb
