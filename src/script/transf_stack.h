// The script's transformation stack: one entry per ADD, MUL, ROT, XFORM ... of the running scripts, and
// the current matrix composed from the live entries (matrix = E(1) · E(2) · ... · E(top)).
#pragma once

#include <cstdint>

struct TransfEntry {
  int32_t kind;      // the instruction code that pushed it
  int16_t deleted;   // 1: removed by DEL n, b
  double p[3];
  double r[9];       // ROT's matrix; XFORM keeps its 12 values in p and r
};

// Pushes an entry of instruction code kind with up to 12 values; -1 when the array cannot grow.
int16_t PushTransf(int32_t kind, const double* values, int32_t count);
// ORIGO: warning 6, the stack emptied and one ADD entry pushed.
int16_t OrigoTransf(double x, double y, double z);
void DelTopTransf();
// DEL n (b = 0) and DEL n, b: -38 for bad arguments, warning 12 when fewer entries could go.
int16_t DelTransf(double n, double b, bool withBase);
void RebuildTransf();
// Composes entry i into the current matrix from the right (matrix = matrix · E(i)).
void ApplyTransfEntry(int32_t i);
// Live (not deleted) entries above the base.
int32_t CountLiveTransf();
// The current matrix to the run block.
int16_t HandTransfToRun();
