#include "script/code_fusion.h"

#include <cstring>
#include <new>

#include "script/code_layout.h"
#include "script/interp_state.h"
#include "script/keywords.h"

namespace qzlfuse {

namespace {

// The instruction alone: its form and operands. Jump targets are code positions here; Resolve turns
// them into entries.
Ins Decode(const uint8_t* p, int32_t pos) {
  Ins in{};
  in.op = in.plain = fGeneral;
  in.code = p[0];
  in.count = 1;
  in.pos = pos;
  const uint8_t* o = p + 1;
  uint8_t form = fGeneral;
  switch (p[0]) {
    case opNop: form = fNop; break;
    case opLine: in.a = ReadShortAt(o), form = fLine; break;
    case opLineLong: in.a = ReadLongAt(o), form = fLine; break;
    case opLineEnd: in.a = ReadShortAt(o), form = fLineEnd; break;
    case opLineEndLong: in.a = ReadLongAt(o), form = fLineEnd; break;
    case opMark: form = fMark; break;
    case opUnmark: form = fUnmark; break;
    case opPushByte: in.x = o[0], form = fPushConst; break;
    case opPushShort: in.x = ReadShortAt(o), form = fPushConst; break;
    case opPushReal: in.x = ReadRealAt(o), form = fPushConst; break;
    case opPushZero: in.x = 0.0, form = fPushConst; break;
    case opPushOne: in.x = 1.0, form = fPushConst; break;
    case opLoadVar:
    case opStoreVar:
    case opLoadElem:
    case opStoreElem:
    case opLoadVarLong:
    case opStoreVarLong:
    case opLoadElemLong:
    case opStoreElemLong: {
      uint8_t code = ShortCellCode(p[0]);
      in.a = code != p[0] ? ReadLongAt(o) : ReadShortAt(o);
      if (code == opLoadElem) form = fLoadElem;
      else if (code == opStoreElem) form = fStoreElem;
      // A cell below the parameters is refused by the general path.
      else if (in.a >= kFirstVarCell) form = code == opLoadVar ? fLoadVar : fStoreVar;
      break;
    }
    case opLoadLetter:
    case opStoreLetter:
      in.a = ReadShortAt(o);
      if (in.a >= 0 && in.a < kLetterVarCount) form = p[0] == opLoadLetter ? fLoadLetter : fStoreLetter;
      break;
    case opNot: form = fNot; break;
    case opNeg: form = fNeg; break;
    case opGoto: in.a = ReadLongAt(o), form = fGoto; break;
    case opJumpIfTrue: in.a = ReadLongAt(o), form = fJumpIfTrue; break;
    case opGosub:
      in.a = ReadLongAt(o);
      in.b = pos + 5;
      form = fGosub;
      break;
    case opReturn: form = fReturn; break;
    case opForHead: in.a = ReadLongAt(o), form = fForHead; break;
    case opNext: in.a = ReadLongAt(o), form = fNext; break;
    case opFunc:
      in.a = o[0];
      if (o[0] == kwSTR) in.b = ReadShortAt(o + 1);
      form = fFunc;
      break;
    default:
      if (p[0] >= opPower && p[0] <= opExor) form = fBinary;
      break;
  }
  in.op = in.plain = form;
  return in;
}

bool IsJumpForm(uint8_t form) {
  return form == fGoto || form == fJumpIfTrue || form == fGosub || form == fForHead || form == fNext;
}

class Fuser {
 public:
  explicit Fuser(FusedCode* f) : f_(f) {}

  // The entry of a code position that a jump may go to: an instruction or the end; -1 otherwise.
  int32_t Target(int32_t pos) const {
    if (pos < kCodeHeaderSize || pos > f_->end) return -1;
    return f_->entry[static_cast<size_t>(pos)];
  }

  // Jump targets as entries; a jump to no instruction is left to the general path.
  void Resolve() {
    for (Ins& in : f_->ins) {
      if (!IsJumpForm(in.plain)) continue;
      int32_t t = Target(in.a);
      if (t < 0) in.op = in.plain = fGeneral;
      else in.a = t;
    }
  }

