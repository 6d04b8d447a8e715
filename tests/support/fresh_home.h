// Fresh per-user folders for tests that run the program's start or write its preferences: the
// settings folder ($XDG_CONFIG_HOME), the cache folder of the temporary folders ($XDG_CACHE_HOME)
// and the user's home ($HOME, where the file dialogs start) are pointed at new empty folders under
// the test output, and put back afterwards.
#pragma once

#include <string>

class FreshHome {
 public:
  // Makes the two folders under the test output folder, named after tag, and points the variables
  // at them.
  explicit FreshHome(const std::string& tag);
  ~FreshHome();
  FreshHome(const FreshHome&) = delete;
  FreshHome& operator=(const FreshHome&) = delete;

  const std::string& Root() const { return root_; }
  std::string ConfigFolder() const { return root_ + "/config/murvidax"; }
  std::string CacheFolder() const { return root_ + "/cache/murvidax"; }

 private:
  std::string root_;
  bool hadConfig_ = false, hadCache_ = false, hadHome_ = false;
  std::string oldConfig_, oldCache_, oldHome_;
};
