// The program's command line: its options, the documents it names, and the usage text.
//
//   murvidax [--headless] [--language=NAME | --language NAME] [-p] [PLAN]...
//   murvidax --help | --register | --unregister
//
// An argument that begins with "-" and is none of the options is an error (the usage goes to
// standard error and the program ends with status 2); "--" ends the options, so that a document
// whose name begins with "-" can be named. Every document named must be a file the program can
// read; otherwise the program says which and why and ends with status 1.
#pragma once

#include <string>
#include <vector>

struct CommandLineArgs {
  bool help = false;
  bool headless = false;
  bool print = false;
  bool registration = false;  // --register or --unregister: the emulation does it and the run ends
  std::string language;
  std::vector<std::string> documents;
  std::string error;  // the first bad argument's message; empty when the line is good
};

// Reads the arguments after the program's name.
CommandLineArgs ParseCommandLine(const std::vector<std::string>& args);
// The usage text, ending with a line break.
std::string CommandLineUsage();
// The message for the first named document that cannot be opened (it is missing, is a folder or
// cannot be read), naming it and the reason; empty when every one can be read.
std::string CheckStartDocuments(const std::vector<std::string>& documents);

// Exit statuses of a command line that is not run.
constexpr int kUsageExitStatus = 2;
constexpr int kDocumentExitStatus = 1;