  void Fuse() {
    const int32_t n = Count();
    // Sequences are looked for only where statements start and the loop starts running: at line
    // records, after a line record, a jump or an instruction of the general path, and at jump targets
    // (inside a statement the plain forms run).
    std::vector<uint8_t> start(static_cast<size_t>(n) + 1, 0);
    start[0] = 1;
    for (int32_t i = 0; i < n; ++i) {
      const Ins& in = At(i);
      if (in.plain == fLine || in.plain == fGeneral || in.plain == fReturn || IsJumpForm(in.plain)) {
        start[static_cast<size_t>(i) + 1] = 1;
      }
      if (IsJumpForm(in.plain)) start[static_cast<size_t>(in.a)] = 1;
    }
    // From the end, so that a line record finds the fused form of the statement after it.
    for (int32_t i = n - 1; i >= 0; --i) {
      if (Plain(i) == fLine) {
        FuseLine(i);
        continue;
      }
      if (Plain(i) == fNop) {
        FuseNop(i);
        continue;
      }
      if (!start[static_cast<size_t>(i)] || FuseLoop(i) || FuseMarkGoto(i)) continue;
      FuseStatement(i);
    }
  }

  // Jump targets as distances from their entry, which is all the loop needs to go there.
  void MakeRelative() {
    const int32_t n = static_cast<int32_t>(f_->ins.size());
    for (int32_t i = 0; i < n; ++i) {
      Ins& in = f_->ins[static_cast<size_t>(i)];
      if (IsJumpForm(in.plain)) in.a -= i;
      switch (in.op) {
        case fLoop:
        case fLineLoop:
        case fLineLoopBody:
          in.cont -= i;
          in.target -= i;
          break;
        case fCondJump:
        case fLineCondJump:
        case fMarkGoto:
        case fLineMarkGoto:
          in.target -= i;
          break;
        default:
          break;
      }
    }
  }

  // Loops whose body is the one fused statement that ends right at their NEXT (made after the
  // statements are fused; jump targets are still entries).
  void MarkLoopBodies() {
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
      Ins& in = f_->ins[static_cast<size_t>(i)];
      if (in.op != fLineLoop) continue;
      const int32_t body = in.cont;
      if (body >= 0 && body < i && (At(body).op == fLineAssign || At(body).op == fLineAssignElem) &&
          body + At(body).count == i) {
        in.op = fLineLoopBody;
      }
    }
  }

  // The text operators and functions whose text, when they give one, dies in the instruction that
  // reads it next: the statement goes on straight (no jump, call or store on the way) to a string
  // operator or function that takes the text as an operand and makes a result of its own. Their text
  // goes into a scratch cell rather than the pool (interp_state.h).
  void MarkScratchTexts() {
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
      Ins& in = f_->ins[static_cast<size_t>(i)];
      if (!MakesText(in)) continue;
      // The values from the text's entry up: h counts the text and those pushed above it.
      int32_t h = 1;
      for (int32_t j = i + 1; j < n && j - i < 64; ++j) {
        int32_t pops = 0, pushes = 0;
        if (!StackEffect(At(j), &pops, &pushes)) break;
        if (pops >= h) {
          // The text is operand pops - h (from 0, the deepest) of entry j.
          in.scratch = ReadsTextOperand(At(j), pops - h) ? 1 : 0;
          break;
        }
        h += pushes - pops;
      }
    }
  }

  // Statements and conditions whose inline expression has a form with entries of its own take them
  // (made last: nothing after it looks at the entries' forms).
  void ChooseForms() {
    for (Ins& in : f_->ins) {
      FormEntry entry;
      switch (in.op) {
        case fAssign: entry = kFormAssign; break;
        case fLineAssign: entry = kFormLineAssign; break;
        case fCondJump: entry = kFormCondJump; break;
        case fLineCondJump: entry = kFormLineCondJump; break;
        default: continue;
      }
      int form = FormOf(in);
      if (form >= 0) in.op = FormOp(entry, static_cast<ExprForm>(form));
    }
  }

