/*
 * Keeps the numbered transformation entries and the current 3 x 4 matrix in the interpreter state.
 * PushTransf stores an entry and multiplies it onto the matrix, while the removing functions
 * shorten the stack or mark entries and then rebuild the matrix from what is left. Entries up to
 * transfBase are out of reach for the DEL functions but still count in the matrix; OrigoTransf
 * clears them too.
 */
#include "script/transf_stack.h"

#include <cmath>
#include <cstring>

#include "script/interp_state.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

constexpr double kTransfDegToRad = 0.017453292519943295;

TransfEntry* Entry(int32_t i) {
  return reinterpret_cast<TransfEntry*>(DynArrItemPtr(&GetQZLState()->transfEntries, i));
}

void Identity(double* m) {
  std::memset(m, 0, 12 * sizeof(double));
  // Rows of four: 0, 5 and 10 are the diagonal, 3, 7 and 11 the translation.
  m[0] = m[5] = m[10] = 1.0;
}

// The 3 x 4 matrix of an entry.
void EntryMatrix(const TransfEntry& e, double* E) {
  Identity(E);
  // Meaningful only for the rotations 45, 46, 47 and 77, for which PushTransf stores the sine in
  // p[1] and the cosine in p[2].
  double c = e.p[2], s = e.p[1];
  switch (e.kind) {
    case 36: case 75: E[3] = e.p[0]; E[7] = e.p[1]; E[11] = e.p[2]; break;
    case 37: E[3] = e.p[0]; break;
    case 38: E[7] = e.p[0]; break;
    case 39: E[11] = e.p[0]; break;
    case 40: case 76: E[0] = e.p[0]; E[5] = e.p[1]; E[10] = e.p[2]; break;
    case 41: E[0] = e.p[0]; break;
    case 42: E[5] = e.p[0]; break;
    case 43: E[10] = e.p[0]; break;
    case 44:
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) E[4 * i + j] = e.r[3 * i + j];
      break;
    case 45: E[5] = c; E[6] = -s; E[9] = s; E[10] = c; break;
    case 46: E[0] = c; E[2] = s; E[8] = -s; E[10] = c; break;
    case 47: case 77: E[0] = c; E[1] = -s; E[4] = s; E[5] = c; break;
    case 48:
      E[0] = e.p[0]; E[1] = e.p[1]; E[2] = e.p[2];
      for (int k = 0; k < 9; ++k) E[3 + k] = e.r[k];
      break;
    // Any other kind stays the identity and leaves the product unchanged.
    default: break;
  }
}

// out = a · b for 3 x 4 matrices with an implied fourth row (0, 0, 0, 1).
void Mul(const double* a, const double* b, double* out) {
  // The product is built aside because callers pass the same matrix as input and output.
  double t[12];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double v = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j];
      if (j == 3) v += a[4 * i + 3];
      t[4 * i + j] = v;
    }
  }
  std::memcpy(out, t, sizeof t);
}

}  // namespace

void RebuildTransf() {
  QZLState* s = GetQZLState();
  double m[12];
  Identity(m);
  // Going down from the top and multiplying on the left gives E(1) · ... · E(top), the same order
  // that pushing builds up from the right.
  for (int32_t i = s->transfTop; i >= 1; --i) {
    const TransfEntry* e = Entry(i);
    if (e == nullptr || e->deleted) continue;
    double E[12];
    EntryMatrix(*e, E);
    Mul(E, m, m);
  }
  std::memcpy(s->matrix, m, sizeof m);
}

int16_t PushTransf(int32_t kind, const double* v, int32_t count) {
  QZLState* s = GetQZLState();
  if (s->transfTop >= kMaxTransfEntries) return -122;
  // Removing entries lowers only transfTop, so slots above it are reused and the array grows only
  // when none is left.
  if (s->transfTop >= s->transfEntries.count && NewDynArrItem(&s->transfEntries) < 0) return -1;
  ++s->transfTop;
  TransfEntry e{};
  e.kind = kind;
  // Values the caller did not give count as 0.
  auto arg = [&](int32_t i) { return i < count ? v[i] : 0.0; };
  switch (kind) {
    case 44: {
      double ax = arg(0), ay = arg(1), az = arg(2), a = arg(3) * kTransfDegToRad;
      double len = std::sqrt(ax * ax + ay * ay + az * az);
      // An axis of almost no length cannot be normalised; after the warning the entry becomes a
      // turn by 0 about x, which changes nothing.
      if (len < 0.00001) {
        ReportQZLWarning(13);
        ax = 1;
        ay = az = 0;
        a = 0;
        len = 1;
      }
      double ux = ax / len, uy = ay / len, uz = az / len, c = std::cos(a), sn = std::sin(a), t = 1 - c;
      e.p[0] = ux;
      e.p[1] = uy;
      e.p[2] = a;
      // Rotation by a about the unit axis. For axis (0, 0, 1) and 90 degrees, c = 0, sn = 1 and t
      // = 1 give the rows 0 -1 0, 1 0 0 and 0 0 1.
      double r[9] = {c + t * ux * ux,      t * ux * uy - sn * uz, t * ux * uz + sn * uy,
                     t * ux * uy + sn * uz, c + t * uy * uy,      t * uy * uz - sn * ux,
                     t * ux * uz - sn * uy, t * uy * uz + sn * ux, c + t * uz * uz};
      std::memcpy(e.r, r, sizeof r);
      break;
    }
    case 45: case 46: case 47: case 77: {
      double a = arg(0) * kTransfDegToRad;
      e.p[0] = a;
      e.p[1] = std::sin(a);
      e.p[2] = std::cos(a);
      break;
    }
    case 48:
      for (int i = 0; i < 3; ++i) e.p[i] = arg(i);
      for (int i = 0; i < 9; ++i) e.r[i] = arg(3 + i);
      break;
    case 76:
      e.p[0] = arg(0);
      e.p[1] = arg(1);
      // Two factors only; z must keep scale 1, as 0 would flatten it.
      e.p[2] = 1;
      break;
    default:
      for (int i = 0; i < 3; ++i) e.p[i] = arg(i);
      if (kind == 75) e.p[2] = 0;
      if (kind >= 37 && kind <= 39) e.p[1] = e.p[2] = 0;
      if (kind >= 41 && kind <= 43) e.p[1] = e.p[2] = 0;
      break;
  }
  // Overwrites the whole slot, which also clears a deleted mark left from earlier use.
  std::memcpy(Entry(s->transfTop), &e, sizeof e);
  ApplyTransfEntry(s->transfTop);
  return 0;
}

