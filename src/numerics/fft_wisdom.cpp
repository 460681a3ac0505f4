#include "numerics/fft_wisdom.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "frame/io.hpp"

namespace {

constexpr const char* wisdom_file = "my_wisdom.dat";

int wisdom_status = 0;

// The planner's wisdom from the wisdom file; 0 when there is none. Only a
// regular file is read: a FIFO or a device of that name could keep the read
// waiting or running on forever.
int import_wisdom() {
  bool not_regular = false;
  std::FILE* f = io::open_regular_file(wisdom_file, not_regular);
  if (f == nullptr) return 0;
  const int status = fftw_import_wisdom_from_file(f);
  std::fclose(f);
  return status;
}

// The words of a whole wisdom header line: "(fftw-" with the library's
// version, the wisdom's name and the four hexadecimal words "#x..." of the
// signature of the configuration (the set of algorithms) that made it. None
// when the line is not such a header.
std::vector<std::string> wisdom_header_words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  const auto signature_word = [](const std::string& w) {
    return w.size() > 2 && w.compare(0, 2, "#x") == 0 && w.find_first_not_of("0123456789abcdefABCDEF", 2) == w.npos;
  };
  if (words.size() != 6 || words[0].size() <= 6 || words[0].compare(0, 6, "(fftw-") != 0 ||
      !std::all_of(words.begin() + 2, words.end(), signature_word))
    return {};
  return words;
}

// The header of this library's own wisdom.
std::vector<std::string> own_wisdom_header_words() {
  char* text = fftw_export_wisdom_to_string();
  if (text == nullptr) return {};
  const std::string_view all(text);
  auto words = wisdom_header_words(all.substr(0, all.find('\n')));
  fftw_free(text);
  return words;
}

// Is there a file of the wisdom file's name, not taken in by the library,
// that is not ours to replace? That is any file that is not FFTW wisdom (an
// input file named so, a FIFO or a device, for example), and wisdom of
// another library version or configuration (a threaded planner's, say),
// whose measured plans still serve the programs it was made for. Wisdom
// files begin with "(fftw-"; one whose header is broken off, or is this
// library's own with damage after it, is replaced.
bool foreign_file_in_the_way() {
  bool not_regular = false;
  std::FILE* f = io::open_regular_file(wisdom_file, not_regular);
  if (f == nullptr) return not_regular;
  char head[256] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  const std::string_view start(head, n);
  if (start.empty()) return false;
  if (start.substr(0, 6) != "(fftw-") return true;
  const std::size_t end = start.find('\n');
  if (end == start.npos) return false;
  const auto header = wisdom_header_words(start.substr(0, end));
  return !header.empty() && header != own_wisdom_header_words();
}

// Writes the planner's wisdom to a file of its own and renames it over the
// wisdom file, so a reader (another run in the same directory) never sees a
// half-written file and a failed write leaves the old one. Returns 1 when the
// wisdom file was replaced, 0 otherwise.
int export_wisdom_atomically() {
  char* text = fftw_export_wisdom_to_string();
  if (text == nullptr) return 0;
  const std::string temporary = std::string(wisdom_file) + ".tmp." + std::to_string(::getpid());
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    written = static_cast<bool>(out);
  }
  fftw_free(text);
  if (written && std::rename(temporary.c_str(), wisdom_file) == 0) return 1;
  std::remove(temporary.c_str());
  return 0;
}

}  // namespace

fft_layer plan_fft_layer(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext) {
  wisdom_status = import_wisdom();
  if (wisdom_status == 0)
    io::write_free(io::output_unit, "Info: FFTW wisdom file not found. Calculating new FFTW wisdom.");
  fft_layer layer(nx, ny, nx_ext, ny_ext);
  // Somebody else's file is not overwritten; the wisdom is then not kept.
  if (wisdom_status != 0 || !foreign_file_in_the_way()) wisdom_status = export_wisdom_atomically();
  return layer;
}

int fft_wisdom_status() { return wisdom_status; }
