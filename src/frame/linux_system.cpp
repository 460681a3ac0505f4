#include "frame/linux_system.hpp"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

std::optional<std::string> password_user_name() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr)
    return std::nullopt;
  return std::string(found->pw_name);
}

std::optional<std::string> login_name() {
  char buffer[256] = {};
  if (::getlogin_r(buffer, sizeof buffer) != 0) return std::nullopt;
  return std::string(buffer);
}

std::optional<std::string> host_name() {
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
  return std::string(buffer);
}

std::string machine() {
  utsname u{};
  if (::uname(&u) != 0) return {};
  return u.machine;
}

std::string kernel_release() {
  utsname u{};
  if (::uname(&u) != 0) return {};
  return u.release;
}

std::vector<adapter_status> adapters() {
  std::vector<adapter_status> list;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return list;
  for (const ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
    if ((a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    if (link->sll_halen != 6) continue;
    adapter_status s;
    s.name = a->ifa_name ? a->ifa_name : "";
    std::copy_n(link->sll_addr, 6, s.address.begin());
    list.push_back(std::move(s));
  }
  ::freeifaddrs(all);
  return list;
}

}  // namespace

system_source linux_system_source() {
  return {password_user_name, login_name, host_name, machine, kernel_release, adapters, io::local_date_time};
}
