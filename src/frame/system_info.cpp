/*
 * Answers who runs the program and on what machine by asking a replaceable set of source functions
 * once and keeping the answers for the life of the process. A getter that takes a field looks in
 * its cache slot; an empty slot is filled by the matching get function, which calls the source,
 * and the kept text is then fitted to the caller's field. installation_info is built on these
 * getters and keeps narrower copies of three texts. A new source therefore has to empty the cache,
 * while current_date bypasses it and reads the clock on every call.
 */
#include "frame/system_info.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "frame/fixed_text.hpp"
#include "frame/layout.hpp"
#include "frame/linux_system.hpp"
#include "frame/run_arguments.hpp"

namespace {

// An empty optional means "not fetched yet", which differs from a fetched blank text, so a missing
// user name is not looked up again. The sizes also limit what is kept: a user name is cut to 20
// characters even if the caller's field is wider.
struct system_cache {
  std::optional<fixed_text<20>> user;
  std::optional<fixed_text<80>> account;
  std::optional<fixed_text<80>> computer;
  std::optional<fixed_text<80>> processor;
  std::optional<fixed_text<80>> os;
  std::optional<std::int32_t> host;
  // installation_info's own copies, filled on its first call.
  bool installation_filled = false;
  fixed_text<50> installation;
  fixed_text<50> installation_processor;
  fixed_text<50> installation_os;
};

system_cache& cache() {
  static system_cache c;
  return c;
}

system_source& source() {
  static system_source s = linux_system_source();
  return s;
}

std::string cut(std::string_view s, std::size_t capacity) { return std::string(s.substr(0, std::min(s.size(), capacity))); }

// Fetches a cached text on first use and copies it into the field.
template <std::size_t N>
void copy_cached(std::optional<fixed_text<N>>& slot, std::string (*fetch)(std::size_t), std::string& field) {
  // N is both the size of the slot and the limit given to fetch. The field's length on entry is
  // the width wanted, so a caller sizes its string first; an empty one stays empty.
  if (!slot) slot = fixed_text<N>(fetch(N));
  field = text::fit(slot->view(), field.size());
}

// Windows processor type numbers, which the banner has always shown.
struct processor_entry {
  std::string_view machine;
  int number;
};
constexpr processor_entry processor_table[] = {
    {"x86_64", 8664}, {"amd64", 8664}, {"i386", 386}, {"i486", 486},
    {"i586", 586},    {"i686", 586},   {"ia64", 2200},
};

// The leading decimal number of s from position pos on (0 without one);
// pos moves past it and past one following '.'.
unsigned leading_number(std::string_view s, std::size_t& pos) {
  unsigned value = 0;
  const char* begin = s.data() + pos;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
  // Without a digit from_chars leaves end at begin, and on overflow it moves end past the digits;
  // both count as 0 and leave a following '.' in place. For "6.8.0-45-generic" three calls give 6,
  // 8 and 0, and pos stops at the '-'.
  if (ec != std::errc()) value = 0;
  pos = static_cast<std::size_t>(end - s.data());
  if (ec == std::errc() && pos < s.size() && s[pos] == '.') ++pos;
  return value;
}

}  // namespace

void set_system_source(system_source s) {
  source() = std::move(s);
  // The kept values describe the old source; this also clears installation_filled, so
  // installation_info builds its copies again.
  cache() = system_cache{};
}

const system_source& current_system_source() { return source(); }

void current_date(std::string& field) {
  const io::date_time now = current_system_source().clock();
  field = text::fit(layout::I(now.year, 4, 4) + layout::I(now.month, 2, 2) + layout::I(now.day, 2, 2), field.size());
}

std::string get_user_name_text(std::size_t capacity) {
  std::optional<std::string> name = source().password_user_name();
  // An empty password name counts as missing; the login name is queried only in that case.
  if (!name || name->empty()) name = source().login_name();
  return name && !name->empty() ? cut(*name, capacity) : cut(" ", capacity);
}

std::string get_account_text(std::size_t) { return {}; }

std::string get_computer_name_text(std::size_t capacity) {
  const std::optional<std::string> name = source().host_name();
  return name && !name->empty() ? cut(*name, capacity) : cut(" ", capacity);
}

