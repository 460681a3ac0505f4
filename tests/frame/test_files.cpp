/*
 * Exercises the file layer of the frame against files on disk: joining names, opening by mode and
 * form words, keeping a .bak copy, renaming, and opening the listing and input files. A test
 * prepares its files, makes the call, then checks the returned status, the unit's connection in io
 * and the bytes left behind. Listing and input names travel through the key store, which put()
 * fills before the open. Units, keys and file state are shared by the process, so the fixture
 * resets them before and after a test.
 */
#include "frame/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;
using testing_support::write_file;

class files_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_frame_for_testing();
    reset_files_for_testing();
  }
  void TearDown() override { SetUp(); }
  testing_support::work_dir dir_;
};

void put(std::string_view key, std::string value) { frame_keys("PUT", key, value); }

TEST(make_file_name, joins_trimmed_pieces_without_separator) {
  struct name_case {
    const char* directory;
    const char* name;
    const char* extension;
    std::size_t length;
    std::string expected;
  };
  // Each piece loses its trailing blanks, then the joined text is padded or cut to the length. For
  // 12, "KEPLI" and ".MLG" give 9 characters plus 3 blanks; for 11, "out/", "run" and ".LIS" fit
  // exactly.
  const name_case cases[] = {
      {" ", "KEPLI", ".MLG", 12, "KEPLI.MLG   "},
      {"out/  ", "run ", ".LIS", 11, "out/run.LIS"},
      {"", "KEPLI.LIS", " ", 9, "KEPLI.LIS"},
      {"dir", "abcdefgh", ".LIS", 8, "dirabcde"},  // name cut, extension dropped
      {"abcdefgh", "name", "", 8, "abcdefgh"},
      {" ", " ", " ", 3, "   "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(make_file_name(c.directory, c.name, c.extension, c.length), c.expected) << c.name;
  // A trailing NUL is trimmed like a blank, so "d/\0" contributes "d/". Without a length argument
  // the result is filled to full_name_length.
  EXPECT_EQ(make_file_name(std::string("d/\0", 3), "f", ".x").size(), full_name_length);
  EXPECT_EQ(text::trim_blanks(make_file_name(std::string("d/\0", 3), "f", ".x")), "d/f.x");
}

TEST_F(files_test, print_mode_keeps_one_backup) {
  write_file("KEPLI.LIS", "second run");
  write_file("KEPLI.LIS.bak", "first run");
  int status = 7;
  open_print_file(6, " ", "KEPLI.LIS", " ", "NEW", status);
  ASSERT_EQ(status, 0);
  io::write_record(6, "third run");
  io::close(6);
  EXPECT_EQ(read_file("KEPLI.LIS"), "third run\n");
  EXPECT_EQ(read_file("KEPLI.LIS.bak"), "second run");
}

TEST_F(files_test, a_failed_backup_loses_nothing) {
  write_file("KEPLI.LIS", "old listing");
  // A file cannot be renamed over a non-empty directory, which forces the backup to fail.
  std::filesystem::create_directory("KEPLI.LIS.bak");
  write_file("KEPLI.LIS.bak/keep", "kept");
  int status = 0;
  open_file(20, " ", "KEPLI.LIS", " ", "NEW", "FORMATTED", status);
  EXPECT_EQ(status, 601);  // the old file is still there, so NEW fails
  EXPECT_FALSE(io::is_connected(20));
  EXPECT_EQ(read_file("KEPLI.LIS"), "old listing");
  EXPECT_EQ(read_file("KEPLI.LIS.bak/keep"), "kept");
}

TEST_F(files_test, open_modes) {
  write_file("data.txt", "line 1\nline 2\n");
  struct mode_case {
    const char* mode;
    const char* name;
    int expected;
  };
  // The cases share one directory and write no records. A missing file gives 29 for OLD and READ,
  // while UNKNOWN and NEW create theirs; SCRATCH leaves no file under the name given.
  const mode_case cases[] = {
      {"OLD", "data.txt", 0},      {"OLD", "missing.txt", 29},  {"READ", "data.txt", 0},
      {"READ", "missing.txt", 29}, {"APPEND", "data.txt", 0},   {"UNKNOWN", "new.txt", 0},
      {"SCRATCH", "unused", 0},    {"NEW", "fresh.txt", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.name);
    int status = -99;
    open_file(21, " ", c.name, " ", c.mode, "FORMATTED", status);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(io::is_connected(21), c.expected == 0);
    io::close(21);
  }
  EXPECT_FALSE(io::file_exists("unused"));
  EXPECT_TRUE(io::file_exists("new.txt"));
  EXPECT_EQ(read_file("data.txt"), "line 1\nline 2\n");  // none of the modes changed it
}

TEST_F(files_test, read_mode_refuses_writing_and_append_writes_at_the_end) {
  write_file("data.txt", "one\n");
  int status = 0;
  open_file(22, " ", "data.txt", " ", "APPEND", "FORMATTED", status);
  ASSERT_EQ(status, 0);
  io::write_record(22, "two");
  io::close(22);
  EXPECT_EQ(read_file("data.txt"), "one\ntwo\n");
  open_file(22, " ", "data.txt", " ", "READ", "FORMATTED", status);
  ASSERT_EQ(status, 0);
  std::string line;
  EXPECT_EQ(io::read_line(22, line), 0);
  EXPECT_EQ(line, "one");
  // EXPECT_EXIT runs the write in a child process, so the exit with code 2 does not end the test
  // run; the pattern requires the file name on standard error.
  EXPECT_EXIT(io::write_record(22, "three"), ::testing::ExitedWithCode(2), "data.txt");
}

TEST_F(files_test, unrecognised_mode_or_form_opens_nothing) {
  // Mode words match exactly, upper case included. An unrecognised one returns with status
  // untouched, so the 5 set beforehand is what shows that nothing was opened.
  for (const char* mode : {"new", "Old", "WRITE", ""}) {
    int status = 5;
    open_file(23, " ", "x.txt", " ", mode, "FORMATTED", status);
    EXPECT_EQ(status, 5) << mode;
  }
  int status = 0;
  open_file(23, " ", "x.txt", " ", "UNKNOWN", "BINARY", status);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(io::file_exists("x.txt"));
  EXPECT_FALSE(io::is_connected(23));
}

TEST_F(files_test, forms_with_record_length) {
  for (const char* form : {"UNFORMATTED=0512", "IEEE-UNFORMATTED", "IEEE-UNFORMATTED= 128", "FORMATTED=  80"}) {
    int status = -1;
    open_file(24, " ", "f.bin", " ", "UNKNOWN", form, status);
    EXPECT_EQ(status, 0) << form;
    io::close(24);
  }
  // A length with a non-digit is not reported through status: the process ends with code 2 and the
  // message quotes the text.
  EXPECT_EXIT(
      {
        int status = 0;
        open_file(24, " ", "f.bin", " ", "UNKNOWN", "UNFORMATTED=12x4", status);
      },
      ::testing::ExitedWithCode(2), "12x4");
}

TEST_F(files_test, names_that_do_not_fit_the_field) {
  // 252 characters open, but get no backup: the backup name would not fit.
  const std::string name252(252, 'n');
  write_file(name252.substr(0, 200), "");  // the file system allows at most 255 per component
  const std::string dir = std::string(50, 'd') + "/";
  std::filesystem::create_directory(dir);
  // 51 + 202 = 253 characters, and ".bak" would make 257, over the 255 a name may have. The last
  // component would be only 206 long, so it is the field and not the file system that rules the
  // backup out.
  const std::string name = dir + std::string(202, 'f');  // 253 characters in all
  write_file(name, "old");
  int status = 0;
  open_file(25, " ", name, " ", "NEW", "FORMATTED", status);
  EXPECT_EQ(status, 601);  // no backup was made, so the old file blocks NEW
  EXPECT_EQ(read_file(name), "old");
  EXPECT_FALSE(std::filesystem::exists(name + ".bak"));
  open_file(25, " ", name, " ", "OLD", "FORMATTED", status);
  EXPECT_EQ(status, 0);
  io::close(25);
  // A joined name beyond 255 characters is refused, not cut to another name.
  write_file(dir + std::string(205, 'f'), "must stay");
  // 51 + 206 = 257 characters, over 255, gives 43, the number io also uses for ENAMETOOLONG.
  open_file(25, dir, std::string(205, 'f') + "g", " ", "UNKNOWN", "FORMATTED", status);
  EXPECT_EQ(status, 43);
  EXPECT_EQ(read_file(dir + std::string(205, 'f')), "must stay");
}

TEST_F(files_test, rename_replacing_statuses) {
  // The statuses are 1 for a missing source, 0 for success, -1 for a rename that failed and -2 for
  // a name that is too long, here 256 characters.
  int status = 9;
  rename_replacing("missing", "b", status);
  EXPECT_EQ(status, 1);
  write_file("a", "A");
  write_file("b", "B");
  rename_replacing("a", "b", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("b"), "A");
  // The first rename moved "a" away, so it is written again. The refused rename onto the non-empty
  // "d" must leave it in place, as the last backup below still needs its "A2".
  write_file("a", "A2");
  std::filesystem::create_directory("d");
  write_file("d/x", "x");
  rename_replacing("a", "d", status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(read_file("a"), "A2");
  rename_replacing(std::string(256, 'a'), "b", status);
  EXPECT_EQ(status, -2);
  backup_file(std::string(256, 'a'), "b", status);
  EXPECT_EQ(status, -2);
  backup_file("a   ", "c   ", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("c"), "A2");
}

TEST_F(files_test, listing_file_names) {
  struct listing_case {
    const char* outname;
    const char* expected_file;  // "" for none
  };
  const listing_case cases[] = {
      {"KEPLI.LIS", "KEPLI.LIS"},
      {" ", "KEPLI.MLG"},
      {"NOOPEN", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outname);
    // A blank OUTNAME falls back to the first argument plus ".MLG", and the word NOOPEN leaves
    // unit 6 without a file.
    put("OUTNAME", c.outname);
    open_listing_file("KEPLI", 6);
    EXPECT_EQ(io::file_name(6), c.expected_file);
    if (*c.expected_file) {
      EXPECT_EQ(listing_name(), fixed_text<90>(c.expected_file));
    }
    // Closing drops the file from unit 6 before the next case; otherwise NOOPEN would still find
    // KEPLI.MLG there.
    io::close(6);
    if (*c.expected_file) {
      EXPECT_TRUE(io::file_exists(c.expected_file));
    }
  }
  EXPECT_FALSE(io::file_exists("NOOPEN"));
  EXPECT_FALSE(io::file_exists("KEPLI.LIS.bak"));
}

TEST_F(files_test, listing_file_already_open_stays_as_it_is) {
  io::open_options o;
  o.status = io::file_status::replace;
  ASSERT_EQ(io::open(30, "RUN.LIS", o), 0);
  io::write_record(30, "kept");
  // This other spelling of the path must still be recognised as the file on unit 30. Opening it a
  // second time could move it to .bak or empty it under that unit's writer.
  put("OUTNAME", "./RUN.LIS");
  open_listing_file("KEPLI", 6);
  EXPECT_EQ(io::file_name(6), "");
  EXPECT_EQ(io::file_name(30), "RUN.LIS");
  EXPECT_FALSE(io::file_exists("RUN.LIS.bak"));
  io::close(30);
  EXPECT_EQ(read_file("RUN.LIS"), "kept\n");
}

TEST_F(files_test, listing_that_cannot_be_opened_ends_with_two_boxes_and_status_1) {
  // A directory under the listing name is neither moved to .bak nor replaced, so the open gives
  // 601. This path exits with 1, where the failures raised by io itself exit with 2.
  std::filesystem::create_directory("KEPLI.LIS");
  put("OUTNAME", "KEPLI.LIS");
  EXPECT_EXIT(open_listing_file("KEPLI", 6), ::testing::ExitedWithCode(1),
              "Error: Error opening KEPLI.LIS\nError:    601:FILE ALREADY EXISTS\n");
  EXPECT_TRUE(std::filesystem::is_directory("KEPLI.LIS"));
}

TEST_F(files_test, input_file_from_key_INPNAME) {
  open_input_file("KEPLI", 5);
  EXPECT_EQ(io::file_name(5), "");  // no key, nothing opened
  write_file("in.dat", "x\n");
  put("INPNAME", "in.dat");
  open_input_file("KEPLI", 5);
  EXPECT_EQ(io::file_name(5), "in.dat");
  io::close(5);
  put("INPNAME", "missing.dat");
  EXPECT_EXIT(open_input_file("KEPLI", 5), ::testing::ExitedWithCode(1),
              "Error: Error opening missing.dat\nError:     29:FILE NOT FOUND\n");
}

}  // namespace
