#include "numerics/fft.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

constexpr const char* wisdom_file = "my_wisdom.dat";

std::optional<fft_layer> layer;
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

[[noreturn]] void stop_with(std::string line) { throw run_error(listing_record(std::move(line))); }

// A new array of count values filled by the buffer form of an operation.
template <class T, class Op>
std::vector<T> filled(std::int64_t count, Op op) {
  std::vector<T> out(static_cast<std::size_t>(count));
  op(std::span<T>(out));
  return out;
}

}  // namespace

void fft_init(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext) {
  layer.reset();
  wisdom_status = import_wisdom();
  if (wisdom_status == 0)
    io::write_free(io::output_unit, "Info: FFTW wisdom file not found. Calculating new FFTW wisdom.");
  layer.emplace(nx, ny, nx_ext, ny_ext);
  // Somebody else's file is not overwritten; the wisdom is then not kept.
  if (wisdom_status != 0 || !foreign_file_in_the_way()) wisdom_status = export_wisdom_atomically();
}

void fft_finalize() {
  layer.reset();
  // Another layer (a model's own) would lose its plans to the clean-up.
  if (fft_layer::alive() == 0) fftw_cleanup();
}

fft_layer& fft() {
  if (!layer) stop_with(io::free_line("FFT layer used before fft_init."));
  return *layer;
}

int fft_wisdom_status() { return wisdom_status; }

// ---- whole-field transforms ----

std::vector<complex> fft_forward(std::span<const double> f) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh * l.sizes().ny, [&](std::span<complex> o) { l.forward(f, o); });
}
void fft_forward(std::span<const double> f, std::span<complex> out) { fft().forward(f, out); }

std::vector<double> fft_backward(std::span<const complex> F) {
  auto& l = fft();
  return filled<double>(l.sizes().npts, [&](std::span<double> o) { l.backward(F, o); });
}
void fft_backward(std::span<const complex> F, std::span<double> out) { fft().backward(F, out); }

std::vector<complex> fft_forward_ext(std::span<const double> f) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh_ext * l.sizes().ny_ext, [&](std::span<complex> o) { l.forward_ext(f, o); });
}
void fft_forward_ext(std::span<const double> f, std::span<complex> out) { fft().forward_ext(f, out); }

std::vector<double> fft_backward_ext(std::span<const complex> F) {
  auto& l = fft();
  return filled<double>(l.sizes().npts_ext, [&](std::span<double> o) { l.backward_ext(F, o); });
}
void fft_backward_ext(std::span<const complex> F, std::span<double> out) { fft().backward_ext(F, out); }

// ---- padding and truncation ----

std::vector<complex> spectrum_pad(std::span<const complex> A) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh_ext * l.sizes().ny_ext, [&](std::span<complex> o) { l.spectrum_pad(A, o); });
}
void spectrum_pad(std::span<const complex> A, std::span<complex> out) { fft().spectrum_pad(A, out); }

std::vector<complex> spectrum_truncate(std::span<const complex> B) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh * l.sizes().ny, [&](std::span<complex> o) { l.spectrum_truncate(B, o); });
}
void spectrum_truncate(std::span<const complex> B, std::span<complex> out) { fft().spectrum_truncate(B, out); }

// ---- composites ----

std::vector<complex> fft_forward_to_ext(std::span<const double> f) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh_ext * l.sizes().ny_ext, [&](std::span<complex> o) { l.forward_to_ext(f, o); });
}
void fft_forward_to_ext(std::span<const double> f, std::span<complex> out) { fft().forward_to_ext(f, out); }

std::vector<double> fft_backward_to_ext(std::span<const complex> A) {
  auto& l = fft();
  return filled<double>(l.sizes().npts_ext, [&](std::span<double> o) { l.backward_to_ext(A, o); });
}
void fft_backward_to_ext(std::span<const complex> A, std::span<double> out) { fft().backward_to_ext(A, out); }

std::vector<complex> fft_forward_truncated(std::span<const double> f_ext) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh * l.sizes().ny, [&](std::span<complex> o) { l.forward_truncated(f_ext, o); });
}
void fft_forward_truncated(std::span<const double> f_ext, std::span<complex> out) {
  fft().forward_truncated(f_ext, out);
}

std::vector<double> fft_backward_truncated(std::span<const complex> B) {
  auto& l = fft();
  return filled<double>(l.sizes().npts, [&](std::span<double> o) { l.backward_truncated(B, o); });
}
void fft_backward_truncated(std::span<const complex> B, std::span<double> out) { fft().backward_truncated(B, out); }

std::vector<double> restrict_to_grid(std::span<const double> f_ext) {
  auto& l = fft();
  return filled<double>(l.sizes().npts, [&](std::span<double> o) { l.restrict_to_grid(f_ext, o); });
}
void restrict_to_grid(std::span<const double> f_ext, std::span<double> out) { fft().restrict_to_grid(f_ext, out); }

