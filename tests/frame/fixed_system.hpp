#pragma once
// A system source of fixed facts for tests of the banner and its system
// information, counting how often each fact is asked for.

#include <memory>

#include "frame/system_info.hpp"

namespace testing_support {

struct system_facts {
  std::optional<std::string> password_user_name = "jdoe";
  std::optional<std::string> login_name = "jdoe-login";
  std::optional<std::string> host_name = "wavelab";
  std::string machine = "x86_64";
  std::string kernel_release = "6.8.0-45-generic";
  std::vector<adapter_status> adapters = {{"eth0", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}};
  io::date_time now = {2024, 3, 15, 9, 5, 7, 0};
  // How often the operating system was asked, clock readings left out.
  int queries = 0;
};

// Installs a source that answers from facts (shared, so a test can change
// them or read the count afterwards) and forgets every cached value.
inline std::shared_ptr<system_facts> install_fixed_system(system_facts initial = {}) {
  auto facts = std::make_shared<system_facts>(std::move(initial));
  system_source s;
  s.password_user_name = [facts] { ++facts->queries; return facts->password_user_name; };
  s.login_name = [facts] { ++facts->queries; return facts->login_name; };
  s.host_name = [facts] { ++facts->queries; return facts->host_name; };
  s.machine = [facts] { ++facts->queries; return facts->machine; };
  s.kernel_release = [facts] { ++facts->queries; return facts->kernel_release; };
  s.adapters = [facts] { ++facts->queries; return facts->adapters; };
  s.clock = [facts] { return facts->now; };
  set_system_source(std::move(s));
  return facts;
}

}  // namespace testing_support