  // The highest cell that the entries address without a check of their own.
  void NoteCells() {
    int32_t m = kFirstVarCell - 1;
    auto note = [&m](int32_t cell) { m = cell > m ? cell : m; };
    auto noteLeaf = [&](const Leaf& l) {
      if (l.kind == kLeafVar) note(l.cell);
      for (int k = 0; k < 2; ++k) {
        if (l.kind == kLeafElem && l.indexVar[k]) note(l.index[k]);
      }
    };
    for (const Ins& in : f_->ins) {
      if (in.plain == fLoadVar || in.plain == fStoreVar) note(in.a);
      if (in.op == fLoop) note(in.ref[0]);
      if ((in.op == fAssign || in.op == fCondJump || in.op == fPushExpr) && !(in.shape & kSeqShape)) {
        for (int32_t r : in.ref) note(r);
        if (in.op == fAssign) note(in.target);
      }
    }
    for (const Seq& q : f_->seqs) {
      for (const Leaf& l : q.leaf) noteLeaf(l);
      noteLeaf(q.dest);
    }
    f_->maxCell = m;
  }

 private:
  // A parsed expression: its values and operators, the instructions it takes and the most values
  // they hold on the stack at once.
  struct Expr {
    Seq seq;
    int32_t count;
    int32_t depth;
  };

  // A string operator (its result is a text when its operands are) or a text function of numbers.
  static bool MakesText(const Ins& in) {
    return in.plain == fBinary || (in.plain == fFunc && (in.a == kwSTRSUB || (in.a == kwSTR && in.b == 0)));
  }

  // The values an instruction takes off the stack and puts on it, for the ones a statement's
  // expression is made of; false for any other (a jump, a store, a call, the general path).
  static bool StackEffect(const Ins& in, int32_t* pops, int32_t* pushes) {
    *pops = 0;
    *pushes = 0;
    switch (in.plain) {
      case fNop:
      case fLine:
      case fLineEnd: return true;
      case fPushConst:
      case fLoadVar:
      case fLoadLetter: *pushes = 1; return true;
      case fLoadElem: *pops = 4, *pushes = 1; return true;
      case fBinary: *pops = 2, *pushes = 1; return true;
      case fFunc:
        *pushes = 1;
        if (in.a >= kwABS && in.a <= kwNOT) *pops = 1;
        else if (in.a == kwSTRSUB || (in.a == kwSTR && in.b == 0)) *pops = 3;
        else if (in.a == kwSTRLEN) *pops = 1;
        else if (in.a == kwSTRSTR) *pops = 2;
        else return false;
        return true;
      default: return false;
    }
  }

  // Whether an instruction reads operand k (from 0, the deepest) as a text only, through the pool's
  // readers, and keeps nothing of it: the string operators, STRLEN, STRSTR and STRSUB's first operand.
  // (A text where such an operand must be a number fails the same way whatever its cell.)
  static bool ReadsTextOperand(const Ins& in, int32_t k) {
    if (in.plain == fBinary) return true;
    if (in.plain != fFunc) return false;
    if (in.a == kwSTRLEN || in.a == kwSTRSTR) return true;
    return in.a == kwSTRSUB && k == 0;
  }

  // The form of an entry's inline expression, or -1 for another one. Its operators are those the
  // loop computes in place (the power calls out).
  static int FormOf(const Ins& in) {
    auto inPlace = [](uint8_t code) { return code >= opMul && code <= opExor; };
    if (in.shape & kSeqShape || !inPlace(in.op0) || (in.shape != kShapeTwo && !inPlace(in.op1))) return -1;
    const bool v0 = in.ref[0] >= 0, v1 = in.ref[1] >= 0;
    if (in.shape == kShapeTwo) {
      if (v0 && v1) return kFormVV;
      if (v0 && in.ref[1] == kRefX) return kFormVC;
      if (in.ref[0] == kRefX && v1) return kFormCV;
      return -1;
    }
    if (in.shape == kShapeLeft && v0) {
      if (in.ref[1] == kRefX && in.ref[2] == kRefY) return kFormVCC;
      if (v1 && in.ref[2] == kRefX) return kFormVVC;
    }
    return -1;
  }

