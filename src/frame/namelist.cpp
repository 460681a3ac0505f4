#include "frame/namelist.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "frame/io.hpp"

namespace namelist {
namespace {

constexpr int end_of_record = -2;
constexpr int end_of_input = -1;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_name_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// Characters of the input, record by record, with look-ahead across records.
// A record end reads as end_of_record, the end of the input (or a failed
// read) as end_of_input.
class cursor {
 public:
  explicit cursor(const record_source& source) : source_(source) {}

  struct position {
    std::size_t record;
    std::size_t column;
  };

  int peek() {
    if (!load(pos_.record)) return end_of_input;
    const std::string& r = records_[pos_.record];
    if (pos_.column >= r.size()) return end_of_record;
    return static_cast<unsigned char>(r[pos_.column]);
  }
  // Steps over one character or one record end.
  void advance() {
    if (!load(pos_.record)) return;
    if (pos_.column >= records_[pos_.record].size()) {
      ++pos_.record;
      pos_.column = 0;
    } else {
      ++pos_.column;
    }
  }
  void skip_rest_of_record() {
    if (load(pos_.record)) pos_.column = records_[pos_.record].size();
  }
  // Drops the records before the current one (the search for the group
  // header reads any number of them).
  void forget_earlier_records() {
    if (pos_.record > 0 && pos_.record <= records_.size()) {
      records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(pos_.record));
      first_record_ += pos_.record;
      pos_.record = 0;
    }
  }
  const std::string* current_record() { return load(pos_.record) ? &records_[pos_.record] : nullptr; }

  position where() const { return pos_; }
  void go_to(position p) { pos_ = p; }
  std::size_t record_number() const { return first_record_ + pos_.record + 1; }
  int source_status() const { return source_status_; }

 private:
  bool load(std::size_t index) {
    while (records_.size() <= index) {
      if (source_status_ != 0) return false;
      std::string r;
      source_status_ = source_(r);
      if (source_status_ != 0) return false;
      records_.push_back(std::move(r));
    }
    return true;
  }

  const record_source& source_;
  std::vector<std::string> records_;
  std::size_t first_record_ = 0;
  position pos_{0, 0};
  int source_status_ = 0;
};

struct failure {
  read_error error;
  std::string reason;
};

// Reads one group; every failure is thrown as a `failure` to the entry point.
class group_reader {
 public:
  group_reader(cursor& in, std::string_view group, std::span<const item> items)
      : in_(in), group_(group), items_(items) {}

  void read() {
    find_header();
    for (;;) {
      skip_blanks_and_comments();
      const int c = in_.peek();
      if (c == '/') return;
      if (c == end_of_input) fail_at_end();
      if (!is_letter(c)) fail(read_error::syntax, "expected a name, '=' assignment or '/'");
      read_assignment();
    }
  }

 private:
  [[noreturn]] void fail(read_error e, std::string reason) { throw failure{e, std::move(reason)}; }
  [[noreturn]] void fail_at_end() {
    if (in_.source_status() > 0) fail(read_error::input_error, "the input could not be read");
    fail(read_error::end_of_input, "the input ends before the closing '/'");
  }

  // Skips records up to the one whose first non-blank characters are '&'
  // and the group name, and leaves the cursor after the name.
  void find_header() {
    for (;;) {
      const std::string* r = in_.current_record();
      if (r == nullptr) {
        if (in_.source_status() > 0) fail(read_error::input_error, "the input could not be read");
        fail(read_error::end_of_input, "no group '&" + std::string(group_) + "' in the input");
      }
      std::size_t i = 0;
      while (i < r->size() && is_blank((*r)[i])) ++i;
      const std::size_t end = i + 1 + group_.size();
      if (i < r->size() && (*r)[i] == '&' && end <= r->size() &&
          equal_ignoring_case(std::string_view(*r).substr(i + 1, group_.size()), group_) &&
          (end == r->size() || is_separator_after_name((*r)[end]))) {
        in_.go_to({in_.where().record, end});
        return;
      }
      in_.skip_rest_of_record();
      in_.advance();
      in_.forget_earlier_records();
    }
  }
  static bool is_separator_after_name(char c) { return is_blank(c) || c == '/' || c == '!'; }

  // Blanks, record ends and comments.
  void skip_blanks_and_comments() {
    for (;;) {
      const int c = in_.peek();
      if (is_blank(c) || c == end_of_record) {
        in_.advance();
      } else if (c == '!') {
        in_.skip_rest_of_record();
      } else {
        return;
      }
    }
  }

