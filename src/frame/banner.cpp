/*
 * Builds the opening page of a listing in memory as lines of fixed width, then writes it record by
 * record, and supplies the date and time texts the page shows. print_banner picks a form from the
 * size keyword and lets a narrow or a wide head routine place picture, id and title. The head
 * returns the next free line, and everything below is placed relative to it. A text field replaces
 * its line up to the right edge, so left-hand fields are written before right-hand ones, and boxes
 * are drawn after the texts they enclose. The date conversion works on its own in both directions;
 * access_date uses it to turn the current date into the banner's style.
 */
#include "frame/banner.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/fixed_text.hpp"
#include "frame/frame_keys.hpp"
#include "frame/frame_text.hpp"
#include "frame/io.hpp"
#include "frame/layout.hpp"
#include "frame/system_info.hpp"

namespace {

// One block letter. Each row must hold at least width characters, because block_letters indexes
// the rows up to width without a further check.
struct glyph {
  char letter;
  int width;
  std::array<std::string_view, 7> rows;
};

// Block letters; '#' marks a cell drawn with the fill character.
constexpr glyph glyphs[] = {
    {'A', 7, {" ##### ", "#     #", "#     #", "#######", "#     #", "#     #", "#     #"}},
    {'B', 7, {"###### ", "#     #", "#     #", "###### ", "#     #", "#     #", "###### "}},
    {'C', 7, {" ##### ", "#     #", "#      ", "#      ", "#      ", "#     #", " ##### "}},
    {'D', 7, {"###### ", "#     #", "#     #", "#     #", "#     #", "#     #", "###### "}},
    {'E', 7, {"#######", "#      ", "#      ", "#####  ", "#      ", "#      ", "#######"}},
    {'F', 7, {"#######", "#      ", "#      ", "#####  ", "#      ", "#      ", "#      "}},
    {'G', 7, {" ##### ", "#     #", "#      ", "#  ####", "#     #", "#     #", " ##### "}},
    {'H', 7, {"#     #", "#     #", "#     #", "#######", "#     #", "#     #", "#     #"}},
    {'I', 7, {" ##### ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", " ##### "}},
    {'J', 7, {"      #", "      #", "      #", "      #", "#     #", "#     #", " ##### "}},
    {'K', 6, {"#    #", "#   # ", "#  #  ", "###   ", "#  #  ", "#   # ", "#    #"}},
    {'L', 7, {"#      ", "#      ", "#      ", "#      ", "#      ", "#     #", "#######"}},
    {'M', 7, {"#     #", "##   ##", "# # # #", "#  #  #", "#     #", "#     #", "#     #"}},
    {'N', 7, {"#     #", "##    #", "# #   #", "#  #  #", "#   # #", "#    ##", "#     #"}},
    {'O', 7, {" ##### ", "#     #", "#     #", "#     #", "#     #", "#     #", " ##### "}},
    {'P', 7, {"###### ", "#     #", "#     #", "###### ", "#      ", "#      ", "#      "}},
    {'Q', 7, {" ##### ", "#     #", "#     #", "#     #", "#   # #", "#    # ", " #### #"}},
    {'R', 7, {"###### ", "#     #", "#     #", "###### ", "#   #  ", "#    # ", "#     #"}},
    {'S', 7, {" ##### ", "#     #", "#      ", " ##### ", "      #", "#     #", " ##### "}},
    {'T', 7, {"#######", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   "}},
    {'U', 7, {"#     #", "#     #", "#     #", "#     #", "#     #", "#     #", " ##### "}},
    {'V', 7, {"#     #", "#     #", "#     #", "#     #", " #   # ", "  # #  ", "   #   "}},
    {'W', 7, {"#     #", "#     #", "#     #", "#  #  #", "#  #  #", "#  #  #", " ## ## "}},
    {'X', 7, {"#     #", " #   # ", "  # #  ", "   #   ", "  # #  ", " #   # ", "#     #"}},
    {'Y', 7, {"#     #", " #   # ", "  # #  ", "   #   ", "   #   ", "   #   ", "   #   "}},
    {'Z', 7, {"#######", "     # ", "    #  ", "   #   ", "  #    ", " #     ", "#######"}},
    {'0', 7, {"  ###  ", " #   # ", "#     #", "#     #", "#     #", " #   # ", "  ###  "}},
    {'1', 5, {"  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'2', 7, {" ##### ", "#     #", "      #", " ##### ", "#      ", "#      ", "#######"}},
    {'3', 7, {" ##### ", "#     #", "      #", " ##### ", "      #", "#     #", " ##### "}},
    {'4', 7, {"#    # ", "#    # ", "#    # ", "#######", "     # ", "     # ", "     # "}},
    {'5', 7, {"###### ", "#      ", "#      ", "###### ", "      #", "#     #", " ##### "}},
    {'6', 7, {" ##### ", "#     #", "#      ", "###### ", "#     #", "#     #", " ##### "}},
    {'7', 7, {"#######", "#    # ", "    #  ", "   #   ", "  #    ", "  #    ", "  #    "}},
    {'8', 7, {" ##### ", "#     #", "#     #", " ##### ", "#     #", "#     #", " ##### "}},
    {'9', 7, {" ##### ", "#     #", "#     #", " ######", "      #", "#     #", " ##### "}},
    {'.', 5, {"     ", "     ", "     ", "     ", " ### ", " ### ", " ### "}},
    {' ', 7, {"       ", "       ", "       ", "       ", "       ", "       ", "       "}},
};

// The word "tarni" in tall lower-case letters of asterisks.
constexpr std::array<std::string_view, 10> picture = {
    "   **         ******      ** ******    ** ******    **",
    "   **        ********     **********   **********   **",
    "**********  **      **    **      **   **      **",
    "**********          **    **           **      **   **",
    "   **        *********    **           **      **   **",
    "   **       **********    **           **      **   **",
    "   **       **      **    **           **      **   **",
    "   **   **  **      **    **           **      **   **",
    "    ******   *********    **           **      **   **",
    "     ****     ****** **   **           **      **   **",
};
// The wide page has one more blank after the t.
std::string wide_picture_row(std::string_view row) {
  return std::string(row.substr(0, 10)) + " " + std::string(row.substr(10));
}

// Three capitals per month with no separators, so month m starts at position (m - 1) * 3.
// date_reformat uses this to find the name and month_digits to go back to the number.
constexpr std::string_view month_names = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr std::string_view support_line = "Marketing and Support by Vestrel";
constexpr std::string_view small_word = "T  A  R  N  I";
constexpr std::string_view notes_heading = "Special notes for this program version :";

// Length of each stored line. It equals the print width of the wide form; the narrow forms use the
// same lines but print only the first 79 columns.
constexpr int page_width = 131;
// Lines set up at the start, not the number printed: print_banner stops two lines after the rights
// line.
constexpr int page_lines = 70;
// The id line of the narrow page holds 30 letters with their blanks.
constexpr std::size_t narrow_id_length = 30;

// The page being built: lines and columns counted from 1. Texts are cut at
// the right edge; a page that needs more lines (long notes) grows.
class banner_page {
 public:
  banner_page() : lines_(page_lines, std::string(page_width, ' ')) {}

  // n must be at least 1. The returned reference is good only until the next call that grows the
  // page, because resizing may move the lines.
  std::string& line(int n) {
    if (n > static_cast<int>(lines_.size())) lines_.resize(static_cast<std::size_t>(n), std::string(page_width, ' '));
    return lines_[static_cast<std::size_t>(n - 1)];
  }
  // Writes text from column on (a column left of 1 counts as 1).
  void put(int n, int column, std::string_view text) {
    std::string& l = line(n);
    // A column left of 1 moves the start to the edge but drops no leading characters, so the whole
    // text shifts right. Columns are counted from 1, string positions from 0.
    const std::size_t start = static_cast<std::size_t>(std::max(column, 1) - 1);
    if (start >= l.size()) return;
    const std::size_t count = std::min(text.size(), l.size() - start);
    l.replace(start, count, text.substr(0, count));
  }
  // Writes text into a field from column on that reaches to the end of the line.
  void put_field(int n, int column, std::string_view text) {
    std::string& l = line(n);
    const std::size_t start = static_cast<std::size_t>(std::max(column, 1) - 1);
    // The replacement has the length of the part it replaces, so the line keeps its width.
    // Anything placed earlier to the right of column is lost.
    if (start < l.size()) l.replace(start, l.size() - start, text::fit(text, l.size() - start));
  }
  void star(int n, int column) { put(n, column, "*"); }

 private:
  // Each entry is page_width characters long. The writers keep that length, and put and put_field
  // rely on it to cut at the right edge.
  std::vector<std::string> lines_;
};

// The choices derived from the size keyword. small matters only to narrow_head; the wide form has
// no small variant.
struct banner_form {
  bool wide = false;
  bool eject = false;  // a "1" on line 1
  bool small = false;
};

// The named narrow forms are tested before batch, so a batch run that asks for "SHORT" still gets
// the narrow page. "NONE" does not arrive here, since print_banner returns before the call.
banner_form form_of(std::string_view size, bool batch) {
  auto is = [&](std::string_view word) { return text::padded_equal(size, word); };
  if (is("SHORT")) return {false, false, false};
  if (is("SHORT/SMALL")) return {false, false, true};
  if (is("NARROW")) return {false, true, false};
  if (is("NARROW/SMALL")) return {false, true, true};
  if (is("LONG") || is("WIDE") || batch) return {true, true, false};
  return {false, false, false};
}

// Characters from..from+79 of the title (as far as it reaches), up to the
// last one that is neither blank nor NUL.
std::string_view title_part(std::string_view title, std::size_t from, std::size_t length) {
  // substr throws when it starts beyond the end, so a title too short for this part gives an empty
  // one here.
  if (from >= title.size()) return {};
  return text::trimmed(title.substr(from, length));
}

// Rounds down and returns a signed number, so that a caller can subtract it from a centre column
// without unsigned wrap-around.
int half(std::size_t n) { return static_cast<int>(n / 2); }

// Both edges are inclusive. Callers check that left is at least 1, because put would move a
// smaller column to 1 and the side would land in the wrong place.
void draw_box(banner_page& page, int top, int bottom, int left, int right) {
  for (int c = left; c <= right; ++c) {
    page.star(top, c);
    page.star(bottom, c);
  }
  for (int l = top; l <= bottom; ++l) {
    page.star(l, left);
    page.star(l, right);
  }
}

// Picture, id and title of the narrow page; returns the next line.
int narrow_head(banner_page& page, const banner_form& form, std::string_view id, std::string_view title) {
  // With a page eject the head is spaced by three lines instead of two.
  const int gap = form.small && form.eject ? 3 : 2;
  // The rows follow from the form. The plain picture form has its box top on 16, id on 18, title
  // on 20 and bottom on 22, and returns 24. The small form with eject has the word on 6, id on 9,
  // title on 12 and bottom on 15, and returns 19.
  int top = 0;
  int id_line = 0;
  int left = 0;
  int right = 0;
  if (!form.small) {
    for (int r = 0; r < 10; ++r) page.put(4 + r, 7, picture[static_cast<std::size_t>(r)]);
    top = form.eject ? 20 : 16;
    id_line = top + 2;
    // An empty box at the centre column: the width tests below widen it, even for an empty id, to
    // columns 35 to 44.
    left = right = 40;
  } else {
    const int word_line = form.eject ? 6 : 5;
    page.put(word_line, 33, small_word);
    top = 3;
    id_line = word_line + gap;
    left = 28;
    right = 51;
  }
  const std::string_view letters = text::trimmed(id).substr(0, narrow_id_length);
  const int v = static_cast<int>(letters.size());
  // The box grows only when the id needs it. In the small form it starts at 28 to 51, which is
  // enough for seven letters; eight give 52 and 27.
  if (right < 44 + v) {
    right = 44 + v;
    left = 35 - v;
  }
  std::string spaced;
  for (char c : letters) {
    spaced += c;
    spaced += ' ';
  }
  // Each letter takes two columns, so v letters start v columns left of 40. Thirty letters start
  // in column 10 and the box around them runs from 5 to 74.
  page.put_field(id_line, 40 - v, spaced);

  const int title_line = id_line + gap;
  const int c = static_cast<int>(title.size());
  const int d = c / 2;
  // The same test for the title, which can only widen the box further. An odd length puts its
  // extra character on the right: 21 characters give d = 10, left 25 and right 56.
  if (right < c - d + 45) {
    right = c - d + 45;
    left = 35 - d;
  }
  // A title of 80 characters would start in column 0: it starts in column 1.
  page.put_field(title_line, 40 - d, title);
  const int bottom = title_line + gap;
  // A long title leaves no room for a left side, and the box is then omitted. With 70 characters d
  // is 35 and left becomes 0.
  if (left >= 1) draw_box(page, top, bottom, left, right);
  return form.eject ? bottom + 4 : bottom + 2;
}

// Picture, id in block letters and title of the wide page; returns the next line.
int wide_head(banner_page& page, std::string_view id, std::string_view title) {
  for (int r = 0; r < 10; ++r) page.put(7 + r, 32, wide_picture_row(picture[static_cast<std::size_t>(r)]));
  std::array<std::string, 7> rows;
  rows.fill(std::string(page_width, ' '));
  const int w = block_letters(id, '*', rows);
  // Centres the letters, which block_letters draws from the first column. Four letters of width 7
  // give w = 34 and a shift of 47, so they fill columns 48 to 81. The limit keeps the unsigned
  // shift positive, and up to it the cut at the row end removes only blanks.
  if (w / 2 <= 63) {
    const std::size_t shift = static_cast<std::size_t>(64 - w / 2);
    for (std::string& row : rows) row = std::string(shift, ' ') + row.substr(0, row.size() - shift);
  }
  // Replaces whole lines, so this has to come before the boxes are drawn.
  for (int r = 0; r < 7; ++r) page.line(24 + r) = rows[static_cast<std::size_t>(r)];

  // Sized for the id first: w = 34 gives an outer box from 41 to 89. A title that would come too
  // close to the right side sets both sides from its own length instead.
  int left = 58 - w / 2;
  int right = 72 + w - w / 2;
  const int d = static_cast<int>(title.size());
  if (right < 65 - d / 2 + d + 6) {
    left = 58 - d / 2;
    right = 72 + d - d / 2;
  }
  page.put_field(33, 65 - d / 2, title);
  if (left >= 1) {
    draw_box(page, 20, 37, left, right);
    draw_box(page, 21, 36, left + 1, right - 1);
  }
  return 40;
}

// The CPU id: ten digits with leading zeros, or a minus sign and nine.
std::string cpu_id_digits(std::int32_t host) { return layout::I(host, 10, host < 0 ? 9 : 10); }

}  // namespace

// The whole page is composed before the first record is written, because later steps overwrite
// parts of lines that earlier ones filled. t is the line where the next block starts.
void print_banner(int unit, std::string_view id, std::string_view title, std::string_view version,
                  std::string_view update, std::string_view notes, std::string_view date, std::string_view size) {
  if (text::padded_equal(size, "NONE")) return;
  std::string user(20, ' ');
  std::string account(20, ' ');
  bool batch = false;
  user_and_account(user, account, batch);
  const banner_form form = form_of(size, batch);

  banner_page page;
  if (form.eject) page.put(1, 1, "1");
  const std::string_view part1 = title_part(title, 0, 80);
  const std::string_view part2 = title_part(title, 80, 80);
  // The third part is no title line: when present it takes the place of the rights line at the
  // foot of the page.
  const std::string_view part3 = title_part(title, 160, 95);

  // The centre column of the form. The second title part, the support line and both information
  // columns are placed relative to it.
  const int u = form.wide ? 65 : 40;
  int t = form.wide ? wide_head(page, id, part1) : narrow_head(page, form, id, part1);
  if (!part2.empty()) {
    page.put_field(t, u - half(part2.size()), part2);
    t += !form.wide && form.eject ? 3 : 2;
  }
  page.put_field(t, u - 18, support_line);
  t += form.eject ? 4 : 2;

  std::string today(11, ' ');
  std::string now(8, ' ');
  access_date(today);
  access_time(now);
  std::string installation(25, ' ');
  std::string processor(25, ' ');
  std::string os_text(25, ' ');
  std::int32_t host = 0;
  installation_info(installation, processor, os_text, host);

  // Left and right information columns: 16 and 80 on the wide page, 3 and 43 on the narrow one.
  // There a left value has 25 columns before the right field overwrites it, and a right value has
  // 18 before the print width ends.
  const int lc = u - u / 2 - 17;
  const int rc = u + u / 2 - 17;
  page.put_field(t, lc, std::string("Program id   : ").append(version));
  page.put_field(t + 1, lc, std::string("Release date : ").append(date));
  page.put_field(t + 2, lc, "Access time  : " + today + " " + now);
  // A blank user or account leaves its line out on the left, but the rows keep their places, so
  // the right column does not move.
  if (text::blank_trimmed_length(user) > 0) page.put_field(t + 3, lc, "User id      : " + user);
  if (text::blank_trimmed_length(account) > 0) page.put_field(t + 4, lc, "Account      : " + account);
  page.put_field(t, rc, "Computer         : " + processor);
  page.put_field(t + 1, rc, std::string("Impl. update     : ").append(update));
  page.put_field(t + 2, rc, "Operating system : " + os_text);
  page.put_field(t + 3, rc, "CPU id           : ");
  // The label is 19 characters long, so the digits start directly behind it. put suffices because
  // the field above has already filled the rest of the line.
  page.put(t + 3, rc + 19, cpu_id_digits(host));
  page.put_field(t + 4, rc, "Installation     : " + installation);

  // The last line used so far. The rights line is placed from it, whether or not notes follow.
  int h = t + 4;
  const std::string_view note_text = text::trimmed(notes);
  if (!note_text.empty()) {
    h = t + (form.eject ? 7 : 6);
    page.put_field(h, lc, notes_heading);
    // Notes are cut every 50 characters regardless of word ends: 120 characters give lines of 50,
    // 50 and 20. h ends on the last note line.
    for (std::size_t from = 0; from < note_text.size(); from += 50) page.put_field(++h, lc + 3, note_text.substr(from, 50));
  }
  const int rights = h + (form.eject ? 3 : 2);
  page.put_field(rights, lc, part3.empty() ? rights_line : part3);

  const std::size_t width = form.wide ? 131 : 79;
  int input_unit = 0;
  int output_unit = 0;
  frame_units(2, input_unit, output_unit);
  for (int n = 1; n <= rights + 2; ++n) {
    const std::string& l = page.line(n);
    // Trailing blanks are dropped, but at least one character stays, so an empty page line is
    // written as a record with a single blank.
    const std::size_t length = std::max<std::size_t>(std::min(text::trimmed_length(l), width), 1);
    if (unit == output_unit)
      write_output_line(0, l, static_cast<int>(length));
    else
      io::write_record(unit, std::string_view(l).substr(0, length));
  }
}

// The row length is taken from the first row and applied to all seven, so old contents are
// cleared. For "A1" the A fills positions 0 to 6, the 1 starts at 9 and the result is 14.
int block_letters(std::string_view word, char fill, std::array<std::string, 7>& rows) {
  const std::size_t row_length = rows[0].size();
  for (std::string& row : rows) row.assign(row_length, ' ');
  // Starts at -2 so that the gap added before each letter puts the first one at position 0.
  int running = -2;
  for (char c : word.substr(0, text::trimmed_length(word))) {
    running += 2;
    const char letter = upper_char(c);
    const auto* g = std::find_if(std::begin(glyphs), std::end(glyphs), [&](const glyph& x) { return x.letter == letter; });
    if (g == std::end(glyphs)) {
      // Takes the gap back, so a skipped character leaves no hole between its neighbours.
      running -= 2;
      continue;
    }
    if (running + g->width > static_cast<int>(row_length)) return running;
    for (std::size_t r = 0; r < 7; ++r)
      for (int col = 0; col < g->width; ++col) {
        const char cell = g->rows[r][static_cast<std::size_t>(col)];
        if (cell == '#') rows[r][static_cast<std::size_t>(running + col)] = fill;
      }
    running += g->width;
  }
  // Without any drawn letter running is still -2; callers get 0 columns instead.
  return std::max(running, 0);
}

void write_output_line(int flag, std::string_view text, int length) {
  if (flag != 0) return;
  int input_unit = 0;
  int output_unit = 0;
  frame_units(2, input_unit, output_unit);
  // A negative length counts as 0 and one beyond the text is cut to its size, so the substring
  // stays in range.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::max(length, 0)));
  io::write_record(output_unit, text.substr(0, n));
}

namespace {

// Two characters of a month number ("03", " 3"), 0 when they are not one.
int month_number(std::string_view digits) {
  // A blank counts as 0, so " 3" gives 3. Any other character gives 0, which date_reformat rejects
  // as a month.
  int value = 0;
  for (char ch : digits) {
    if (ch == ' ') ch = '0';
    if (ch < '0' || ch > '9') return 0;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// The month of three letters as two digits, "00" when they are no month.
std::string month_digits(std::string_view letters) {
  const std::size_t pos = month_names.find(letters);
  // Adding 3 before dividing makes the result count from 1: "FEB" is found at 3 and gives 2. The
  // search is case-sensitive, and 0 is left for letters that are not found.
  const std::size_t month = pos == std::string_view::npos ? 0 : (pos + 3) / 3;
  return layout::I(static_cast<long long>(month), 2, 2);
}

}  // namespace

// The checks in each branch come before its first write, so output is either converted or
// untouched. input must not refer to the characters of output, since parts of it are read after
// others have been written.
void date_reformat(std::string_view input, std::string& output) {
  std::size_t c = text::trimmed_length(input);
  if (c < 2) return;
  // The search skips the first character because a day may be written with a leading blank, as in
  // " 3-MAR-24".
  const std::size_t blank = input.substr(0, c).find(' ', 1);
  if (blank != std::string_view::npos) c = blank;
  // Copies over existing characters and never lengthens output, which is why each branch tests its
  // size first.
  auto write = [&](std::size_t at, std::string_view s) { std::copy(s.begin(), s.end(), output.begin() + static_cast<std::ptrdiff_t>(at)); };
  if (c == 6 || c == 8) {
    // The year is what remains besides four digits of month and day. "240315" has a year of 2
    // digits, needs 9 positions and becomes "15-MAR-24"; "20240315" needs 11.
    const std::size_t year_length = c - 4;
    const std::size_t needed = c + 3;
    if (output.size() < needed) return;
    const int month = month_number(input.substr(year_length, 2));
    if (month < 1 || month > 12) return;
    write(0, input.substr(year_length + 2, 2));
    write(2, "-");
    write(3, month_names.substr(static_cast<std::size_t>(month - 1) * 3, 3));
    write(6, "-");
    write(7, input.substr(0, year_length));
  } else if (c == 9 || c == 11) {
    // The year is what follows the seven characters of day, month and separators. "15-MAR-24"
    // becomes "240315". The separators themselves are not checked.
    const std::size_t year_length = c - 7;
    if (output.size() < c - 3) return;
    std::string day(input.substr(0, 2));
    if (day[0] == ' ') day[0] = '0';
    write(0, input.substr(7, year_length));
    write(year_length, month_digits(input.substr(3, 3)));
    write(year_length + 2, day);
  }
}

void access_date(std::string& field) {
  // Blanking comes first because date_reformat leaves its output alone when the field is too
  // short; old text would otherwise remain.
  field.assign(field.size(), ' ');
  std::string today(8, ' ');
  current_date(today);
  date_reformat(today, field);
}

void access_time(std::string& field) {
  // Hour, minute and second come from a single clock reading, so they belong to the same instant.
  const io::date_time now = current_system_source().clock();
  const std::string time = layout::I(now.hour, 2, 2) + ":" + layout::I(now.minute, 2, 2) + ":" + layout::I(now.second, 2, 2);
  // Replaces as many characters as it inserts, so the field keeps its size; one of 5 characters
  // receives only hours and minutes.
  field.replace(0, std::min(field.size(), time.size()), time.substr(0, std::min(field.size(), time.size())));
}
