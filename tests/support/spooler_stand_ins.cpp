/*
 * Fills a folder with small shell scripts and puts it at the head of PATH, so that a program
 * looked up by name is found there first. The constructor changes PATH only once the scripts
 * exist, and the destructor restores it before removing them. Objects that overlap must end in
 * reverse order, as each puts back the PATH it found.
 */
#include "support/spooler_stand_ins.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/test_output.h"

SpoolerStandIns::SpoolerStandIns(const std::string& folderName) : bin_(TestOutputPath(folderName)) {
  std::filesystem::remove_all(bin_);
  std::filesystem::create_directories(bin_);
  Script("lpstat", "cat \"" + bin_ + "/queues\" 2>/dev/null\n");
  // The empty loop leaves the last argument in `last`.
  Script("lp", "printf '%s ' \"$@\" > \"" + bin_ + "/lp-args\"\nfor last; do :; done\ncp \"$last\" \"" + bin_ +
                   "/lp-job\"\nexit $(cat \"" + bin_ + "/lp-status\" 2>/dev/null || echo 0)\n");
  const char* path = std::getenv("PATH");
  oldPath_ = path != nullptr ? path : "";
  setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
}

SpoolerStandIns::~SpoolerStandIns() {
  setenv("PATH", oldPath_.c_str(), 1);
  std::error_code ignored;
  std::filesystem::remove_all(bin_, ignored);
}

void SpoolerStandIns::Put(const std::string& name, const std::string& text) const {
  std::ofstream(bin_ + "/" + name) << text;
}

void SpoolerStandIns::Remove(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove(bin_ + "/" + name, ignored);
}

void SpoolerStandIns::Script(const std::string& name, const std::string& body) const {
  const std::string path = bin_ + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}
