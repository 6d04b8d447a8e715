// The ID text of an element record as a C string: the record's 16 bytes need not end with a zero.
#pragma once

struct ConvIdText {
  char text[17];
  explicit ConvIdText(const char (&id)[16]) {
    for (int i = 0; i < 16; ++i) text[i] = id[i];
    text[16] = 0;
  }
};