  std::string read_name() {
    std::string name;
    while (is_name_char(in_.peek())) {
      name += static_cast<char>(in_.peek());
      in_.advance();
    }
    return name;
  }

  // After a letter in a value list: is this the name of the next
  // assignment (a name followed by '=' or by a subscript)?
  bool next_is_assignment() {
    const auto start = in_.where();
    read_name();
    skip_blanks_and_comments();
    const int c = in_.peek();
    in_.go_to(start);
    return c == '=' || c == '(';
  }

  const item* find_item(std::string_view name) const {
    for (const item& it : items_)
      if (equal_ignoring_case(it.name, name)) return &it;
    return nullptr;
  }

  // A signed integer of a subscript; absent when the next character is not
  // in one.
  std::optional<long long> read_subscript_bound() {
    skip_blanks_and_comments();
    std::string digits;
    if (in_.peek() == '+' || in_.peek() == '-') {
      digits += static_cast<char>(in_.peek());
      in_.advance();
    }
    while (is_digit(in_.peek()) && digits.size() < 12) {
      digits += static_cast<char>(in_.peek());
      in_.advance();
    }
    skip_blanks_and_comments();
    if (digits.empty()) return std::nullopt;
    long long v = 0;
    const char* first = digits.data() + (digits[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, digits.data() + digits.size(), v);
    if (ec != std::errc{} || ptr != digits.data() + digits.size()) fail(read_error::bad_subscript, "bad subscript");
    return v;
  }

  // Elements named by the optional subscript (0-based indices, in order).
  std::vector<std::size_t> read_targets(const item& it) {
    const long long count = static_cast<long long>(it.count);
    std::vector<std::size_t> targets;
    if (in_.peek() != '(') {
      for (std::size_t i = 0; i < it.count; ++i) targets.push_back(i);
      return targets;
    }
    in_.advance();
    if (it.count == 1) fail(read_error::bad_subscript, std::string(it.name) + " is not an array");
    const auto lo = read_subscript_bound();
    long long first = lo.value_or(1), last = count, stride = 1;
    bool section = false;
    if (in_.peek() == ':') {
      section = true;
      in_.advance();
      if (auto hi = read_subscript_bound()) last = *hi;
      if (in_.peek() == ':') {
        in_.advance();
        const auto st = read_subscript_bound();
        if (!st || *st == 0) fail(read_error::bad_subscript, "bad stride");
        stride = *st;
      }
    } else if (!lo) {
      fail(read_error::bad_subscript, "empty subscript");
    }
    if (in_.peek() != ')') fail(read_error::bad_subscript, "bad subscript");
    in_.advance();
    if (in_.peek() == '(') fail(read_error::bad_subscript, "substrings are not accepted");
    if (!section) {
      if (first < 1 || first > count) fail(read_error::bad_subscript, "subscript outside the array");
      for (long long i = first; i <= count; ++i) targets.push_back(static_cast<std::size_t>(i - 1));
      return targets;
    }
    if (first < 1 || first > count || last < 1 || last > count)
      fail(read_error::bad_subscript, "subscript outside the array");
    for (long long i = first; stride > 0 ? i <= last : i >= last; i += stride)
      targets.push_back(static_cast<std::size_t>(i - 1));
    if (targets.empty()) fail(read_error::bad_subscript, "empty section");
    return targets;
  }

  void read_assignment() {
    const std::string name = read_name();
    const item* it = find_item(name);
    if (it == nullptr) fail(read_error::unknown_name, "unknown name " + name);
    skip_blanks_and_comments();
    const std::vector<std::size_t> targets = read_targets(*it);
    skip_blanks_and_comments();
    if (in_.peek() != '=') fail(read_error::syntax, "expected '=' after " + name);
    in_.advance();
    read_values(*it, targets);
  }

  static bool ends_value(int c) {
    return is_blank(c) || c == ',' || c == '/' || c == '!' || c == end_of_record || c == end_of_input;
  }

  // The value list of one assignment, up to the next name or the slash.
  void read_values(const item& it, const std::vector<std::size_t>& targets) {
    std::size_t next = 0;
    bool after_value = false;  // a value not yet followed by its comma
    auto store = [&](const std::optional<std::string>& value, long long copies) {
      for (long long r = 0; r < copies; ++r) {
        if (next >= targets.size()) {
          // Empty values past the end change nothing; real ones do not fit.
          if (!value) return;
          fail(read_error::too_many_values, "too many values for " + std::string(it.name));
        }
        if (value) assign(it, targets[next], *value);
        ++next;
      }
    };
    for (;;) {
      skip_blanks_and_comments();
      const int c = in_.peek();
      if (c == '/') return;
      if (c == end_of_input) fail_at_end();
      if (c == ',') {
        in_.advance();
        if (!after_value) store(std::nullopt, 1);
        after_value = false;
        continue;
      }
      if (is_letter(c) && next_is_assignment()) return;
      long long copies = 1;
      const auto [repeat, value] = read_value_token(it);
      if (repeat) copies = *repeat;
      store(value, copies);
      after_value = true;
    }
  }

  // One value with its optional repeat count. The value is absent for r*.
  // Texts come back without delimiters; other values as their characters.
  std::pair<std::optional<long long>, std::optional<std::string>> read_value_token(const item& it) {
    std::optional<long long> repeat;
    const auto start = in_.where();
    std::string digits;
    while (is_digit(in_.peek())) {
      digits += static_cast<char>(in_.peek());
      in_.advance();
    }
    if (!digits.empty() && in_.peek() == '*') {
      in_.advance();
      long long r = 0;
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), r);
      if (ec != std::errc{} || ptr != digits.data() + digits.size() || r < 1 ||
          r > static_cast<long long>(std::numeric_limits<std::int32_t>::max()))
        fail(read_error::bad_value, "bad repeat count " + digits);
      repeat = r;
      if (ends_value(in_.peek())) return {repeat, std::nullopt};
    } else {
      in_.go_to(start);
    }
    if (it.type == value_type::text) return {repeat, read_delimited_text()};
    std::string token;
    while (!ends_value(in_.peek())) {
      token += static_cast<char>(in_.peek());
      in_.advance();
      if (token.size() > 4096) fail(read_error::bad_value, "value too long");
    }
    return {repeat, token};
  }

