// REQ and REQUEST: a script asks its environment for information by name. The names are the items of
// the host's lists 10015 (REQ) and 10017 (REQUEST); a REQUEST name that is none of them goes to the
// host's data channels as if a channel were opened, read once and closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/host_env.h"

// The text is upper-cased and cut at its first blank in place (the rest is the argument). 0.
int16_t FnReq(char* text, double* value);

// One answer: a number or a text.
struct RequestAnswer {
  bool isText;
  double number;
  std::string text;
};

struct RequestAnswers {
  int32_t count = 0;                  // answers given (at most n)
  std::vector<RequestAnswer> values;  // the first count of them
  bool keep = false;                  // the answer is to be recorded in the run's answer buffer
  int32_t requestId = 0;
};

// name is upper-cased in place. 0, a host slot's result, or -1.
int16_t FnRequest(char* name, const char* argument, const QZLSource* current, const QZLSource* mainPart, int32_t n,
                  RequestAnswers* out);