std::string get_processor_type_text(std::size_t capacity) {
  const std::string machine = source().machine();
  int number = 0;
  for (const auto& entry : processor_table)
    if (entry.machine == machine) number = entry.number;
  return cut(std::to_string(number), capacity);
}

std::string get_os_version_text(std::size_t capacity) {
  const std::string release = source().kernel_release();
  std::size_t pos = 0;
  const unsigned major = leading_number(release, pos);
  const unsigned minor = leading_number(release, pos);
  const unsigned patch = leading_number(release, pos);
  char text[64];
  std::snprintf(text, sizeof text, "Linux %u.%u [%u]", major, minor, patch);
  return cut(text, capacity);
}

std::int32_t adapter_address_number(const std::array<std::uint8_t, 6>& a) {
  // Each byte is widened to 32 unsigned bits before its shift, which keeps the top byte out of a
  // sign bit. With a2 = 0x2b, a3 = 0x9c, a4 = 0x4d and a5 = 0x5e the value is 0x9c2b5e4d, and the
  // mask turns it into 0x1c2b5e4d.
  const std::uint32_t value = (std::uint32_t{a[3]} << 24) | (std::uint32_t{a[2]} << 16) |
                              (std::uint32_t{a[5]} << 8) | std::uint32_t{a[4]};
  return static_cast<std::int32_t>(value & 0x7fffffffu);
}

std::int32_t get_adapter_host_number(std::span<const std::int32_t> accepted) {
  std::int32_t number = 0;
  std::int32_t first = 0;
  const bool with_list = !accepted.empty() && accepted.front() != -1;
  for (const adapter_status& adapter : source().adapters()) {
    if (!adapter.answered) {
      // A failed query also drops the number of the interface before it, so a failed last
      // interface leaves the result to first.
      number = 0;
      continue;
    }
    const std::int32_t value = adapter_address_number(adapter.address);
    number = value;
    if (first <= 0) first = value;
    if (with_list) {
      bool listed = false;
      for (std::int32_t entry : accepted) {
        if (entry == -1) break;
        if (entry == value) listed = true;
      }
      if (listed) break;
      number = 0;
    }
  }
  // The minus sign marks a substitute. Interfaces numbered 5 and 9 with accepted {7, -1} end with
  // number 0 and first 5, giving -5; without a list they give 9.
  if (number <= 0 && first > 0) number = -first;
  return number;
}

void user_id(std::string& field) { copy_cached(cache().user, get_user_name_text, field); }
void account_name(std::string& field) { copy_cached(cache().account, get_account_text, field); }
void computer_name(std::string& field) { copy_cached(cache().computer, get_computer_name_text, field); }
void processor_type(std::string& field) { copy_cached(cache().processor, get_processor_type_text, field); }
void os_version(std::string& field) { copy_cached(cache().os, get_os_version_text, field); }

std::int32_t host_number() {
  system_cache& c = cache();
  if (!c.host) {
    const std::int32_t none[] = {-1};
    // Adapter numbers have bit 31 cleared, so the magnitude always fits.
    std::int32_t number = std::abs(get_adapter_host_number(none));
    // Zero is left only when no interface that answered had a nonzero number. A clock at
    // "20240709" then gives 202407, which is kept even if the month changes during the run.
    if (number == 0) {
      std::string today(8, ' ');
      current_date(today);
      number = std::atoi(today.substr(0, 6).c_str());
    }
    c.host = number;
  }
  return *c.host;
}

void user_and_account(std::string& user, std::string& account, bool& batch) {
  user_id(user);
  account_name(account);
  batch = is_batch_mode();
}

void installation_info(std::string& installation, std::string& processor, std::string& os_text,
                       std::int32_t& host) {
  system_cache& c = cache();
  if (!c.installation_filled) {
    std::string name(80, ' ');
    computer_name(name);
    c.installation.assign(" " + name);
    std::string field(50, ' ');
    processor_type(field);
    c.installation_processor.assign(field);
    // Called only to fill the host slot along with the texts; the value itself is read from the
    // cache at the end.
    host_number();
    os_version(field);
    c.installation_os.assign(field);
    // Set last, so an exception in a step above leaves the copies to be built again on the next
    // call.
    c.installation_filled = true;
  }
  installation = text::fit(c.installation.view(), installation.size());
  processor = text::fit(c.installation_processor.view(), processor.size());
  os_text = text::fit(c.installation_os.view(), os_text.size());
  host = host_number();
}
