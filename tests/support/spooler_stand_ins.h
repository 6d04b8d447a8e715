// Stand-ins for the printer spooler's programs, first on PATH while the object lives: `lpstat`
// lists the queues of the file "queues" (one a line; none while it is missing), `lp` writes its
// arguments to "lp-args" and copies the document it is handed (its last argument) to "lp-job", and
// exits with the status in "lp-status" (0 without it). The folder is made anew under the tests'
// output folder; PATH is put back at the end.
#pragma once

#include <string>

class SpoolerStandIns {
 public:
  explicit SpoolerStandIns(const std::string& folderName);
  ~SpoolerStandIns();
  SpoolerStandIns(const SpoolerStandIns&) = delete;
  SpoolerStandIns& operator=(const SpoolerStandIns&) = delete;

  // A file of the folder written with the text ("queues", "lp-status").
  void Put(const std::string& name, const std::string& text) const;
  // A file of the folder removed (no queues listed without "queues"; no job without "lp-args").
  void Remove(const std::string& name) const;
  const std::string& folder() const { return bin_; }
  // A program of the folder written anew as a shell script with the body.
  void Script(const std::string& name, const std::string& body) const;

 private:
  std::string bin_, oldPath_;
};