  const Ins& At(int32_t i) const { return f_->ins[static_cast<size_t>(i)]; }
  int32_t Count() const { return static_cast<int32_t>(f_->ins.size()) - 1; }  // without the end's entry
  uint8_t Plain(int32_t i) const { return i >= 0 && i < Count() ? At(i).plain : static_cast<uint8_t>(fGeneral); }

  // A constant or a variable at entry i: one instruction.
  bool Simple(int32_t i, bool* isVar, int32_t* cell, double* value) const {
    uint8_t p = Plain(i);
    if (p == fPushConst) {
      *isVar = false;
      *value = At(i).x;
      return true;
    }
    if (p == fLoadVar) {
      *isVar = true;
      *cell = At(i).a;
      return true;
    }
    return false;
  }

  // The four values of an array reference from entry i: the two dimensions as constants, the two
  // indexes as constants or variables. The first cell is the caller's.
  bool ArrayRef(int32_t i, Leaf* l) const {
    bool var = false;
    int32_t cell = 0;
    double x = 0;
    *l = Leaf{};
    l->kind = kLeafElem;
    for (int k = 0; k < 2; ++k) {
      if (Plain(i + k) != fPushConst) return false;
      l->dim[k] = TruncToInt(At(i + k).x);
      if (!Simple(i + 2 + k, &var, &cell, &x)) return false;
      l->indexVar[k] = var ? 1 : 0;
      l->index[k] = var ? cell : TruncToInt(x);
    }
    return true;
  }

  // One value of an expression at entry i; its instruction count out.
  bool ParseLeaf(int32_t i, Leaf* l, int32_t* n) const {
    // An element first: its reference starts with a constant, which alone would be a value too, and
    // the load takes the four values pushed right before it.
    if (ArrayRef(i, l) && Plain(i + 4) == fLoadElem) {
      l->cell = At(i + 4).a;
      *n = 5;
      return true;
    }
    bool var = false;
    int32_t cell = 0;
    double x = 0;
    if (Simple(i, &var, &cell, &x)) {
      *l = Leaf{};
      l->kind = var ? kLeafVar : kLeafConst;
      l->cell = cell;
      l->value = x;
      *n = 1;
      return true;
    }
    return false;
  }

  // The stack an element's load needs: its reference's four values (one for a constant or variable).
  static int32_t LeafDepth(const Leaf& l) { return l.kind == kLeafElem ? 4 : 1; }

  static int32_t Max3(int32_t a, int32_t b, int32_t c) {
    int32_t m = a > b ? a : b;
    return m > c ? m : c;
  }

  static Expr MakeExpr(uint8_t shape, uint8_t op0, uint8_t op1, const Leaf& l0, const Leaf& l1, const Leaf& l2,
                       int32_t count, int32_t depth) {
    Expr e{};
    e.seq.shape = shape;
    e.seq.op[0] = op0;
    e.seq.op[1] = op1;
    e.seq.leaf[0] = l0;
    e.seq.leaf[1] = l1;
    e.seq.leaf[2] = l2;
    e.count = count;
    e.depth = depth;
    return e;
  }

  // The expressions that start at entry i, longest first.
  int32_t ParseExprs(int32_t i, Expr out[4]) const {
    Leaf l0{}, l1{}, l2{};
    int32_t n0 = 0, n1 = 0, n2 = 0;
    if (!ParseLeaf(i, &l0, &n0)) return 0;
    int32_t found = 0;
    const int32_t j = i + n0;
    const int32_t d0 = LeafDepth(l0);
    if (ParseLeaf(j, &l1, &n1)) {
      const int32_t d1 = 1 + LeafDepth(l1);
      const int32_t k = j + n1;
      // v0 op1 (v1 op0 v2)
      if (ParseLeaf(k, &l2, &n2) && Plain(k + n2) == fBinary && Plain(k + n2 + 1) == fBinary) {
        out[found++] = MakeExpr(kShapeRight, At(k + n2).code, At(k + n2 + 1).code, l0, l1, l2, n0 + n1 + n2 + 2,
                                Max3(d0, d1, 2 + LeafDepth(l2)));
      }
      if (Plain(k) == fBinary) {
        // (v0 op0 v1) op1 v2
        if (ParseLeaf(k + 1, &l2, &n2) && Plain(k + 1 + n2) == fBinary) {
          out[found++] = MakeExpr(kShapeLeft, At(k).code, At(k + 1 + n2).code, l0, l1, l2, n0 + n1 + n2 + 2,
                                  Max3(d0, d1, 1 + LeafDepth(l2)));
        }
        out[found++] = MakeExpr(kShapeTwo, At(k).code, 0, l0, l1, Leaf{}, n0 + n1 + 1, Max3(d0, d1, 0));
      }
    }
    out[found++] = MakeExpr(kShapeOne, 0, 0, l0, Leaf{}, Leaf{}, n0, d0);
    return found;
  }