  std::string read_delimited_text() {
    const int quote = in_.peek();
    if (quote != '\'' && quote != '"') fail(read_error::bad_value, "a text must be between apostrophes or quotation marks");
    in_.advance();
    std::string s;
    for (;;) {
      const int c = in_.peek();
      if (c == end_of_input) fail_at_end();
      in_.advance();
      if (c == end_of_record) continue;  // a text may go on in the next record
      if (c == quote) {
        if (in_.peek() != quote) break;
        in_.advance();
      }
      s += static_cast<char>(c);
    }
    if (!ends_value(in_.peek())) fail(read_error::bad_value, "characters after the closing delimiter");
    return s;
  }

  void assign(const item& it, std::size_t index, const std::string& value) {
    void* target = it.element(it.base, index);
    switch (it.type) {
      case value_type::integer: *static_cast<std::int32_t*>(target) = parse_integer(value); break;
      case value_type::real: *static_cast<double*>(target) = parse_real(value); break;
      case value_type::logical: *static_cast<bool*>(target) = parse_logical(value); break;
      case value_type::text: {
        char* chars = static_cast<char*>(target);
        const std::size_t n = std::min(value.size(), it.width);
        std::memcpy(chars, value.data(), n);
        std::memset(chars + n, ' ', it.width - n);
        break;
      }
    }
  }

  std::int32_t parse_integer(const std::string& s) {
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i == s.size()) fail(read_error::bad_value, "bad integer " + s);
    for (std::size_t j = i; j < s.size(); ++j)
      if (!is_digit(s[j])) fail(read_error::bad_value, "bad integer " + s);
    std::int32_t v = 0;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), v);
    if (ec != std::errc{} || ptr != s.data() + s.size()) fail(read_error::bad_value, "integer out of range " + s);
    return v;
  }

  // [sign] (digits [. [digits]] | . digits) [(E|e|D|d) [sign] digits]
  double parse_real(const std::string& s) {
    std::string t;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      if (s[i] == '-') t += '-';
      ++i;
    }
    std::size_t mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) t += s[i++], ++mantissa_digits;
    if (i < s.size() && s[i] == '.') {
      t += s[i++];
      while (i < s.size() && is_digit(s[i])) t += s[i++], ++mantissa_digits;
    }
    if (mantissa_digits == 0) fail(read_error::bad_value, "bad real " + s);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
      t += 'e';
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) t += s[i++];
      std::size_t exponent_digits = 0;
      while (i < s.size() && is_digit(s[i])) t += s[i++], ++exponent_digits;
      if (exponent_digits == 0) fail(read_error::bad_value, "bad real " + s);
    }
    if (i != s.size()) fail(read_error::bad_value, "bad real " + s);
    // t holds only digits, signs, '.' and 'e': strtod reads it exactly
    // (the program never changes the C locale).
    const double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v)) fail(read_error::bad_value, "real out of range " + s);
    return v;
  }

  bool parse_logical(const std::string& s) {
    const std::size_t i = (!s.empty() && s[0] == '.') ? 1 : 0;
    if (i < s.size()) {
      if (s[i] == 'T' || s[i] == 't') return true;
      if (s[i] == 'F' || s[i] == 'f') return false;
    }
    fail(read_error::bad_value, "bad logical " + s);
  }

  cursor& in_;
  std::string_view group_;
  std::span<const item> items_;
};

