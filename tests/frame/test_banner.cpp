/*
 * Checks the banner page line by line, along with the block letters, date texts and output line
 * that go with it. The fixture replaces the machine's facts with fixed ones and opens unit 6 on a
 * listing file; a banner is printed there, the unit is closed, and the file is split into lines
 * and compared with lines built by record. Because reading the listing closes the unit, a further
 * banner in the same test needs SetUp again or a reopened unit. The last test runs the real
 * program instead, so there the lines that depend on the machine are matched by pattern and
 * length.
 */
#include "frame/banner.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/fixed_system.hpp"
#include "frame/frame.hpp"
#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "frame/run_arguments.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;

// A text placed on a line from a column (counted from 1).
struct placed {
  // Must be 1 or more: record subtracts 1 and converts to an unsigned type, so 0 would become a
  // huge offset.
  int column;
  std::string text;
};

// The record of a banner line holding the placed texts: trailing blanks
// dropped, an empty line written as one blank.
std::string record(std::initializer_list<placed> texts) {
  std::string line;
  for (const placed& p : texts) {
    const std::size_t start = static_cast<std::size_t>(p.column - 1);
    // The line only grows here, padded with blanks, so the texts may overlap and a later one
    // overwrites an earlier one. For columns 26 and 55 with one asterisk each, the line becomes 26
    // and then 55 characters long.
    if (line.size() < start + p.text.size()) line.resize(start + p.text.size(), ' ');
    line.replace(start, p.text.size(), p.text);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // The single blank matters when comparing: split_lines returns "" for a line with no characters
  // at all, which would not equal this.
  return line.empty() ? " " : line;
}

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  // The newline that ends the file adds no extra element, so the size of the result is the number
  // of lines written.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Ten rows, expected from column 7 in the narrow forms. The leading blanks belong to the rows, so
// the first asterisk of the first row stands in column 10.
const std::vector<std::string> picture_narrow = {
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
// Same drawing with the second letter one column wider, so the two pictures cannot stand in for
// each other; the wide form is expected to show this one from column 32.
const std::vector<std::string> picture_wide = {
    "   **          ******      ** ******    ** ******    **",
    "   **         ********     **********   **********   **",
    "**********   **      **    **      **   **      **",
    "**********           **    **           **      **   **",
    "   **         *********    **           **      **   **",
    "   **        **********    **           **      **   **",
    "   **        **      **    **           **      **   **",
    "   **   **   **      **    **           **      **   **",
    "    ******    *********    **           **      **   **",
    "     ****      ****** **   **           **      **   **",
};

const std::string copyright = "Copyright (C) Vestrel. All rights reserved.";

// Lines 1 to 25 of the "SHORT" page of program KEPLI, then its lines 31 to
// 34 after an information block of five lines.
std::vector<std::string> short_page_head() {
  // Lines add up as 3 blank, 10 of the picture, 2 blank, 7 of the box (16 to 22), then a blank,
  // the support line and a blank, 25 in all. Tests add the five information lines and the tail of
  // four to reach 34.
  std::vector<std::string> page(3, " ");
  for (const std::string& row : picture_narrow) page.push_back(record({{7, row}}));
  page.insert(page.end(), {" ", " "});
  const std::string box_edge(30, '*');
  page.push_back(record({{26, box_edge}}));
  page.push_back(record({{26, "*"}, {55, "*"}}));
  page.push_back(record({{26, "*"}, {35, "K E P L I"}, {55, "*"}}));
  page.push_back(record({{26, "*"}, {55, "*"}}));
  // The 19 characters of the title fill columns 31 to 49 of a box that spans 26 to 55.
  page.push_back(record({{26, "*"}, {31, "Tarni Wave Modeller"}, {55, "*"}}));
  page.push_back(record({{26, "*"}, {55, "*"}}));
  page.push_back(record({{26, box_edge}}));
  page.push_back(" ");
  page.push_back(record({{22, "Marketing and Support by Vestrel"}}));
  page.push_back(" ");
  return page;
}
const std::vector<std::string> short_page_tail = {" ", record({{3, copyright}}), " ", " "};

class banner_test : public ::testing::Test {
 protected:
  // Tests also call this directly to start over within one test. It then installs new facts, so
  // changes made through the earlier facts_ are lost, and a failing ASSERT leaves only this
  // function, not the test that called it.
  void SetUp() override {
    io::reset_for_testing();
    reset_frame_for_testing();
    reset_run_arguments_for_testing();
    // Installing a source also drops cached facts; without that, a test would see the values
    // fetched by an earlier one.
    facts_ = testing_support::install_fixed_system();
    io::open_options o;
    o.status = io::file_status::replace;
    ASSERT_EQ(io::open(6, "listing.txt", o), 0);
  }
  void TearDown() override {
    io::reset_for_testing();
    reset_frame_for_testing();
    reset_run_arguments_for_testing();
    // Facts that a test has changed would otherwise stay installed for the next test, since the
    // source keeps them alive through its shared pointer.
    testing_support::install_fixed_system();
  }
  // Prints on unit 6 and returns the page. The version and the update text are passed padded with
  // blanks, and the expected lines show no trace of that padding. Unit 6 is closed on return.
  std::vector<std::string> banner(std::string_view size, std::string_view id = "KEPLI",
                                  std::string_view title = "Tarni Wave Modeller", std::string_view notes = "") {
    print_banner(6, id, title, "1.0-03    ", "          ", notes, "30-MAR-2020", size);
    return listing();
  }
  std::vector<std::string> listing() {
    // Closing comes first so that everything written is in the file before it is read.
    io::close(6);
    return split_lines(read_file("listing.txt"));
  }
  // Constructed with the fixture, hence before SetUp opens listing.txt, and destroyed after
  // TearDown has reset the units.
  testing_support::work_dir dir_;
  std::shared_ptr<testing_support::system_facts> facts_;
};

TEST_F(banner_test, short_page_line_by_line) {
  std::vector<std::string> expected = short_page_head();
  // The computer number is the digits of the machine name: x86_64 gives 8664.
  expected.push_back(record({{3, "Program id   : 1.0-03"}, {43, "Computer         : 8664"}}));
  expected.push_back(record({{3, "Release date : 30-MAR-2020"}, {43, "Impl. update     :"}}));
  // The kernel release 6.8.0-45-generic is shortened to 6.8 [0].
  expected.push_back(record({{3, "Access time  : 15-MAR-2024 09:05:07"}, {43, "Operating system : Linux 6.8 [0]"}}));
  // The CPU id follows from the last four bytes of the adapter address, 2B 3C 4D 5E, with each
  // pair swapped: 0x3C2B5E4D is 1009475149.
  expected.push_back(record({{3, "User id      : jdoe"}, {43, "CPU id           : 1009475149"}}));
  expected.push_back(record({{43, "Installation     :  wavelab"}}));
  expected.insert(expected.end(), short_page_tail.begin(), short_page_tail.end());

  const std::vector<std::string> page = banner("SHORT");
  // Stops the test on a wrong length, because the loop below indexes the page by the 34 expected
  // lines.
  ASSERT_EQ(page.size(), 34u);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(page[i], expected[i]) << "line " << i + 1;
}

TEST_F(banner_test, information_block_cuts_right_texts_at_column_79) {
  facts_->host_name = "wavelab-node-0042.example.org";
  facts_->password_user_name = "a-login-name-of-25-chars";
  facts_->login_name = std::nullopt;
  facts_->adapters.clear();  // CPU id falls back to the year and month
  const std::vector<std::string> page = banner("SHORT");
  ASSERT_EQ(page.size(), 34u);
  // The user name keeps its first 20 characters. With no adapter, the clock's March 2024 becomes
  // 202403, filled with zeros to ten digits.
  EXPECT_EQ(page[28], record({{3, "User id      : a-login-name-of-25-c"}, {43, "CPU id           : 0000202403"}}));
  // Installation " wavelab-node-0042.examp" (25) cut at column 79.
  EXPECT_EQ(page[29], record({{43, "Installation     :  wavelab-node-0042"}}));
  EXPECT_EQ(page[29].size(), 79u);
}

// Both name sources have to be empty. The line itself stays, because the CPU id shares it; just
// its left half goes.
TEST_F(banner_test, a_blank_user_leaves_the_user_line_out) {
  facts_->password_user_name = std::nullopt;
  facts_->login_name = std::nullopt;
  const std::vector<std::string> page = banner("SHORT");
  EXPECT_EQ(page[28], record({{43, "CPU id           : 1009475149"}}));
}

// Where the pieces of each narrow form lie.
struct narrow_form_case {
  const char* size;
  // The page starts with "1" in column 1, the Fortran carriage control for a new page, instead of
  // a blank line.
  bool eject;
  bool small;
  // Zero in the other forms, where it is not read. Line numbers in this struct count from 1.
  int word_line;  // "T  A  R  N  I" of the small forms
  int box_top, box_bottom;
  int id_line, title_line, support_line, info_line, rights_line, lines;
};

TEST_F(banner_test, narrow_forms_place_box_support_information_and_rights) {
  const narrow_form_case cases[] = {
      {"SHORT", false, false, 0, 16, 22, 18, 20, 24, 26, 32, 34},
      {"NARROW", true, false, 0, 20, 26, 22, 24, 30, 34, 41, 43},
      {"SHORT/SMALL", false, true, 5, 3, 11, 7, 9, 13, 15, 21, 23},
      {"NARROW/SMALL", true, true, 6, 3, 15, 9, 12, 19, 23, 30, 32},
      // Keywords outside the table give the "SHORT" page in an attended run.
      {"short", false, false, 0, 16, 22, 18, 20, 24, 26, 32, 34},
      {"FULL", false, false, 0, 16, 22, 18, 20, 24, 26, 32, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // The previous pass closed unit 6 when it read the listing, so it has to be opened again,
    // emptied, before the next banner.
    SetUp();
    const std::vector<std::string> page = banner(c.size);
    ASSERT_EQ(static_cast<int>(page.size()), c.lines);
    // Turns a line number counted from 1 into an index; the ASSERT above it ensures that the lines
    // asked for exist.
    auto at = [&](int line) { return page[static_cast<std::size_t>(line - 1)]; };
    EXPECT_EQ(at(1), c.eject ? "1" : " ");
    if (c.small) {
      EXPECT_EQ(at(4), record({{26, "*"}, {55, "*"}}));
      EXPECT_EQ(at(c.word_line), record({{26, "*"}, {33, "T  A  R  N  I"}, {55, "*"}}));
    } else {
      EXPECT_EQ(at(4), record({{7, picture_narrow[0]}}));
      EXPECT_EQ(at(13), record({{7, picture_narrow[9]}}));
    }
    EXPECT_EQ(at(c.box_top), record({{26, std::string(30, '*')}}));
    EXPECT_EQ(at(c.box_bottom), record({{26, std::string(30, '*')}}));
    EXPECT_EQ(at(c.box_top - 1), " ");
    EXPECT_EQ(at(c.box_bottom + 1), " ");
    for (int l = c.box_top + 1; l < c.box_bottom; ++l) {
      // Index 25 is column 26, the left edge. A length of 55 means that the line reaches the right
      // edge and nothing follows it.
      EXPECT_EQ(at(l)[25], '*') << "line " << l;
      EXPECT_EQ(at(l).size(), 55u) << "line " << l;
    }
    EXPECT_EQ(at(c.id_line), record({{26, "*"}, {35, "K E P L I"}, {55, "*"}}));
    EXPECT_EQ(at(c.title_line), record({{26, "*"}, {31, "Tarni Wave Modeller"}, {55, "*"}}));
    EXPECT_EQ(at(c.support_line), record({{22, "Marketing and Support by Vestrel"}}));
    // The first 23 characters end with the version, so this leaves out the right half of the line.
    EXPECT_EQ(at(c.info_line).substr(0, 23), "  Program id   : 1.0-03");
    EXPECT_EQ(at(c.info_line + 4), record({{43, "Installation     :  wavelab"}}));
    EXPECT_EQ(at(c.rights_line), record({{3, copyright}}));
    // The information block takes five lines. Between it and the rights line "SHORT" has one blank
    // line (31) and "NARROW" has two (39 and 40).
    for (int l = c.info_line + 5; l < c.rights_line; ++l) EXPECT_EQ(at(l), " ") << "line " << l;
  }
}

// Row r of the block letters of "KEPLI" made of asterisks, as the glyphs
// draw them.
std::string kepli_letters(std::size_t r) {
  const char* k[] = {"#    #", "#   # ", "#  #  ", "###   ", "#  #  ", "#   # ", "#    #"};
  const char* e[] = {"#######", "#      ", "#      ", "#####  ", "#      ", "#      ", "#######"};
  const char* p[] = {"###### ", "#     #", "#     #", "###### ", "#      ", "#      ", "#      "};
  const char* l[] = {"#      ", "#      ", "#      ", "#      ", "#      ", "#     #", "#######"};
  const char* i[] = {" ##### ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", " ##### "};
  std::string row = std::string(k[r]) + "  " + e[r] + "  " + p[r] + "  " + l[r] + "  " + i[r];
  for (char& c : row)
    if (c == '#') c = '*';
  return row;
}

TEST_F(banner_test, wide_form_draws_the_id_in_block_letters_inside_a_double_box) {
  for (const char* size : {"WIDE", "LONG"}) {
    SCOPED_TRACE(size);
    SetUp();
    const std::vector<std::string> page = banner(size);
    ASSERT_EQ(page.size(), 53u);
    auto at = [&](int line) { return page[static_cast<std::size_t>(line - 1)]; };
    EXPECT_EQ(at(1), "1");
    for (int r = 0; r < 10; ++r) EXPECT_EQ(at(7 + r), record({{32, picture_wide[static_cast<std::size_t>(r)]}}));
    // KEPLI is 42 columns wide: letters from column 44, box from 37 to 93.
    const std::string edge(57, '*');
    // Each horizontal edge is two lines deep, to match the two asterisks of the side edges.
    for (int l : {20, 21, 36, 37}) EXPECT_EQ(at(l), record({{37, edge}})) << "line " << l;
    // Blanks at the end of a letter row survive in record because the right edge at column 92
    // follows them.
    for (int r = 0; r < 7; ++r)
      EXPECT_EQ(at(24 + r), record({{37, "**"}, {44, kepli_letters(static_cast<std::size_t>(r))}, {92, "**"}}));
    EXPECT_EQ(at(23), record({{37, "**"}, {92, "**"}}));
    EXPECT_EQ(at(33), record({{37, "**"}, {56, "Tarni Wave Modeller"}, {92, "**"}}));
    EXPECT_EQ(at(38), " ");
    EXPECT_EQ(at(40), record({{47, "Marketing and Support by Vestrel"}}));
    // The information block stands in columns 16 and 80 and is not cut at 79.
    EXPECT_EQ(at(44), record({{16, "Program id   : 1.0-03"}, {80, "Computer         : 8664"}}));
    EXPECT_EQ(at(47), record({{16, "User id      : jdoe"}, {80, "CPU id           : 1009475149"}}));
    EXPECT_EQ(at(48), record({{80, "Installation     :  wavelab"}}));
    EXPECT_EQ(at(51), record({{16, copyright}}));
  }
}

TEST_F(banner_test, keywords_outside_the_table_give_the_wide_form_in_batch_mode) {
  // Has to come after SetUp, which clears the run arguments, and before the banner. The same
  // keyword "FULL" gives the 34-line page when this argument is absent.
  set_run_arguments({{"INTERFACE", "LINE"}});
  const std::vector<std::string> page = banner("FULL");
  ASSERT_EQ(page.size(), 53u);
  EXPECT_EQ(page[0], "1");
  EXPECT_EQ(page[39], record({{47, "Marketing and Support by Vestrel"}}));
}

TEST_F(banner_test, size_none_writes_nothing_and_asks_the_system_nothing) {
  print_banner(6, "KEPLI", "Tarni Wave Modeller", "1.0-03", "", "", "30-MAR-2020", "NONE");
  // Clock readings are not part of this count, so the check covers the other facts only.
  EXPECT_EQ(facts_->queries, 0);
  EXPECT_TRUE(listing().empty());
}

TEST_F(banner_test, system_facts_are_fetched_once_per_process) {
  banner("SHORT");
  const int first = facts_->queries;
  EXPECT_GT(first, 0);
  // A second banner shows the facts of the first, without asking again.
  facts_->host_name = "renamed";
  facts_->password_user_name = "someone";
  // Opens the unit by hand: SetUp would install a new source, forget the cached facts and so
  // defeat the check.
  io::open_options o;
  o.status = io::file_status::replace;
  ASSERT_EQ(io::open(6, "listing.txt", o), 0);
  const std::vector<std::string> page = banner("SHORT");
  EXPECT_EQ(facts_->queries, first);
  EXPECT_EQ(page[28], record({{3, "User id      : jdoe"}, {43, "CPU id           : 1009475149"}}));
  EXPECT_EQ(page[29], record({{43, "Installation     :  wavelab"}}));
}

TEST_F(banner_test, box_follows_the_id_and_title_widths) {
  struct box_case {
    const char* id;
    std::string title;
    int left, right;
    int id_column, title_column;
  };
  // The box is the wider of the spaced id (two columns a character) and the title, plus 10,
  // rounded up to an even width. KEPLI alone gives 10 + 10 = 20, the 19-character title 29 and so
  // 30, eight letters 16 + 10 = 26, and thirty characters 60 + 10 = 70.
  const box_case cases[] = {
      {"KEPLI", "", 30, 49, 35, 40},
      {"KEPLI", "Tarni Wave Modeller", 26, 55, 35, 31},
      {"ABCDEFGH", "Fourteen chars", 27, 52, 32, 33},
      // An id beyond 30 characters keeps its first 30.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "", 5, 74, 10, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    SetUp();
    const std::vector<std::string> page = banner("SHORT", c.id, c.title);
    ASSERT_EQ(page.size(), 34u);
    // Both edge columns belong to the box, hence the 1: columns 30 to 49 are 20 asterisks.
    const std::string edge(static_cast<std::size_t>(c.right - c.left + 1), '*');
    EXPECT_EQ(page[15], record({{c.left, edge}}));
    EXPECT_EQ(page[21], record({{c.left, edge}}));
    std::string spaced;
    for (char ch : std::string(c.id).substr(0, 30)) spaced += std::string(1, ch) + " ";
    EXPECT_EQ(page[17], record({{c.left, "*"}, {c.id_column, spaced}, {c.right, "*"}}));
    // An empty title places nothing visible; its column merely pads the line with blanks before
    // the right edge is set.
    EXPECT_EQ(page[19], record({{c.left, "*"}, {c.title_column, c.title}, {c.right, "*"}}));
  }
}

TEST_F(banner_test, long_titles_spread_over_a_second_line_and_the_rights_line) {
  std::string title(100, 't');
  for (std::size_t i = 80; i < 100; ++i) title[i] = 'u';
  std::vector<std::string> page = banner("SHORT", "KEPLI", title);
  // The second title line adds two lines to the usual 34, so the support line moves from 24 to 26
  // and the rights line from 32 to 34.
  ASSERT_EQ(page.size(), 36u);
  // The first 80 characters leave no room for a box; they start in column
  // 1 and are cut at column 79.
  EXPECT_EQ(page[15], " ");
  EXPECT_EQ(page[19], std::string(79, 't'));
  EXPECT_EQ(page[23], record({{30, std::string(20, 'u')}}));
  EXPECT_EQ(page[25], record({{22, "Marketing and Support by Vestrel"}}));
  EXPECT_EQ(page[33], record({{3, copyright}}));

  // Characters 161 on stand in place of the rights line.
  SetUp();
  title = std::string(160, ' ') + "third part";
  page = banner("SHORT", "KEPLI", title);
  ASSERT_EQ(page.size(), 34u);
  EXPECT_EQ(page[31], record({{3, "third part"}}));
}

TEST_F(banner_test, notes_come_in_pieces_of_fifty_under_their_heading) {
  std::string notes;
  // The cycling letters reveal a piece cut at the wrong place: the second piece starts with y (50
  // % 26 = 24) and the third with w (100 % 26 = 22).
  for (int i = 0; i < 120; ++i) notes += static_cast<char>('a' + i % 26);
  const std::vector<std::string> page = banner("SHORT", "KEPLI", "Tarni Wave Modeller", notes + "   ");
  // Notes add two lines plus one for each piece: 34 + 2 + 3 = 39. The three blanks at the end of
  // the notes leave no mark on the page.
  ASSERT_EQ(page.size(), 39u);
  EXPECT_EQ(page[30], " ");
  EXPECT_EQ(page[31], record({{3, "Special notes for this program version :"}}));
  EXPECT_EQ(page[32], record({{6, notes.substr(0, 50)}}));
  EXPECT_EQ(page[33], record({{6, notes.substr(50, 50)}}));
  EXPECT_EQ(page[34], record({{6, notes.substr(100)}}));
  EXPECT_EQ(page[35], " ");
  EXPECT_EQ(page[36], record({{3, copyright}}));
}

TEST_F(banner_test, notes_longer_than_the_page_are_all_shown) {
  const std::string notes(50 * 40, 'n');
  const std::vector<std::string> page = banner("SHORT", "KEPLI", "Tarni Wave Modeller", notes);
  // Pieces on lines 33 to 72, the rights line on 74.
  ASSERT_EQ(page.size(), 76u);
  EXPECT_EQ(page[71], record({{6, std::string(50, 'n')}}));
  EXPECT_EQ(page[72], " ");
  EXPECT_EQ(page[73], record({{3, copyright}}));
}

TEST_F(banner_test, a_unit_other_than_the_listing_gets_the_lines_directly) {
  io::open_options o;
  o.status = io::file_status::replace;
  const int unit = io::new_unit();
  ASSERT_EQ(io::open(unit, "other.txt", o), 0);
  print_banner(unit, "KEPLI", "Tarni Wave Modeller", "1.0-03", "", "", "30-MAR-2020", "SHORT");
  io::close(unit);
  EXPECT_EQ(split_lines(read_file("other.txt")).size(), 34u);
  // Unit 6 is open all the while, so an empty listing shows that no line went there as well.
  EXPECT_TRUE(listing().empty());
}

TEST_F(banner_test, frame_start_opens_the_listing_with_the_banner) {
  // Undoes the fixture's opening of unit 6, so that the listing is opened by frame_start under the
  // name put in the line after next.
  io::reset_for_testing();
  std::string name = "RUN.LIS";
  frame_keys("PUT", "OUTNAME", name);
  bool ok = false;
  frame_start("KEPLI", "Tarni Wave Modeller", "1.0-03", "", "", "30-MAR-2020", "SHORT", ok);
  io::write_free(6, "first message");
  frame_stop("KEPLI");
  const std::vector<std::string> lines = split_lines(read_file("RUN.LIS"));
  // 34 banner lines and the message, which free format starts with a blank.
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[17], record({{26, "*"}, {35, "K E P L I"}, {55, "*"}}));
  EXPECT_EQ(lines[34], " first message");
}

TEST(block_letters, glyphs_gaps_skips_and_the_row_end) {
  std::array<std::string, 7> rows;
  // Filling with x shows that the rows are overwritten to their full length: the 15 columns drawn
  // are followed by 116 blanks, 131 in all.
  rows.fill(std::string(131, 'x'));
  // "-" has no glyph and leaves no gap: K, two blank columns, 9.
  EXPECT_EQ(block_letters("K-9", '*', rows), 15);
  EXPECT_EQ(rows[0], "*    *   ***** " + std::string(116, ' '));
  EXPECT_EQ(rows[3].substr(0, 16), "***      ****** ");
  EXPECT_EQ(rows[4].substr(0, 16), "*  *" + std::string(10, ' ') + "* ");
  EXPECT_EQ(rows[6].substr(0, 16), "*    *   *****  ");

  struct width_case {
    std::string word;
    std::size_t row_length;
    int width;
  };
  // Letter widths and gaps add up: "A B" is 7 + 2 + 7 + 2 + 7 = 25. In a row of 10, A and its gap
  // take 9 and B would need 16. Each W takes 9 with its gap, so fourteen give 126, though the last
  // one ends in column 124.
  const width_case cases[] = {
      {"", 131, 0},
      {"   ", 131, 0},
      {"k", 131, 6},
      {"1.", 131, 12},
      {"A B", 131, 25},  // the blank glyph is seven columns wide
      {"AB", 10, 9},     // B does not fit: the two columns before it count
      {std::string(20, 'W'), 131, 126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    rows.fill(std::string(c.row_length, 'x'));
    EXPECT_EQ(block_letters(c.word, '#', rows), c.width);
    EXPECT_EQ(rows[0].size(), c.row_length);
  }
  // Fourteen W fill columns 1 to 124; the fifteenth is not drawn.
  EXPECT_EQ(rows[3].substr(117), "#  #  #       ");
  // Lower case draws the upper-case glyph in the fill character.
  std::array<std::string, 7> lower;
  std::array<std::string, 7> upper;
  lower.fill(std::string(20, ' '));
  upper.fill(std::string(20, ' '));
  block_letters("q", '+', lower);
  block_letters("Q", '+', upper);
  EXPECT_EQ(lower, upper);
  EXPECT_EQ(lower[6].substr(0, 7), " ++++ +");
}

TEST(date_reformat, converts_between_numeric_and_month_name_forms) {
  struct reformat_case {
    std::string input;
    std::string field;
    std::string expected;
  };
  // The length of the input up to its ending blank picks the form: 8 digits need a field of at
  // least 11, 6 digits one of 9, and the month-name forms of 11 and 9 characters need 8 and 6. A
  // blank in the day's first place becomes 0, as in 240305.
  const reformat_case cases[] = {
      {"20240315", std::string(11, ' '), "15-MAR-2024"},
      {"15-MAR-2024", std::string(8, ' '), "20240315"},
      {" 5-MAR-24", std::string(6, ' '), "240305"},
      {"2024031", std::string(11, ' '), std::string(11, ' ')},
      {"240315", std::string(9, ' '), "15-MAR-24"},
      {"19991231", std::string(11, ' '), "31-DEC-1999"},
      {"01-JAN-2000", std::string(8, ' '), "20000101"},
      // The rest of a longer field keeps what it held.
      {"20240315", "............", "15-MAR-2024."},
      // Up to the first blank after the first character.
      {"15-MAR-2024 12:00", std::string(8, ' '), "20240315"},
      // Month letters that are no month give "00"; month numbers outside 1
      // to 12 convert nothing.
      {"15-XYZ-2024", std::string(8, ' '), "20240015"},
      {"20241315", std::string(11, ' '), std::string(11, ' ')},
      {"20240015", std::string(11, ' '), std::string(11, ' ')},
      // Fields too short, lengths without a form.
      {"20240315", std::string(10, ' '), std::string(10, ' ')},
      {"15-MAR-2024", std::string(7, ' '), std::string(7, ' ')},
      {"240315", std::string(8, ' '), std::string(8, ' ')},
      {"2", std::string(11, ' '), std::string(11, ' ')},
      {"", std::string(11, ' '), std::string(11, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " into " + std::to_string(c.field.size()));
    std::string field = c.field;
    // The result is written into the field itself, whose length tells how much room there is;
    // hence the copy of the constant case.
    date_reformat(c.input, field);
    EXPECT_EQ(field, c.expected);
  }
}

TEST(date_and_time_texts, come_from_the_clock) {
  auto facts = testing_support::install_fixed_system();
  std::string date(8, 'x');
  current_date(date);
  EXPECT_EQ(date, "20240315");
  std::string access(12, 'x');
  access_date(access);
  // The date takes 11 characters and the rest of the field is blanked.
  EXPECT_EQ(access, "15-MAR-2024 ");
  std::string too_short(10, 'x');
  access_date(too_short);
  // A field too short for the whole date is blanked rather than given a part of it.
  EXPECT_EQ(too_short, std::string(10, ' '));
  std::string time(10, 'x');
  access_time(time);
  // Unlike the date, the time leaves the characters beyond its eight as they were.
  EXPECT_EQ(time, "09:05:07xx");
  // The new time shows at once in the next call, without installing the source again, because the
  // clock is read anew and not cached.
  facts->now = {2025, 12, 1, 23, 59, 0, 0};
  std::string wide(11, ' ');
  access_date(wide);
  EXPECT_EQ(wide, "01-DEC-2025");
  // There is no fixture here to put the facts back, so the changed clock is replaced by hand.
  testing_support::install_fixed_system();
}

TEST(write_output_line, writes_on_the_frame_output_unit_with_flag_zero_only) {
  testing_support::work_dir dir;
  io::reset_for_testing();
  reset_frame_for_testing();
  io::open_options o;
  o.status = io::file_status::replace;
  int unit = io::new_unit();
  ASSERT_EQ(io::open(unit, "out.txt", o), 0);
  int in = 5;
  // Makes the new unit the frame's output unit; the lines below name no unit themselves.
  frame_units(1, in, unit);
  write_output_line(0, "abcdef", 3);
  write_output_line(1, "never", 5);
  // A length beyond the text writes the text alone, without padding it to 99.
  write_output_line(0, "whole", 99);
  io::close(unit);
  EXPECT_EQ(read_file("out.txt"), "abc\nwhole\n");
  // Makes the frame let go of the unit number, which is closed by now.
  reset_frame_for_testing();
  io::reset_for_testing();
}

// The program itself, with no input file: banner from the machine's own
// facts, then the usage lines.
TEST(program_banner, kepli_without_argument_lists_the_short_page_and_usage) {
  testing_support::work_dir dir;
  // The single quotes keep a path with blanks together as one shell word.
  const std::string command = std::string("'") + KEPLI_BINARY + "' >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  // system returns a wait status, from which an exit code can be taken only if the shell ended
  // normally.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::vector<std::string> lines = split_lines(read_file("KEPLI.LIS"));
  // 34 lines of the page and the two usage lines.
  ASSERT_EQ(lines.size(), 36u);
  const std::vector<std::string> head = short_page_head();
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
  for (std::size_t i = 0; i < short_page_tail.size(); ++i)
    EXPECT_EQ(lines[30 + i], short_page_tail[i]) << "line " << 31 + i;
  EXPECT_EQ(lines[34], " Usage: KEPLI inputfilename");
  EXPECT_EQ(lines[35], " An input file must be specified.");

  for (std::size_t i = 25; i < 30; ++i) {
    EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1;
    EXPECT_GE(lines[i].size(), 60u) << "line " << i + 1;
  }
  const std::string date = R"([ 0-9][0-9]-[A-Z]{3}-[0-9]{4})";
  EXPECT_TRUE(std::regex_match(lines[25], std::regex(R"(  Program id   : 1\.0-03 {19}Computer         : [0-9]+)")))
      << lines[25];
  EXPECT_TRUE(std::regex_match(lines[26], std::regex("  Release date : " + date + " {14}Impl\\. update     :")))
      << lines[26];
  // The bracket part and its closing sign are optional, as a long kernel release can be cut at
  // column 79.
  EXPECT_TRUE(std::regex_match(
      lines[27], std::regex("  Access time  : " + date + R"( [0-9]{2}:[0-9]{2}:[0-9]{2} {5}Operating system : Linux [0-9]+\.[0-9]+( \[[0-9]*\]?)?)")))
      << lines[27];
  EXPECT_TRUE(std::regex_match(lines[28], std::regex(R"((  User id      : [^ ].{0,19}| {17}) *CPU id           : [0-9]{10})")))
      << lines[28];
  // The ten-digit CPU id fixes the length: 42 columns before the label, 18 for the label, a blank
  // and 10 digits make 71, with or without a user name.
  EXPECT_EQ(lines[28].size(), 71u);
  EXPECT_TRUE(std::regex_match(lines[29], std::regex(R"( {42}Installation     :  [^ ].*)"))) << lines[29];
}

}  // namespace