  int32_t AddSeq(const Seq& q) {
    f_->seqs.push_back(q);
    return static_cast<int32_t>(f_->seqs.size()) - 1;
  }

  Ins& SetFused(int32_t i, uint8_t op, int32_t count) {
    Ins& in = f_->ins[static_cast<size_t>(i)];
    in.op = op;
    in.count = static_cast<uint8_t>(count);
    return in;
  }

  static bool HasElem(const Seq& q) {
    for (const Leaf& l : q.leaf) {
      if (l.kind == kLeafElem) return true;
    }
    return q.dest.kind == kLeafElem;
  }

  // Puts an expression into entry i: its values inline (variables by cell, at most two constants in x
  // and y, the first of them in x where the entry's own push has it), or, with an array element, as a
  // Seq. The entry's plain operands stay as they are.
  Ins& SetExpr(int32_t i, uint8_t op, int32_t count, const Seq& q, int32_t depth) {
    Ins& in = SetFused(i, op, count);
    in.depth = depth;
    const int32_t leaves = q.shape == kShapeOne ? 1 : q.shape == kShapeTwo ? 2 : 3;
    bool inlined = !HasElem(q);
    double consts[2] = {0, 0};
    int32_t refs[3] = {0, 0, 0};
    int32_t n = 0;
    for (int32_t k = 0; k < leaves && inlined; ++k) {
      const Leaf& l = q.leaf[k];
      if (l.kind == kLeafVar) {
        refs[k] = l.cell;
      } else if (n < 2) {
        refs[k] = n == 0 ? kRefX : kRefY;
        consts[n++] = l.value;
      } else {
        inlined = false;
      }
    }
    if (inlined) {
      in.shape = q.shape;
      in.op0 = q.op[0];
      in.op1 = q.op[1];
      for (int32_t k = 0; k < 3; ++k) in.ref[k] = refs[k];
      if (n > 0) in.x = consts[0];
      in.y = consts[1];
    } else {
      in.shape = static_cast<uint8_t>(q.shape | kSeqShape);
      in.ref[0] = AddSeq(q);
    }
    in.target = q.dest.cell;
    return in;
  }

  // An expression and what takes its value, from entry i.
  bool FuseStatement(int32_t i) {
    Expr exprs[4];
    // An expression stored into an array element: the element's reference comes first.
    Leaf dest{};
    if (ArrayRef(i, &dest)) {
      const int32_t n = ParseExprs(i + 4, exprs);
      for (int32_t k = 0; k < n; ++k) {
        const int32_t after = i + 4 + exprs[k].count;
        if (Plain(after) != fStoreElem) continue;
        Seq q = exprs[k].seq;
        q.dest = dest;
        q.dest.cell = At(after).a;
        SetExpr(i, fAssignElem, after + 1 - i, q, 4 + exprs[k].depth);
        return true;
      }
    }
    const int32_t n = ParseExprs(i, exprs);
    for (int32_t k = 0; k < n; ++k) {
      Seq q = exprs[k].seq;
      const int32_t after = i + exprs[k].count;
      if (Plain(after) == fStoreVar) {
        q.dest = Leaf{};
        q.dest.kind = kLeafVar;
        q.dest.cell = At(after).a;
        SetExpr(i, fAssign, after + 1 - i, q, exprs[k].depth);
        return true;
      }
      int32_t m = after;
      const bool negate = Plain(m) == fNot;
      if (negate) ++m;
      if (Plain(m) == fMark && Plain(m + 1) == fJumpIfTrue) {
        const int32_t target = At(m + 1).a;
        Ins& in = SetExpr(i, fCondJump, m + 2 - i, q, exprs[k].depth);
        in.negate = negate ? 1 : 0;
        in.target = target;
        return true;
      }
    }
    // Otherwise a computed value or an array element pushed.
    for (int32_t k = 0; k < n; ++k) {
      if (exprs[k].seq.shape == kShapeOne && exprs[k].seq.leaf[0].kind != kLeafElem) continue;
      SetExpr(i, fPushExpr, exprs[k].count, exprs[k].seq, exprs[k].depth);
      return true;
    }
    return false;
  }

