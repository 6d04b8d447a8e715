#include "script/exec_command.h"

#include <vector>

#include "base/number_texts.h"
#include "script/cmd_calls.h"
#include "script/cmd_frame.h"
#include "script/interp_state.h"
#include "script/keywords.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

using Args = CmdFrame;

// Commands after which the relative numbering of the body-description items goes on.
bool KeepsBodyBase(int16_t code) {
  switch (code) {
    case kwNODE: case kwLINE: case kwTRI: case kwTETRA:
    case kwVERT: case kwVECT: case kwEDGE: case kwPGON: case kwPIPG: case kwCOOR:
    case kwPUT: case kwDESCRIPTOR: case kwOUTPUT: case kwCLOSE:
    case kwSIZE: case kwINFIELD: case kwOUTFIELD: case kwBUTTON:
      return true;
    default:
      return false;
  }
}

// PGON and the polygon part of PIPG: n at argument start - 3, vector and status after it, then
// exactly n edge numbers from argument start on.
int16_t PgonPart(const Args& a, int32_t start, int32_t picture) {
  const int32_t n = a.Integer(start - 3);
  if (n < 0) return -26;
  if (int16_t r = ExactArgCount(a, static_cast<int64_t>(start) + n - 1); r != 0) return r;
  std::vector<int32_t> edges;
  edges.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) edges.push_back(a.Integer(start + i));
  return CmdPgon(n, a.Integer(start - 2), a.Integer(start - 1), picture, edges.data());
}

// PICTURE, PICTURE2 and the first part of PIPG: argument 1 is a picture name or the number of one of
// the running part's pictures; then width, height and mask.
int16_t PicturePart(const Args& a, bool pipg) {
  QZLSource source{};
  if (const QZLState* s = GetQZLState(); s != nullptr) source = s->source;
  char name[256];
  const bool named = a.IsString(1);
  if (named) a.Text(1, name);
  const int16_t r = CmdPicture(named ? name : nullptr, named ? -1 : a.Integer(1), &source, a.Number(2), a.Number(3),
                               a.Integer(4), pipg);
  if (QZLState* s = GetQZLState(); s != nullptr) s->runFlags |= kRunPicture;
  return r;
}

int16_t ExecPipg(const Args& a) {
  int16_t picture = PicturePart(a, true);
  if (picture < 0) return picture;
  // A picture refused with a warning leaves the polygon without one.
  if (picture == 1000) picture = 0;
  return PgonPart(a, 8, picture);
}

int16_t ExecLight(const Args& a) {
  double v[7];
  for (int32_t k = 0; k < 7; k++) v[k] = a.Number(5 + k);
  return CmdLight(a.Integer(4), a.Number(1), a.Number(2), a.Number(3), v);
}

}  // namespace

int16_t QZLExecFixedCommand(int16_t code, int32_t argc, int32_t base) {
  const Args a{argc, base};
  switch (code) {
    case kwBRICK:
    case kwBLOCK: return CmdBlock(a.Number(1), a.Number(2), a.Number(3));
    case kwLIN_: return CmdLin(a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5), a.Number(6));
    case kwNODE: return CmdNode(a.Number(1), a.Number(2), a.Number(3));
    case kwLINE: return CmdLine(a.Integer(1), a.Integer(2));
    case kwTRI: return CmdTri(a.Integer(1), a.Integer(2), a.Integer(3));
    case kwTETRA: return CmdTetra();
    case kwCIRCLE: return CmdCircle(a.Number(1));
    case kwARC: return CmdArc(a.Number(1), a.Number(2), a.Number(3));
    case kwCYLIND: return CmdCylind(a.Number(1), a.Number(2));
    case kwRECT: return CmdRect(false, a.Number(1), a.Number(2), 0, 0);
    case kwRECT_: return CmdRect(true, a.Number(1), a.Number(2), a.Number(3), a.Number(4));
    case kwSPHERE: return CmdSphere(a.Number(1));
    case kwCONE: return CmdCone(a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5));
    case kwELLIPS: return CmdEllips(a.Number(1), a.Number(2));
    case kwARMC: {
      const double v[6] = {a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5), a.Number(6)};
      return CmdArmc(v);
    }
    case kwARME: {
      const double v[5] = {a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5)};
      return CmdArme(v);
    }
    case kwELBOW: return CmdElbow(a.Number(1), a.Number(2), a.Number(3));
    case kwHOTSPOT2: return CmdHotspot2(a.Number(1), a.Number(2));
    case kwARC2: return CmdArc2(a.Number(1), a.Number(2), a.Number(3), a.Number(4), a.Number(5));
    case kwLINE2: return CmdLine2(a.Number(1), a.Number(2), a.Number(3), a.Number(4));
    case kwCIRCLE2: return CmdCircle2(a.Number(1), a.Number(2), a.Number(3));
    case kwRECT2: return CmdRect2(a.Number(1), a.Number(2), a.Number(3), a.Number(4));
    default: return -62;
  }
}

int16_t QZLExecCommand(int16_t code, int32_t argc, int32_t base) {
  if (GetSfLineCount() != 0 && code != kwNODE && code != kwLINE && code != kwTRI && code != kwTETRA &&
      code != kwLIN_)
    return ReportQZLError(-42);
  int16_t result = QZLExecFixedCommand(code, argc, base);
  if (result == -62) {
    const Args a{argc, base};
    switch (code) {
      case kwBODY: result = CmdBody(a.Integer(1)); break;
      case kwVERT: result = CmdVert(a.Number(1), a.Number(2), a.Number(3)); break;
      case kwVECT: result = CmdVect(a.Number(1), a.Number(2), a.Number(3)); break;
      case kwEDGE: result = CmdEdge(a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4), a.Integer(5)); break;
      case kwCOOR: result = CmdCoor(a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4), a.Integer(5)); break;
      case kwPGON: result = PgonPart(a, 4, 0); break;
      case kwPIPG: result = ExecPipg(a); break;
      case kwLIGHT: result = ExecLight(a); break;
      // The picture commands succeed whatever became of the picture.
      case kwPICTURE:
      case kwPICTURE2:
        PicturePart(a, false);
        result = 0;
        break;
      case kwVOCA: {
        int32_t values[7];
        for (int32_t k = 0; k < 7; k++) values[k] = a.Integer(k + 1);
        result = CmdVoca(values);
        break;
      }
      default: return ReportQZLError(-62);
    }
  }
  if (result >= 0 && !KeepsBodyBase(code) && BeginBodyItems() != 0) result = -1;
  if (result < 0) return ReportQZLError(result);
  if (PopValues(argc) != 0) return ReportQZLError(-30);
  return 0;
}