// Output form of the values of one item, runs of equal elements joined.
std::string format_element(const item& it, std::size_t i, delimiter delim) {
  const void* p = it.element(it.base, i);
  switch (it.type) {
    case value_type::integer: return std::to_string(*static_cast<const std::int32_t*>(p));
    case value_type::real: return format_real(*static_cast<const double*>(p));
    case value_type::logical: return *static_cast<const bool*>(p) ? "T" : "F";
    case value_type::text: {
      const std::string_view chars(static_cast<const char*>(p), it.width);
      const char q = static_cast<char>(delim);
      std::string s(1, q);
      for (char c : text::trim_blanks(chars)) {
        if (c == q) s += q;
        s += c;
      }
      s += q;
      return s;
    }
  }
  return {};
}

bool same_element(const item& it, std::size_t i, std::size_t j) {
  const void* a = it.element(it.base, i);
  const void* b = it.element(it.base, j);
  switch (it.type) {
    case value_type::integer: return *static_cast<const std::int32_t*>(a) == *static_cast<const std::int32_t*>(b);
    case value_type::real: return std::memcmp(a, b, sizeof(double)) == 0;  // keeps -0.0 apart from 0.0
    case value_type::logical: return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
    case value_type::text: return std::memcmp(a, b, it.width) == 0;
  }
  return false;
}

std::vector<std::string> format_records(std::string_view group, std::span<const item> items, delimiter delim) {
  constexpr std::size_t wrap_column = 80;
  std::vector<std::string> records;
  std::string header(1, '&');
  header += group;
  records.push_back(std::move(header));
  for (const item& it : items) {
    std::string record(1, ' ');
    record += it.name;
    record += '=';
    bool first_on_record = true;
    for (std::size_t i = 0; i < it.count;) {
      std::size_t run = 1;
      while (i + run < it.count && same_element(it, i, i + run)) ++run;
      std::string value = format_element(it, i, delim);
      if (run > 1) value = std::to_string(run) + "*" + value;
      if (!first_on_record && record.size() + value.size() + 1 > wrap_column) {
        records.push_back(std::move(record));
        record = "   ";
      }
      record += value;
      record += ",";
      first_on_record = false;
      i += run;
    }
    records.push_back(std::move(record));
  }
  records.emplace_back("/");
  return records;
}

}  // namespace

std::string format_real(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, ec == std::errc{} ? ptr : buf);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

read_result read_group(const record_source& next_record, std::string_view group, std::span<const item> items) {
  cursor in(next_record);
  group_reader reader(in, group, items);
  try {
    reader.read();
  } catch (const failure& f) {
    return {f.error, in.record_number(), f.reason};
  }
  return {read_error::none, in.record_number(), {}};
}

read_result read_group(int unit, std::string_view group, std::span<const item> items) {
  return read_group([unit](std::string& r) { return io::read_line(unit, r); }, group, items);
}

read_result read_group_text(std::string_view text, std::string_view group, std::span<const item> items) {
  std::size_t pos = 0;
  bool done = false;
  const record_source next = [&](std::string& r) {
    if (done) return -1;
    const std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      r.assign(text.substr(pos));
      done = true;
    } else {
      r.assign(text.substr(pos, end - pos));
      pos = end + 1;
    }
    return 0;
  };
  return read_group(next, group, items);
}

std::string format_group(std::string_view group, std::span<const item> items, delimiter delim) {
  std::string s;
  for (const std::string& r : format_records(group, items, delim)) {
    if (!s.empty()) s += '\n';
    s += r;
  }
  return s;
}

void write_group(int unit, std::string_view group, std::span<const item> items, delimiter delim) {
  for (const std::string& r : format_records(group, items, delim)) io::write_record(unit, r);
}

}  // namespace namelist
