// The command calls of the 2D polygons, splines, texts, symbol fragments and the projection of the
// part's 3D model (see cmd_calls.h).
#include <cstring>
#include <new>

#include "script/attr_defs.h"
#include "script/cmd_calls.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

// Reduces a host slot's answer to the two results the commands give: -7 becomes -1, while 0 and a
// positive 3 both become 0.
int16_t SlotResult(int16_t r) { return r < 0 ? -1 : 0; }

}  // namespace

int16_t CmdPoly2(int32_t n, double* x, double* y, double* arcs, int16_t* status, int16_t fillFlags, int16_t pen) {
  RunBlock* b = GetRunBlock();
  const HostCallbacks& h = b->env.callbacks;
  if (n < 2) return ReportQZLWarning(1025);
  // With only CheckPolygon filled in, the command still goes on to the check below and stops
  // before drawing.
  if (h.DrawPoly2 == nullptr && h.CheckPolygon == nullptr) return 0;
  // A polygon given with arcs skips this check. The check receives the address of n, so the count
  // drawn later is the one it leaves. Bit 4 of fillFlags marks the polygon closed: 6 does, 3 does
  // not. A negative result is passed on as it is, while a positive one ends the command quietly
  // with 0.
  if (arcs == nullptr) {
    PolyCheck check;
    check.status2 = status;
    check.minPoints = 2;
    check.closed = (fillFlags & 0x4) != 0;
    uint8_t reversed = 0;
    if (int16_t r = RunPolyCheck(&n, x, y, check, &reversed); r != 0) return r < 0 ? r : 0;
  }
  if (h.DrawPoly2 == nullptr) return 0;
  // A pen from 1 to 99 is used as given; 0, 100 or a negative one falls back to the block's
  // current pen.
  const int16_t usePen = pen >= 1 && pen <= 99 ? pen : b->pen;
  return SlotResult(h.DrawPoly2(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType), ResolveFillRef(&b->curFill),
                                fillFlags, usePen, n, x, y, arcs, status, &b->transf, &b->build));
}

int16_t CmdSpline2(int32_t n, double* x, double* y, double* angles, double* lengths1, double* lengths2,
                   int16_t flag) {
  RunBlock* b = GetRunBlock();
  if (n < 2) return ReportQZLWarning(1025);
  if (b->env.callbacks.DrawSpline2 == nullptr) return 0;
  return SlotResult(b->env.callbacks.DrawSpline2(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType), n, x, y,
                                                 angles, flag, lengths1, lengths2, &b->transf, &b->build));
}

int16_t CmdText2(const char* text, int16_t code, double x, double y) {
  RunBlock* b = GetRunBlock();
  const HostCallbacks& h = b->env.callbacks;
  if (h.DrawText2 == nullptr) return 0;
  const int16_t style = ResolveStyleRef(&b->curStyle);
  // Without a measuring slot the host is handed a width of 0.
  const double width = h.MeasureText != nullptr ? h.MeasureText(style, text) : 0.0;
  return SlotResult(h.DrawText2(b->cmdMode, b->pen, style, text, x, y, width, code, &b->transf, &b->build));
}

int16_t CmdText(const char* text, double n1, double n2) {
  RunBlock* b = GetRunBlock();
  const HostCallbacks& h = b->env.callbacks;
  if (h.MakeText3D == nullptr) return 0;
  // Here a positive answer counts as failure too, unlike in the commands that go through
  // SlotResult.
  if (h.MakeText3D(b->cmdMode, b->pen, ResolveMatRef(&b->curMaterial), ResolveStyleRef(&b->curStyle), text, n1, n2,
                   static_cast<int16_t>(ArcSegments(1.0)), &b->transf, &b->build) != 0) {
    ReportQZLWarning(1110);
    return -1;
  }
  return 0;
}

int16_t CmdFragment2(int16_t fragment, int32_t flag) {
  RunBlock* b = GetRunBlock();
  // Check mode leaves before the range test, so an out-of-range fragment gives no warning then.
  if (b->env.CheckMode != 0) return 0;
  if (fragment < 0 || fragment > 16) return ReportQZLWarning(1061);
  if (b->env.callbacks.DrawFragment2 == nullptr) return 0;
  return SlotResult(b->env.callbacks.DrawFragment2(static_cast<int16_t>(flag), fragment, b->pen,
                                                   ResolveLineTypeRef(&b->curLineType), ResolveFillRef(&b->curFill),
                                                   &b->transf));
}

int16_t CmdProject2(const QZLSource* source, int32_t code, double angle, int32_t method, void* savedA, void* savedB) {
  RunBlock* b = GetRunBlock();
  // The slots are copied, not referenced, because the block holding them is overwritten while the
  // projection runs.
  const HostCallbacks h = b->env.callbacks;
  if (code < -9 || code > 9) return ReportQZLWarning(1064);
  if (h.Project2Begin == nullptr) return 0;
  // The host's projection runs the part's 3D script, which overwrites the run block: the 2D run's
  // block is kept aside meanwhile.
  RunBlock* saved = new (std::nothrow) RunBlock(*b);
  // Leaving here is still clean for the run: no host slot has been called and the block is
  // unchanged.
  if (saved == nullptr) return -1;
  // A failure is only noted, so that the block is still put back and Project2End still gets its
  // call.
  bool failed = h.Project2Begin(static_cast<int16_t>(code), static_cast<int16_t>(method), angle, &b->transf) < 0;
  if (h.Project2Run != nullptr &&
      h.Project2Run(source, savedA, savedB, saved->pen, saved->env.ElemUnId, saved->env.MainId) < 0)
    failed = true;
  *b = *saved;
  // The block is restored before Project2End because that call reads the 2D run's mode, pen and
  // line type from it.
  delete saved;
  if (h.Project2End != nullptr &&
      h.Project2End(b->cmdMode, b->pen, ResolveLineTypeRef(&b->curLineType)) < 0)
    failed = true;
  return failed ? -1 : 0;
}