  // The NEXT of a FOR loop (a mark, the variable's cell, NEXT) and, at the loop's head, the cell again
  // and the FOR head.
  bool FuseLoop(int32_t i) {
    if (Plain(i) != fMark || Plain(i + 1) != fPushConst || Plain(i + 2) != fNext) return false;
    const int32_t head = At(i + 2).a;
    if (Plain(head) != fPushConst || Plain(head + 1) != fForHead) return false;
    const int32_t cell = TruncToInt(At(i + 1).x);
    if (cell < kFirstVarCell || TruncToInt(At(head).x) != cell) return false;
    const int32_t exit = At(head + 1).a;
    Ins& in = SetFused(i, fLoop, 5);
    in.ref[0] = cell;
    in.target = exit;
    in.cont = head + 2;
    return true;
  }

  bool FuseMarkGoto(int32_t i) {
    if (Plain(i) != fMark || Plain(i + 1) != fGoto) return false;
    const int32_t target = At(i + 1).a;
    SetFused(i, fMarkGoto, 2).target = target;
    return true;
  }

  static bool IsLineForm(uint8_t op) {
    return op == fLineAssign || op == fLineAssignElem || op == fLineCondJump || op == fLineLoop ||
           op == fLineMarkGoto;
  }

  // Entry i, a one-instruction entry, as the form op of the entry after it, one instruction longer.
  void Prefix(int32_t i, uint8_t op) {
    const Ins next = At(i + 1);
    Ins& in = f_->ins[static_cast<size_t>(i)];
    const Ins first = in;
    in = next;
    in.op = op;
    in.plain = first.plain;
    in.code = first.code;
    in.pos = first.pos;
    in.a = first.a;
    in.b = first.b;
    in.count = static_cast<uint8_t>(next.count + 1);
  }

  // A line record followed by a fused statement: the statement's fields, its line in line; or followed
  // by another line record's fused entry, that entry (the second line is the one set).
  void FuseLine(int32_t i) {
    const Ins& next = At(i + 1);
    if (next.count >= 255) return;
    uint8_t op = fGeneral;
    switch (next.op) {
      case fAssign: op = fLineAssign; break;
      case fAssignElem: op = fLineAssignElem; break;
      case fCondJump: op = fLineCondJump; break;
      case fLoop: op = fLineLoop; break;
      case fMarkGoto: op = fLineMarkGoto; break;
      default:
        if (IsLineForm(next.op)) {
          Prefix(i, next.op);
          return;
        }
        return;
    }
    const int32_t line = At(i).a;
    Prefix(i, op);
    f_->ins[static_cast<size_t>(i)].line = line;
  }

  // A no-op followed by a fused entry: that entry.
  void FuseNop(int32_t i) {
    const Ins& next = At(i + 1);
    if (next.op == fGeneral || next.op == next.plain || next.count >= 255) return;
    Prefix(i, next.op);
  }

  FusedCode* f_;
};

}  // namespace

