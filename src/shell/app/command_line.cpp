/*
 * Reads the program's arguments into a CommandLineArgs and checks that the documents named can be
 * opened. Neither step prints or ends the program: parsing leaves its complaint in the error
 * field, and the document check returns its message as a string. The caller therefore looks at the
 * error first and chooses the output and the exit status.
 */
#include "shell/app/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CommandLineArgs ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineArgs out;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone "-" count as documents, and so does everything after "--".
    if (!options || a.empty() || a[0] != '-' || a == "-") {
      out.documents.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--headless") {
      out.headless = true;
    } else if (a == "-p") {
      out.print = true;
    } else if (a == "--register" || a == "--unregister") {
      out.registration = true;
    } else if (a.rfind("--language=", 0) == 0 && a.size() > 11) {
      // The prefix is 11 characters long, so --language=French gives "French"; with nothing after
      // the equals sign the argument falls through to the unknown options.
      out.language = a.substr(11);
    } else if (a == "--language") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        if (out.error.empty()) out.error = "option --language needs a name";
      } else {
        out.language = args[++i];
      }
    } else if (out.error.empty()) {
      // Only the first error is kept, but the loop goes on, so a later --help is still seen.
      out.error = "unknown option " + a;
    }
  }
  return out;
}

std::string CommandLineUsage() {
  return "Usage: murvidax [OPTION]... [PLAN]...\n"
         "Starts Murvidax with a new plan; the plans named are to be opened.\n"
         "\n"
         "  --headless          run without a window (no display needed); SIGTERM ends the run\n"
         "  --language=NAME     take the national texts of that name when several are installed\n"
         "  -p                  print the plans named\n"
         "  --register          enter the program's sounds in the settings and end\n"
         "  --unregister        remove the program's settings entries and end\n"
         "  -h, --help          show this text and end\n"
         "  --                  the arguments that follow are plans, even when they begin with -\n"
         "\n"
         "Exit status: 0 after a normal end, 1 when a plan named cannot be read or the program\n"
         "cannot start, 2 for an unknown option, 3 when the start-up fails.\n";
}

std::string CheckStartDocuments(const std::vector<std::string>& documents) {
  for (const std::string& doc : documents) {
    struct stat st {};
    const char* why = nullptr;
    // stat follows symbolic links, so a link to a plan file passes as a regular file.
    if (stat(doc.c_str(), &st) != 0) {
      why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
      why = "it is a folder, not a plan file";
    } else if (!S_ISREG(st.st_mode)) {
      why = "it is not a file";
    } else {
      // Opening is the test of the read permission; the descriptor is closed at once.
      const int fd = ::open(doc.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        why = std::strerror(errno);
      } else {
        ::close(fd);
      }
    }
    if (why != nullptr) return "murvidax: cannot open \"" + doc + "\": " + why;
  }
  return "";
}