std::vector<double> interpolate_to_ext(std::span<const double> f) {
  auto& l = fft();
  return filled<double>(l.sizes().npts_ext, [&](std::span<double> o) { l.interpolate_to_ext(f, o); });
}
void interpolate_to_ext(std::span<const double> f, std::span<double> out) { fft().interpolate_to_ext(f, out); }

void dealias_ext(std::span<double> f_ext) { fft().dealias_ext(f_ext); }

// ---- any length ----

std::vector<complex> fft_r2c_1d_any(std::span<const double> x) {
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  if (n < 1 || n > INT_MAX) stop_with(io::free_line("fft_r2c_1d_any: illegal length", static_cast<long long>(n), "."));
  const std::int64_t nh = n / 2 + 1;
  fftw_array<double> in(static_cast<std::size_t>(n));
  fftw_array<complex> out(static_cast<std::size_t>(nh));
  std::copy(x.begin(), x.end(), in.data());
  {
    const fftw_plan_owner plan(fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(),
                                                    reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE));
    if (!plan) stop_with(io::free_line("fft_r2c_1d_any: FFTW could not make a plan."));
    fftw_execute(plan.get());
  }
  std::vector<complex> c(static_cast<std::size_t>(nh));
  const double d = static_cast<double>(n);
  for (std::int64_t p = 0; p < nh; ++p) c[static_cast<std::size_t>(p)] = {out[p].real() / d, out[p].imag() / d};
  return c;
}

std::vector<double> fft_c2r_1d_any(std::int64_t n, std::span<const complex> c) {
  if (n < 1 || n > INT_MAX) stop_with(io::free_line("fft_c2r_1d_any: illegal length", static_cast<long long>(n), "."));
  const std::int64_t nh = n / 2 + 1;
  if (static_cast<std::int64_t>(c.size()) != nh)
    stop_with(io::free_line("fft_c2r_1d_any: argument has", static_cast<long long>(c.size()), " values, expected",
                            static_cast<long long>(nh), "."));
  fftw_array<complex> in(static_cast<std::size_t>(nh));
  fftw_array<double> out(static_cast<std::size_t>(n));
  std::copy(c.begin(), c.end(), in.data());
  {
    const fftw_plan_owner plan(fftw_plan_dft_c2r_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(in.data()),
                                                    out.data(), FFTW_ESTIMATE));
    if (!plan) stop_with(io::free_line("fft_c2r_1d_any: FFTW could not make a plan."));
    fftw_execute(plan.get());
  }
  return std::vector<double>(out.data(), out.data() + n);
}

// ---- axis transforms ----

std::vector<complex> fft_forward_x(std::span<const double> f) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh * l.sizes().ny, [&](std::span<complex> o) { l.forward_x(f, o); });
}
std::vector<complex> fft_forward_y(std::span<const double> f) {
  auto& l = fft();
  return filled<complex>(l.sizes().nx * l.sizes().nyh, [&](std::span<complex> o) { l.forward_y(f, o); });
}
std::vector<double> fft_backward_x(std::span<const complex> G) {
  auto& l = fft();
  return filled<double>(l.sizes().npts, [&](std::span<double> o) { l.backward_x(G, o); });
}
std::vector<double> fft_backward_y(std::span<const complex> H) {
  auto& l = fft();
  return filled<double>(l.sizes().npts, [&](std::span<double> o) { l.backward_y(H, o); });
}
std::vector<complex> fft_forward_x_ext(std::span<const double> f) {
  auto& l = fft();
  return filled<complex>(l.sizes().nxh_ext * l.sizes().ny_ext, [&](std::span<complex> o) { l.forward_x_ext(f, o); });
}
std::vector<complex> fft_forward_y_ext(std::span<const double> f) {
  auto& l = fft();
  return filled<complex>(l.sizes().nx_ext * l.sizes().nyh_ext, [&](std::span<complex> o) { l.forward_y_ext(f, o); });
}
std::vector<double> fft_backward_x_ext(std::span<const complex> G) {
  auto& l = fft();
  return filled<double>(l.sizes().npts_ext, [&](std::span<double> o) { l.backward_x_ext(G, o); });
}
std::vector<double> fft_backward_y_ext(std::span<const complex> H) {
  auto& l = fft();
  return filled<double>(l.sizes().npts_ext, [&](std::span<double> o) { l.backward_y_ext(H, o); });
}

// ---- Hilbert transform ----

std::vector<double> hilbert(std::span<const double> f) {
  auto& l = fft();
  return filled<double>(l.sizes().npts, [&](std::span<double> o) { l.hilbert(f, o); });
}
std::vector<double> hilbert_ext(std::span<const double> f) {
  auto& l = fft();
  return filled<double>(l.sizes().npts_ext, [&](std::span<double> o) { l.hilbert_ext(f, o); });
}
