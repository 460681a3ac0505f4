/*
 * Pins down the unit-based I/O layer: what each open status does to files, how records are read,
 * written and repositioned, and how failures are reported. Typically a test opens a unit, moves
 * data through it, closes it and compares the bytes of the file. Checked calls return 0, -1 at the
 * end of the file or an error number; the unchecked ones end the process with code 2, which
 * EXPECT_EXIT observes in a child process. Units are shared by the process, hence the resets in
 * the fixture.
 */
#include "frame/io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;
using testing_support::write_file;

class io_test : public ::testing::Test {
 protected:
  void SetUp() override { io::reset_for_testing(); }
  void TearDown() override { io::reset_for_testing(); }
  testing_support::work_dir dir_;
};

io::open_options with_status(io::file_status s) {
  io::open_options o;
  o.status = s;
  return o;
}

// Stops at the first nonzero status, so a read error ends the list just as the end of the file
// does.
std::vector<std::string> read_all(int unit) {
  std::vector<std::string> lines;
  std::string line;
  while (io::read_line(unit, line) == 0) lines.push_back(line);
  return lines;
}

TEST_F(io_test, open_status_words_follow_their_rules) {
  using io::file_status;
  write_file("there.txt", "old line\n");
  struct open_case {
    file_status status;
    const char* name;
    int expected;
  };
  // The cases run in order on the same files: there.txt must still exist when NEW is refused with
  // 601, and REPLACE comes after that because it empties the file.
  const open_case cases[] = {
      {file_status::old_file, "missing.txt", 29},
      {file_status::old_file, "there.txt", 0},
      {file_status::new_file, "there.txt", 601},
      {file_status::new_file, "fresh.txt", 0},
      {file_status::replace, "there.txt", 0},
      {file_status::unknown, "created.txt", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int u = io::new_unit();
    EXPECT_EQ(io::open(u, c.name, with_status(c.status)), c.expected);
    io::close(u);
  }
  // NEW left the existing file alone; REPLACE then emptied it.
  EXPECT_EQ(read_file("there.txt"), "");
  EXPECT_TRUE(io::file_exists("created.txt"));
  EXPECT_TRUE(io::file_exists("fresh.txt"));
}

TEST_F(io_test, directories_are_not_files) {
  std::filesystem::create_directory("adir");
  EXPECT_FALSE(io::file_exists("adir"));
  for (auto s : {io::file_status::old_file, io::file_status::new_file, io::file_status::replace,
                 io::file_status::unknown}) {
    EXPECT_NE(io::open(20, "adir", with_status(s)), 0);
    EXPECT_FALSE(io::is_connected(20));
  }
  EXPECT_TRUE(std::filesystem::is_directory("adir"));
}

TEST_F(io_test, sequential_write_makes_the_record_the_last_one) {
  write_file("f.txt", "one\ntwo\nthree\n");
  io::open_or_fail(11, "f.txt", with_status(io::file_status::old_file));
  std::string line;
  // After this read the unit stands before "two". The write puts "TWO" there and ends the file
  // with it, so "three" is dropped as well.
  ASSERT_EQ(io::read_line(11, line), 0);
  EXPECT_EQ(line, "one");
  io::write_record(11, "TWO");
  io::close(11);
  EXPECT_EQ(read_file("f.txt"), "one\nTWO\n");

  // Opening an existing file without APPEND and writing starts it afresh.
  io::open_or_fail(11, "f.txt", with_status(io::file_status::unknown));
  io::write_record(11, "new");
  io::close(11);
  EXPECT_EQ(read_file("f.txt"), "new\n");
}

TEST_F(io_test, append_keeps_the_old_records) {
  write_file("f.txt", "one\n");
  io::open_options o = with_status(io::file_status::old_file);
  o.position_append = true;
  io::open_or_fail(11, "f.txt", o);
  io::write_record(11, "two  ");
  io::close(11);
  EXPECT_EQ(read_file("f.txt"), "one\ntwo  \n");
}

TEST_F(io_test, read_line_handles_line_ends_and_end_of_file) {
  // The carriage return goes with the line feed but the blanks before it stay, an empty line is a
  // record of its own, and "last" counts although no line end follows.
  write_file("f.txt", "a b  \r\n\nlast");
  io::open_or_fail(12, "f.txt", with_status(io::file_status::old_file));
  const std::vector<std::string> expected{"a b  ", "", "last"};
  EXPECT_EQ(read_all(12), expected);
  // The old content shows that the end of the file clears the caller's string instead of leaving
  // the previous line in it.
  std::string line = "x";
  EXPECT_EQ(io::read_line(12, line), -1);
  EXPECT_EQ(line, "");
  ASSERT_EQ(io::rewind(12), 0);
  EXPECT_EQ(read_all(12), expected);
}

TEST_F(io_test, read_line_refuses_a_record_beyond_the_longest) {
  // The limit counts the characters without the line end: the first line is exactly
  // max_record_length and passes, the second is one longer and gives 22. No system call failed, so
  // last_errno stays 0 and the reason text carries the explanation.
  const std::string longest(io::max_record_length, 'x');
  write_file("f.txt", longest + "\n" + longest + "y\nnext\n");
  io::open_or_fail(12, "f.txt", with_status(io::file_status::old_file));
  std::string line;
  ASSERT_EQ(io::read_line(12, line), 0);
  EXPECT_EQ(line, longest);
  EXPECT_EQ(io::read_line(12, line), 22);  // INPUT RECORD TOO LONG
  EXPECT_EQ(io::last_errno(), 0);
  EXPECT_EQ(io::last_error_reason(), "a line is longer than " + std::to_string(io::max_record_length) + " characters");
}

// A read-only open does not wait for the writer of a FIFO (one without a
// writer reads as ended); with regular_only anything but a regular file is
// refused before it is read, while a link to a regular file is taken.
TEST_F(io_test, read_only_opens_never_wait_and_may_demand_a_regular_file) {
  ASSERT_EQ(::mkfifo("f.fifo", 0644), 0);
  write_file("plain.txt", "plain\n");
  std::filesystem::create_symlink("plain.txt", "link.txt");
  io::open_options o = with_status(io::file_status::old_file);
  o.read_only = true;
  // No process has the FIFO open for writing, so an ordinary blocking open would hang the test
  // here.
  ASSERT_EQ(io::open(12, "f.fifo", o), 0);
  std::string line;
  EXPECT_EQ(io::read_line(12, line), -1);
  io::close(12);

  o.regular_only = true;
  for (const char* name : {"f.fifo", "/dev/null"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(io::open(12, name, o), 30);  // OPEN FAILURE
    EXPECT_EQ(io::last_error_reason(), "not a regular file");
    EXPECT_FALSE(io::is_connected(12));
  }
  EXPECT_EXIT(io::open_or_fail(12, "f.fifo", o), ::testing::ExitedWithCode(2),
              "cannot open f.fifo: not a regular file");
  ASSERT_EQ(io::open(12, "link.txt", o), 0);
  EXPECT_EQ(read_all(12), std::vector<std::string>{"plain"});
}

TEST_F(io_test, backspace_steps_back_one_record) {
  write_file("f.txt", "one\ntwo\nthree");
  io::open_or_fail(12, "f.txt", with_status(io::file_status::old_file));
  std::string line;
  io::read_line(12, line);
  io::read_line(12, line);
  ASSERT_EQ(io::backspace(12), 0);
  io::read_line(12, line);
  EXPECT_EQ(line, "two");
  io::read_line(12, line);  // "three", without a line end
  // The unit now stands at the end of "three". One backspace returns to its start, the next to the
  // start of "two", which the following read delivers.
  ASSERT_EQ(io::backspace(12), 0);
  ASSERT_EQ(io::backspace(12), 0);
  io::read_line(12, line);
  EXPECT_EQ(line, "two");
}

TEST_F(io_test, read_only_unit_refuses_writes_with_exit_2) {
  write_file("ro.txt", "keep\n");
  io::open_options o = with_status(io::file_status::old_file);
  o.read_only = true;
  io::open_or_fail(13, "ro.txt", o);
  EXPECT_EXIT(io::write_record(13, "x"), ::testing::ExitedWithCode(2), "ro.txt");
  EXPECT_EQ(read_file("ro.txt"), "keep\n");
}

TEST_F(io_test, unchecked_failures_exit_2_naming_the_file) {
  EXPECT_EXIT(io::open_or_fail(14, "no/such/dir/f.txt", with_status(io::file_status::replace)),
              ::testing::ExitedWithCode(2), "open no/such/dir/f.txt: No such file or directory");
  // A blank name is reported as such, never as the number of the unit.
  EXPECT_EXIT(io::open_or_fail(14, "", with_status(io::file_status::old_file)), ::testing::ExitedWithCode(2),
              "^ I/O error: cannot open a file with a blank name: No such file or directory\n$");
  // Unit 15 was never opened and has no file name, so here the message falls back to the unit
  // number.
  EXPECT_EXIT(io::write_record(15, "x"), ::testing::ExitedWithCode(2), "unit 15");
  if (std::filesystem::exists("/dev/full")) {
    // A full device fails when the buffered lines are written out, at the
    // latest when the run ends.
    EXPECT_EXIT(
        {
          io::open_or_fail(16, "/dev/full", with_status(io::file_status::old_file));
          io::write_record(16, "lost");
          io::exit_with_code(0);
        },
        ::testing::ExitedWithCode(2), "/dev/full: No space left on device");
  }
}

TEST_F(io_test, exit_with_code_writes_out_every_unit) {
  // Neither unit is closed in the block: exit_with_code must write out both before the process
  // ends. The child works in the same directory, so its files can be read back here.
  EXPECT_EXIT(
      {
        io::open_or_fail(6, "listing.txt", with_status(io::file_status::replace));
        io::write_record(6, " line on unit 6");
        io::open_or_fail(17, "other.txt", with_status(io::file_status::replace));
        io::write_free(17, "n =", 3);
        io::exit_with_code(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(read_file("listing.txt"), " line on unit 6\n");
  EXPECT_EQ(read_file("other.txt"), " n = 3\n");
}

TEST_F(io_test, unit_6_returns_to_standard_output_when_closed) {
  io::open_or_fail(6, "listing.txt", with_status(io::file_status::replace));
  EXPECT_EQ(io::file_name(6), "listing.txt");
  // The lookup does not depend on the spelling: relative, dotted and absolute paths lead to the
  // same unit.
  EXPECT_EQ(io::unit_of_file("./listing.txt"), 6);
  EXPECT_EQ(io::unit_of_file(std::filesystem::absolute("listing.txt").string()), 6);
  EXPECT_EQ(io::unit_of_file("other.txt"), std::nullopt);
  ASSERT_EQ(io::close(6), 0);
  // Closing unit 6 drops its file but leaves it connected, with an empty name, to standard output.
  EXPECT_TRUE(io::is_connected(6));
  EXPECT_EQ(io::file_name(6), "");
  EXPECT_EQ(io::unit_of_file("listing.txt"), std::nullopt);
  ::testing::internal::CaptureStdout();
  io::write_record(6, " to the console");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " to the console\n");
}

TEST_F(io_test, new_unit_skips_connected_units) {
  const int a = io::new_unit();
  EXPECT_GE(a, 10);
  // new_unit goes by which units are connected, so a has to be opened before a second call can be
  // expected to give another number.
  io::open_or_fail(a, "a.txt", with_status(io::file_status::replace));
  const int b = io::new_unit();
  EXPECT_NE(a, b);
  EXPECT_GE(b, 10);
  EXPECT_FALSE(io::is_connected(b));
}

TEST_F(io_test, scratch_files_leave_nothing_behind) {
  const auto before = std::distance(std::filesystem::directory_iterator("."), {});
  io::open_or_fail(18, "ignored.txt", with_status(io::file_status::scratch));
  io::write_record(18, "tmp");
  ASSERT_EQ(io::rewind(18), 0);
  std::string line;
  ASSERT_EQ(io::read_line(18, line), 0);
  EXPECT_EQ(line, "tmp");
  EXPECT_EQ(io::close(18), 0);
  EXPECT_FALSE(io::file_exists("ignored.txt"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), before);
}

TEST(io_free_format, items_side_by_side_with_one_leading_blank) {
  struct line_case {
    std::string got;
    std::string expected;
  };
  const fixed_text<10> key("swd");
  // Text items join without a gap, and a fixed_text keeps its padding, so "swd" takes 10 places.
  // Numbers and logicals bring a blank in front: "x=", 0.1, "y=" becomes " x= 0.1y=".
  const line_case cases[] = {
      {io::free_line("Usage: KEPLI inputfilename"), " Usage: KEPLI inputfilename"},
      {io::free_line("Info: output = ", key, key), " Info: output = swd       swd       "},
      {io::free_line("n =", 42, " of", -3), " n = 42 of -3"},
      {io::free_line(7), " 7"},
      {io::free_line("x=", 0.1, "y=", 2.0, 1e-300), " x= 0.1y= 2.0 1e-300"},
      {io::free_line("flag", true, false), " flag T F"},
      {io::free_line("a", 'b', std::string("c ")), " abc "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(io_free_format, reals_read_back_exactly) {
  // Exact equality is meant: the printed digits must be enough for stod to rebuild the same
  // double, even for 0.1 and 1/3, which have no finite binary form.
  for (double v : {0.1, 1.0 / 3.0, -2.5e-7, 6.02214076e23, 9.81}) {
    const std::string s = io::format_free_real(v);
    EXPECT_EQ(std::stod(s), v) << s;
  }
}

TEST_F(io_test, list_reader_reads_items_over_records) {
  write_file("items.txt",
             "  3, 1.5D2\n"
             "-4e-1 word\n"
             "'quoted text' 7 dropped rest\n"
             "8\n"
             "1.5\n"
             "x\n");
  io::open_or_fail(19, "items.txt", with_status(io::file_status::old_file));
  io::list_reader r(19);
  int n = 0;
  double v[2] = {};
  std::string w;
  // The span asks for two values, so this statement needs four items. 3 and 1.5D2, with D as the
  // exponent letter, come from the first record; the reader goes on to the second for -4e-1 and
  // word.
  r.begin() >> n >> std::span<double>(v) >> w;
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(v[0], 150.0);
  EXPECT_EQ(v[1], -0.4);
  EXPECT_EQ(w, "word");

  // Each read statement starts at a new record.
  std::string q;
  int m = 0;
  // The quotes keep the blank inside one item. "dropped rest" is left over on this record and the
  // next begin() passes it by, so the following read gets 8.
  r.begin() >> q >> m;
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(q, "quoted text");
  EXPECT_EQ(m, 7);
  r.begin() >> m;
  EXPECT_EQ(m, 8);

  // An integer item with a fraction and a word in a real are conversion errors.
  r.begin() >> m;
  // Reading "1.5" into m gives 64 and m keeps its 8. The failed statement still uses up its
  // record, so the next one meets "x" and the last one the end of the file.
  EXPECT_EQ(r.status(), 64);
  EXPECT_EQ(m, 8);
  double x = 0;
  r.begin() >> x;
  EXPECT_EQ(r.status(), 64);
  r.begin() >> x;
  EXPECT_EQ(r.status(), -1);
}

TEST_F(io_test, stream_bytes_are_little_endian_without_record_marks) {
  io::open_options o = with_status(io::file_status::replace);
  o.form = io::file_form::unformatted;
  o.access = io::file_access::stream;
  io::open_or_fail(21, "data.bin", o);
  // 0x01020304 becomes 04 03 02 01, then come 8 bytes for 1.0 and 4 for 2.0f: 16 in all, with no
  // length or line end between them.
  io::write_value(21, std::int32_t{0x01020304});
  io::write_value(21, 1.0);
  io::write_value(21, 2.0f);
  io::close(21);
  const std::string bytes = read_file("data.bin");
  const std::string expected{"\x04\x03\x02\x01"
                             "\x00\x00\x00\x00\x00\x00\xf0\x3f"
                             "\x00\x00\x00\x40",
                             16};
  EXPECT_EQ(bytes, expected);
}

// A count at the front of a growing stream, rewritten in place: the next
// write still follows the last one, and the rewrite reaches the file with
// the data before it.
TEST_F(io_test, bytes_written_in_place_leave_the_stream_position_alone) {
  io::open_options o = with_status(io::file_status::replace);
  o.form = io::file_form::unformatted;
  o.access = io::file_access::stream;
  io::open_or_fail(22, "count.bin", o);
  const auto bytes = [](const char* text) { return std::as_bytes(std::span(text, std::strlen(text))); };
  io::write_bytes(22, bytes("0:abc"));
  io::write_bytes_at(22, 0, bytes("1"));
  EXPECT_EQ(read_file("count.bin"), "1:abc");
  // The stream still stands at offset 5, not at 1 behind the rewritten byte, so "def" lands after
  // "abc".
  io::write_bytes(22, bytes("def"));
  io::write_bytes_at(22, 0, bytes("2"));
  io::close(22);
  EXPECT_EQ(read_file("count.bin"), "2:abcdef");
}

// An I/O failure, of this file or any other, cuts a marked file back to its
// whole records, the buffered rest included; unmarked files keep all.
TEST_F(io_test, a_failure_cuts_marked_files_back_to_their_whole_records) {
  io::open_options o = with_status(io::file_status::replace);
  o.form = io::file_form::unformatted;
  o.access = io::file_access::stream;
  const auto bytes = [](const char* text) { return std::as_bytes(std::span(text, std::strlen(text))); };
  // The mark on unit 23 stands at 6 bytes, after "whole;". Failing on side.dat, which neither unit
  // has open, must drop the 4 bytes of "half", while unit 24 has no mark and keeps its 9.
  EXPECT_EXIT(
      {
        io::open_or_fail(23, "marked.bin", o);
        io::open_or_fail(24, "plain.bin", o);
        io::write_bytes(23, bytes("whole;"));
        io::mark_whole(23);
        io::write_bytes(23, bytes("half"));
        io::write_bytes(24, bytes("all of it"));
        io::fail("read", "side.dat", EIO);
      },
      ::testing::ExitedWithCode(2), "cannot read side.dat: Input/output error");
  EXPECT_EQ(read_file("marked.bin"), "whole;");
  EXPECT_EQ(read_file("plain.bin"), "all of it");
}

TEST_F(io_test, rename_replaces_and_delete_removes) {
  write_file("a.txt", "A");
  write_file("b.txt", "B");
  EXPECT_EQ(io::rename_file("a.txt", "b.txt"), 0);
  EXPECT_FALSE(io::file_exists("a.txt"));
  EXPECT_EQ(read_file("b.txt"), "A");
  EXPECT_EQ(io::rename_file("a.txt", "c.txt"), 29);
  EXPECT_EQ(io::delete_file("b.txt"), 0);
  EXPECT_EQ(io::delete_file("b.txt"), 29);
}

TEST(io_errors, system_errors_map_onto_the_error_table) {
  struct map_case {
    int err;
    int expected;
  };
  // EIO and EINVAL have no table entry of their own and come back as 1000 plus errno. On Linux
  // EINVAL is 22 and gives 1022, which keeps it apart from the 22 that read_line returns for a
  // record too long.
  const map_case cases[] = {
      {0, 0},         {ENOENT, 29},       {EEXIST, 601}, {EACCES, 600}, {EMFILE, 603},
      {ENOSPC, 608},  {EROFS, 607},       {EISDIR, 30},  {ENAMETOOLONG, 43},
      {EIO, 1000 + EIO}, {EINVAL, 1000 + EINVAL},
  };
  for (const auto& c : cases) EXPECT_EQ(io::iostat_from_errno(c.err), c.expected) << c.err;
}

TEST(io_clock, cpu_time_and_local_time_are_sane) {
  const double t0 = io::cpu_time();
  // volatile keeps the compiler from dropping the loop, which has to use enough processor time for
  // the clock to advance.
  volatile double s = 0;
  for (int i = 0; i < 2000000; ++i) s = s + 1e-9 * i;
  EXPECT_GT(io::cpu_time(), t0);
  const io::date_time d = io::local_date_time();
  EXPECT_GE(d.year, 2020);
  EXPECT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31);
  EXPECT_TRUE(d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60);
  EXPECT_TRUE(d.millisecond >= 0 && d.millisecond < 1000);
}

TEST(io_command_line, arguments_count_after_the_program_name) {
  char prog[] = "KEPLI", a1[] = "in.nml", a2[] = "extra";
  char* argv[] = {prog, a1, a2};
  io::set_command_line(3, argv);
  // argc is 3 with the program name, so 2 arguments count. Index 0 still gives that name, and an
  // index past the end gives an empty string.
  EXPECT_EQ(io::argument_count(), 2);
  EXPECT_EQ(io::argument(0), "KEPLI");
  EXPECT_EQ(io::argument(1), "in.nml");
  EXPECT_EQ(io::argument(3), "");
  io::set_command_line(1, argv);
  EXPECT_EQ(io::argument_count(), 0);
}

}  // namespace
