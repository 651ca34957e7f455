#pragma once
// Sets or clears environment variables for its lifetime; each comes back to
// the value it had before the guard first touched it.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace shop::test {

class EnvGuard {
 public:
  EnvGuard() = default;
  // One variable at once; a null value clears it.
  EnvGuard(const char* name, const char* value) {
    if (value)
      set(name, value);
    else
      unset(name);
  }
  ~EnvGuard() { restore(); }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  void set(const char* name, const std::string& value) {
    remember(name);
    setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    remember(name);
    unsetenv(name);
  }
  // Puts every variable back now (latest first); the guard is empty afterwards.
  void restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->value)
        setenv(it->name.c_str(), it->value->c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
    saved_.clear();
  }

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  void remember(const char* name) {
    for (const Saved& s : saved_)
      if (s.name == name) return;
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
  }
  std::vector<Saved> saved_;
};

}  // namespace shop::test
