#include "script/exec_command.h"

#include <vector>

#include "base/number_texts.h"
#include "script/cmd_calls.h"
#include "script/interp_state.h"
#include "script/keywords.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

struct Args {
  int32_t argc;
  int32_t base;
  double Number(int32_t k) const {
    if (k < 1 || k > argc) return 0.0;
    const QZLState* s = GetQZLState();
    const int32_t at = base + k;
    if (s == nullptr || at < 0 || at >= s->top) return 0.0;
    return s->ValueStack[at].value;
  }
  int32_t Integer(int32_t k) const { return TruncL(Number(k)); }
};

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

// PGON: n, vector, status, then exactly n edge numbers.
int16_t ExecPgon(const Args& a) {
  if (a.argc < 3) return -26;
  const int32_t n = a.Integer(1);
  if (n < 0 || n < a.argc - 3) return n < 0 ? -26 : -27;
  if (n > a.argc - 3) return -26;
  std::vector<int32_t> edges;
  edges.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) edges.push_back(a.Integer(4 + i));
  return CmdPgon(n, a.Integer(2), a.Integer(3), 0, edges.data());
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
    case kwBODY: return CmdBody(a.Integer(1));
    case kwVERT: return CmdVert(a.Number(1), a.Number(2), a.Number(3));
    case kwVECT: return CmdVect(a.Number(1), a.Number(2), a.Number(3));
    case kwEDGE: return CmdEdge(a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4), a.Integer(5));
    case kwCOOR: return CmdCoor(a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4), a.Integer(5));
    default: return -62;
  }
}

int16_t QZLExecCommand(int16_t code, int32_t argc, int32_t base) {
  if (GetSfLineCount() != 0 && code != kwNODE && code != kwLINE && code != kwTRI && code != kwTETRA &&
      code != kwLIN_)
    return ReportQZLError(-42);
  int16_t result = QZLExecFixedCommand(code, argc, base);
  if (result == -62) {
    switch (code) {
      case kwPGON: result = ExecPgon(Args{argc, base}); break;
      case kwVOCA: {
        const Args a{argc, base};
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
