#pragma once
// The raw facts of the machine that the banner shows: who runs the program,
// on which host and hardware, and the local clock. The machine's own come
// from the Linux layer (linux_system.hpp); a test installs fixed ones
// (set_system_source in system_info.hpp).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/io.hpp"

// What the status query of one network interface answered.
struct adapter_status {
  std::string name;
  bool answered = true;  // false: the query failed
  std::array<std::uint8_t, 6> address{};
};

struct system_source {
  std::function<std::optional<std::string>()> password_user_name;  // of the effective user
  std::function<std::optional<std::string>()> login_name;
  std::function<std::optional<std::string>()> host_name;
  std::function<std::string()> machine;         // "x86_64"
  std::function<std::string()> kernel_release;  // "6.8.0-45-generic"
  std::function<std::vector<adapter_status>()> adapters;  // loopback left out
  std::function<io::date_time()> clock;
};