namespace {

FusedCode* Build(const uint8_t* p, int32_t length, int32_t labelOffset) {
  FusedCode* f = new (std::nothrow) FusedCode{};
  if (f == nullptr) return nullptr;
  try {
    f->length = length;
    f->bytes.assign(p, p + length);
    // As the general path reads it: code ends at the label table, or at the block's end before it.
    f->end = labelOffset < length ? labelOffset : length;
    if (f->end < kCodeHeaderSize) f->end = kCodeHeaderSize;
    f->entry.assign(static_cast<size_t>(f->end) + 1, -1);
    for (int32_t pos = kCodeHeaderSize; pos < f->end;) {
      const int32_t avail = f->end - pos - 1;
      const int32_t size = InstrOperandSize(p + pos, avail);
      f->entry[static_cast<size_t>(pos)] = static_cast<int32_t>(f->ins.size());
      if (size < 0 || size > avail) {
        // What follows cannot be found: the general path reads and reports it.
        Ins bad{};
        bad.op = bad.plain = fGeneral;
        bad.code = p[pos];
        bad.count = 1;
        bad.pos = pos;
        f->ins.push_back(bad);
        break;
      }
      f->ins.push_back(Decode(p + pos, pos));
      pos += 1 + size;
    }
    Ins end{};
    end.op = end.plain = fGeneral;
    end.count = 1;
    end.pos = f->end;
    f->entry[static_cast<size_t>(f->end)] = static_cast<int32_t>(f->ins.size());
    f->ins.push_back(end);
    Fuser fuser(f);
    fuser.Resolve();
    fuser.Fuse();
    fuser.MarkLoopBodies();
    fuser.MarkScratchTexts();
    fuser.NoteCells();
    fuser.MakeRelative();
    fuser.ChooseForms();
  } catch (...) {
    delete f;
    return nullptr;
  }
  return f;
}

// The kept forms, at most kKeptForms of them and kKeptBytes of memory in all.
constexpr size_t kKeptForms = 64;
constexpr size_t kKeptBytes = 64u << 20;
// Never destroyed: the forms stay reachable through it until the program's very end, so the exit's
// leak check and late users see the list, not a freed vector.
std::vector<FusedCode*>& gKept = *new std::vector<FusedCode*>();
uint64_t gUseClock = 0;

uint64_t HashBytes(const uint8_t* p, int32_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(n);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h ^ (h >> 32);
}

size_t FormBytes(const FusedCode* f) {
  return f->ins.size() * sizeof(Ins) + f->entry.size() * sizeof(int32_t) + f->seqs.size() * sizeof(Seq) +
         f->bytes.size();
}

void Drop(FusedCode* f) {
  if (--f->users == 0) delete f;
}

// Keeps a new form, letting the least recently used ones go while there are too many.
void Keep(FusedCode* f) {
  try {
    gKept.push_back(f);
  } catch (...) {
    return;
  }
  ++f->users;
  size_t total = 0;
  for (const FusedCode* k : gKept) total += FormBytes(k);
  while (gKept.size() > 1 && (gKept.size() > kKeptForms || total > kKeptBytes)) {
    size_t oldest = 0;
    for (size_t k = 1; k < gKept.size(); ++k) {
      if (gKept[k]->lastUse < gKept[oldest]->lastUse) oldest = k;
    }
    total -= FormBytes(gKept[oldest]);
    Drop(gKept[oldest]);
    gKept.erase(gKept.begin() + static_cast<std::ptrdiff_t>(oldest));
  }
}

}  // namespace

FusedCode* FuseCode(tb::Handle code, int32_t length, int32_t labelOffset) {
  if (code == nullptr || *code == nullptr || length < kCodeHeaderSize) return nullptr;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*code);
  // The form depends on the bytes alone (the label offset is one of them).
  const uint64_t hash = HashBytes(p, length);
  for (FusedCode* k : gKept) {
    if (k->hash == hash && k->length == length && std::memcmp(k->bytes.data(), p, static_cast<size_t>(length)) == 0) {
      k->lastUse = ++gUseClock;
      ++k->users;
      return k;
    }
  }
  FusedCode* f = Build(p, length, labelOffset);
  if (f == nullptr) return nullptr;
  f->hash = hash;
  f->lastUse = ++gUseClock;
  f->users = 1;
  Keep(f);
  return f;
}

void ReleaseFusedCode(FusedCode* fused) {
  if (fused != nullptr) Drop(fused);
}

void ClearFusedCodeCache() {
  for (FusedCode* k : gKept) Drop(k);
  gKept.clear();
}

}  // namespace qzlfuse
