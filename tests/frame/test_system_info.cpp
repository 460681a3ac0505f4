/*
 * Checks the functions that describe the running machine (host number, user, processor, operating
 * system, computer name) against facts the tests choose. Each fixed case fills a system_facts,
 * installs it as the current system source and then calls the function under test, which reads
 * that source. Output fields are passed in filled with 'x', so a position the function fails to
 * write shows up in the comparison. The last test switches to the real Linux source and checks
 * only the form of the answers. The source is shared global state, so the order matters: install
 * first, then call.
 */
#include "frame/system_info.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>

#include "frame/fixed_system.hpp"
#include "frame/linux_system.hpp"
#include "frame/run_arguments.hpp"

namespace {

using testing_support::install_fixed_system;
using testing_support::system_facts;

class system_info_test : public ::testing::Test {
 protected:
  // SetUp installs no source, so each test must install its own before calling anything that reads
  // one.
  void SetUp() override { reset_run_arguments_for_testing(); }
  // Puts the default facts back, so that a test that installed other facts or the Linux source
  // does not leave them to the next one.
  void TearDown() override { install_fixed_system(); }
};

adapter_status answered(std::array<std::uint8_t, 6> address) { return {"eth", true, address}; }
// A query without an answer; its address stays all zero.
adapter_status failed() { return {"eth", false, {}}; }

TEST(adapter_address_number, takes_bytes_3_2_5_4_and_clears_bit_31) {
  // Byte 3 is the highest: 3C 2B 5E 4D gives 0x3C2B5E4D = 1009475149. The first two bytes play no
  // part.
  EXPECT_EQ(adapter_address_number({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), 1009475149);
  // C0 11 33 22 would be 0xC0113322; clearing bit 31 leaves 0x40113322, so the signed result
  // cannot be negative.
  EXPECT_EQ(adapter_address_number({0xFF, 0xFF, 0x11, 0xC0, 0x22, 0x33}), 0x40113322);
  EXPECT_EQ(adapter_address_number({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0x7FFFFFFF);
  EXPECT_EQ(adapter_address_number({0x12, 0x34, 0, 0, 0, 0}), 0);
}

// Without a usable list the last query decides: its number if it answered, otherwise minus the
// first positive number seen, or 0 if there was none. With a list, the first accepted number ends
// the search, and a search that accepts nothing also gives minus the first, here -256. The sign
// thus tells a settled number from a fallback.
TEST_F(system_info_test, adapter_host_number_over_the_interfaces) {
  const adapter_status a = answered({0, 0, 0, 0, 0, 1});  // 256
  const adapter_status b = answered({0, 0, 0, 0, 0, 2});  // 512
  const adapter_status zero = answered({0, 0, 0, 0, 0, 0});
  // The lists end at -1. One that starts with it holds no number and acts like no list at all.
  const std::int32_t none[] = {-1};
  const std::int32_t only_b[] = {512, -1};
  const std::int32_t only_a[] = {256, -1};
  const std::int32_t other[] = {7, -1};
  struct host_case {
    const char* name;
    std::vector<adapter_status> adapters;
    std::span<const std::int32_t> accepted;
    std::int32_t expected;
  };
  const host_case cases[] = {
      {"no interface", {}, none, 0},
      {"one interface", {a}, none, 256},
      {"the last one decides", {a, b}, none, 512},
      {"a failed last query gives minus the first", {a, failed()}, none, -256},
      {"a failed first query", {failed(), b}, none, 512},
      {"the first positive number is kept", {zero, b, failed()}, none, -512},
      {"all queries failed", {failed(), failed()}, none, 0},
      {"an accepted number ends the search", {a, b}, only_a, 256},
      {"an accepted later number", {a, b}, only_b, 512},
      {"nothing accepted", {a, b}, other, -256},
      {"an empty span counts as no list", {a, b}, {}, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system_facts f;
    f.adapters = c.adapters;
    install_fixed_system(f);
    EXPECT_EQ(get_adapter_host_number(c.accepted), c.expected);
  }
}

TEST_F(system_info_test, host_number_is_positive_and_falls_back_to_year_and_month) {
  system_facts f;
  // The failed last query makes the adapter search answer with a negative number; host_number must
  // still return it as positive.
  f.adapters = {answered({0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), failed()};
  auto facts = install_fixed_system(f);
  EXPECT_EQ(host_number(), 1009475149);
  // Kept for the process.
  const int queries = facts->queries;
  // Empties the adapters behind the installed source. A second lookup would find none and raise
  // the query count, so the unchanged number and count show that the first result is reused.
  facts->adapters.clear();
  EXPECT_EQ(host_number(), 1009475149);
  EXPECT_EQ(facts->queries, queries);

  // With no adapter number the host number is year * 100 + month: 2024 * 100 + 3 = 202403. Getting
  // it here also requires that installing a source drops the number kept from above.
  for (const auto& adapters : {std::vector<adapter_status>{}, std::vector<adapter_status>{failed()}}) {
    system_facts g;
    g.adapters = adapters;
    g.now = {2024, 3, 15, 23, 59, 59, 0};
    install_fixed_system(g);
    EXPECT_EQ(host_number(), 202403);
  }
}

TEST_F(system_info_test, user_name_from_the_password_database_then_the_login_name) {
  struct user_case {
    std::optional<std::string> password;
    std::optional<std::string> login;
    std::string expected;  // in a field of 20
  };
  // An empty name counts as a missing one, and with neither name the field is all blanks. The
  // 25-letter name is cut to the field's 20.
  const user_case cases[] = {
      {"alice", "bob", "alice"},
      {std::nullopt, "bob", "bob"},
      {"", "bob", "bob"},
      {std::nullopt, std::nullopt, " "},
      {"", "", " "},
      {"abcdefghijklmnopqrstuvwxy", std::nullopt, "abcdefghijklmnopqrst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    system_facts f;
    f.password_user_name = c.password;
    f.login_name = c.login;
    install_fixed_system(f);
    std::string field(20, 'x');
    user_id(field);
    EXPECT_EQ(field, text::fit(c.expected, 20));
    std::string user(20, 'x');
    std::string account(20, 'x');
    // Starts as true so that the false expected below must have been written by the call.
    bool batch = true;
    user_and_account(user, account, batch);
    EXPECT_EQ(user, field);
    EXPECT_EQ(account, std::string(20, ' '));
    EXPECT_FALSE(batch);
  }
}

TEST_F(system_info_test, processor_and_operating_system_texts) {
  struct os_case {
    std::string machine;
    std::string release;
    std::string processor;
    std::string os;
  };
  // The bracketed number is the third part of the release, read up to its first non-digit:
  // "4.19.112+" gives 112. A missing or non-numeric part counts as 0, so "5.15" ends in [0] and
  // "6.x" becomes 6.0. A machine name that is not recognized gives processor "0".
  const os_case cases[] = {
      {"x86_64", "6.8.0-45-generic", "8664", "Linux 6.8 [0]"},
      {"i686", "4.19.112+", "586", "Linux 4.19 [112]"},
      {"i386", "5.15", "386", "Linux 5.15 [0]"},
      {"aarch64", "7.3.0-fc-v793", "0", "Linux 7.3 [0]"},
      {"", "", "0", "Linux 0.0 [0]"},
      {"x86_64", "6.x", "8664", "Linux 6.0 [0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine + " " + c.release);
    system_facts f;
    f.machine = c.machine;
    f.kernel_release = c.release;
    install_fixed_system(f);
    std::string processor(80, 'x');
    processor_type(processor);
    EXPECT_EQ(processor, text::fit(c.processor, 80));
    std::string os(25, 'x');
    os_version(os);
    EXPECT_EQ(os, text::fit(c.os, 25));
  }
  // Still reads the last case's facts, whose full text is "Linux 6.0 [0]".
  EXPECT_EQ(get_os_version_text(8), "Linux 6.");  // cut to the capacity
}

TEST_F(system_info_test, installation_info_for_the_banner) {
  system_facts f;
  f.host_name = std::string(60, 'h');
  auto facts = install_fixed_system(f);
  std::string installation(25, 'x');
  std::string processor(25, 'x');
  std::string os(25, 'x');
  std::int32_t host = 0;
  installation_info(installation, processor, os, host);
  // The leading blank takes one of the 25 positions, which leaves room for 24 of the 60 letters.
  EXPECT_EQ(installation, " " + std::string(24, 'h'));
  EXPECT_EQ(processor, text::fit("8664", 25));
  EXPECT_EQ(os, text::fit("Linux 6.8 [0]", 25));
  // No adapters were set in this test: the number comes from the defaults of system_facts, as do
  // the processor and system texts.
  EXPECT_EQ(host, 1009475149);
  // Wider fields show the installation text cut at 50 characters.
  std::string wide(60, 'x');
  installation_info(wide, processor, os, host);
  // The limit of 50 includes the leading blank: 1 + 49 letters, then 10 blanks to fill the 60.
  EXPECT_EQ(wide, " " + std::string(49, 'h') + std::string(10, ' '));

  // A missing host name gives a single blank after the leading one.
  system_facts g;
  g.host_name = std::nullopt;
  install_fixed_system(g);
  installation_info(installation, processor, os, host);
  EXPECT_EQ(installation, std::string(25, ' '));
  std::string name(10, 'x');
  computer_name(name);
  EXPECT_EQ(name, std::string(10, ' '));
}

// The machine's own facts: their shapes, not their values.
TEST_F(system_info_test, linux_layer_gives_texts_of_the_expected_shapes) {
  set_system_source(linux_system_source());
  const system_source& s = current_system_source();

  const std::string user = get_user_name_text(256);
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(user.find('\0'), std::string::npos);
  EXPECT_FALSE(get_computer_name_text(80).empty());
  // Holds on an unknown machine too, since that gives "0".
  EXPECT_TRUE(std::regex_match(get_processor_type_text(80), std::regex("[0-9]+")));
  EXPECT_TRUE(std::regex_match(get_os_version_text(80), std::regex(R"(Linux [0-9]+\.[0-9]+ \[[0-9]+\])")))
      << get_os_version_text(80);
  EXPECT_FALSE(s.machine().empty());

  for (const adapter_status& a : s.adapters()) {
    // The loopback interface must be left out of the list.
    EXPECT_NE(a.name, "lo");
    EXPECT_TRUE(a.answered);
  }
  const std::int32_t host = host_number();
  EXPECT_GT(host, 0);
  // Without adapters the number can only be the year and month fallback, so it can be checked
  // exactly.
  if (s.adapters().empty()) {
    const io::date_time now = s.clock();
    EXPECT_EQ(host, now.year * 100 + now.month);
  }
  const io::date_time now = s.clock();
  EXPECT_GE(now.year, 2000);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
}

}  // namespace