void ApplyTransfEntry(int32_t i) {
  QZLState* s = GetQZLState();
  const TransfEntry* e = i >= 1 && i <= s->transfTop ? Entry(i) : nullptr;
  if (e == nullptr) return;
  // Composed from the right: matrix = matrix · E.
  double E[12];
  EntryMatrix(*e, E);
  // Right only for an entry whose predecessors are already in the matrix, as the factor goes at
  // the far end; anything else needs RebuildTransf.
  Mul(s->matrix, E, s->matrix);
}

int16_t OrigoTransf(double x, double y, double z) {
  int16_t w = ReportQZLWarning(6);
  QZLState* s = GetQZLState();
  s->transfTop = 0;
  const double v[3] = {x, y, z};
  if (PushTransf(36, v, 3) != 0) return -1;
  // Resetting transfTop did not reset the matrix, so the push multiplied onto the old one; the
  // rebuild leaves just the new entry.
  RebuildTransf();
  return w;
}

void DelTopTransf() {
  QZLState* s = GetQZLState();
  // The test keeps a top already below the base, as after OrigoTransf, from being raised.
  if (s->transfTop > s->transfBase) s->transfTop = s->transfBase;
  RebuildTransf();
}

int16_t DelTransf(double nd, double bd, bool withBase) {
  QZLState* s = GetQZLState();
  // Counts beyond the stack behave like the largest count; the conversion stays defined.
  auto toInt = [](double v) {
    // Fractions are cut off, so 2.9 counts as 2. The bounds also let n be negated below without
    // overflow.
    double t = std::trunc(v);
    return t > 1e9 ? 1000000000 : (t < -1e9 ? -1000000000 : static_cast<int32_t>(t));
  };
  int32_t n = toInt(nd);
  int16_t result = 0;
  if (!withBase) {
    if (n < 0) return -38;
    if (n > 0) {
      int32_t live = 0;
      int32_t i = s->transfTop;
      // Counts live entries from the top down. With base 0, top 5 and entry 4 deleted, n = 2 stops
      // at entry 3 and the top becomes 2, taking the marked entry along.
      for (; i > s->transfBase; --i) {
        if (Entry(i)->deleted) continue;
        if (++live == n) break;
      }
      if (i > s->transfBase) {
        s->transfTop = i - 1;
      } else {
        result = ReportQZLWarning(12);
        s->transfTop = s->transfBase;
      }
    }
    RebuildTransf();
    return result;
  }
  int32_t b = toInt(bd);
  if (b <= 0) return -38;
  int32_t at = 0, live = 0;
  for (int32_t i = s->transfBase + 1; i <= s->transfTop; ++i) {
    if (Entry(i)->deleted) continue;
    // b counts live entries from 1, starting above the base.
    if (++live == b) {
      at = i;
      break;
    }
  }
  if (at == 0) return -38;
  int32_t want = n < 0 ? -n : n, marked = 0;
  // A positive n marks entry b and those above it, a negative n only those below it. With five
  // live entries and b = 3, n = 2 marks 3 and 4, n = -2 marks 2 and 1. Marked entries keep their
  // slots, so transfTop stays.
  if (n > 0) {
    for (int32_t i = at; i <= s->transfTop && marked < want; ++i) {
      if (!Entry(i)->deleted) {
        Entry(i)->deleted = 1;
        ++marked;
      }
    }
  } else if (n < 0) {
    for (int32_t i = at - 1; i > s->transfBase && marked < want; --i) {
      if (!Entry(i)->deleted) {
        Entry(i)->deleted = 1;
        ++marked;
      }
    }
  }
  if (marked < want) result = ReportQZLWarning(12);
  RebuildTransf();
  return result;
}

int32_t CountLiveTransf() {
  QZLState* s = GetQZLState();
  int32_t n = 0;
  for (int32_t i = s->transfBase + 1; i <= s->transfTop; ++i) n += Entry(i)->deleted ? 0 : 1;
  return n;
}

int16_t HandTransfToRun() { return SetRunTransf(GetQZLState()->matrix, false); }
