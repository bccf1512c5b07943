// What Exiv2 cannot open is dated by ExifTool: any file name reaches it
// whole, a file it cannot read or an ExifTool that hangs gives no facts, and
// no ExifTool outlives the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "loading/load_item.h"
#include "metadata/exiftool_reader.h"
#include "support/format_fixtures.h"
#include "support/temp_dir.h"
#include "support/video_fixtures.h"

namespace {

// 2024-05-06 07:08:00 on the camera's clock.
const std::vector<std::pair<std::string, std::string>> sd14{
    {"TIME", "1714979280"}, {"CAMMANUF", "SIGMA"}, {"CAMMODEL", "SIGMA SD14"}};

// The processes whose parent is this one and whose command is ExifTool.
std::vector<std::string> exiftool_children() {
  std::vector<std::string> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, ppid;
    // The first four fields of a process's stat line. Entries of /proc with no such file, or whose
    // process has just ended, fail to read and are skipped.
    if (!(stat >> pid >> comm >> state >> ppid)) continue;
    if (comm == "(exiftool)" && ppid == std::to_string(getpid())) pids.push_back(pid);
  }
  return pids;
}

// A zombie counts as gone: it has ended and merely waits to be reaped, which after its parent's
// death is up to another process.
bool gone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string p, comm, state;
  return !(stat >> p >> comm >> state) || state == "Z";
}

}  // namespace

TEST(ExifTool, AnyFileNameReachesItWhole) {
  const TempDir dir;
  for (const std::string name : {"SDIM0001.X3F", "two\nlines.X3F", "  leading blanks.X3F", "#hash.X3F",
                                 "back\\slash \"quoted\"\t.X3F", "-dash.X3F", "trailing blank.X3F ",
                                 "{ready1}.X3F"}) {
    SCOPED_TRACE(name);
    write_bytes(dir / name, x3f_bytes(sd14));
    // Each name holds something that an argument list read line by line could take wrongly: a line
    // break, a blank at either end, a leading # or dash. The name {ready1} resembles the line with
    // which ExifTool marks the end of an answer.
    const ExifFacts facts = read_with_exiftool(dir / name);
    EXPECT_EQ(facts.date_original, "2024:05:06 07:08:00");
    EXPECT_EQ(facts.make, "SIGMA");
    EXPECT_EQ(facts.model, "SIGMA SD14");
  }
  // The prefix tells ExifTool to read the rest as a C string, so the line break travels as
  // backslash and n, and the argument stays on one line.
  EXPECT_EQ(exiftool_path_argument("/a\\b\n\"c\""), "#[CSTR]/a\\\\b\\n\\\"c\\\"");
  EXPECT_EQ(exiftool_path_argument("relative.X3F"), "") << "it could be taken for an option";
}

TEST(ExifTool, WhatItCannotReadGivesNoFactsAndTheNextFileIsRead) {
  const TempDir dir;
  std::vector<unsigned char> noise(4096, 0x11);
  // Begins as an X3F does, with nothing readable behind it.
  noise[0] = 'F', noise[1] = 'O', noise[2] = 'V', noise[3] = 'b';
  write_bytes(dir / "noise.X3F", noise);
  write_bytes(dir / "good.X3F", x3f_bytes(sd14));
  EXPECT_EQ(read_with_exiftool(dir / "noise.X3F").date_original, "");
  EXPECT_EQ(read_with_exiftool(dir / "missing.X3F").date_original, "");
  // Read after two failures: their answers must not be left over and taken for this file's.
  EXPECT_EQ(read_with_exiftool(dir / "good.X3F").model, "SIGMA SD14");
}

// Kyocera's Contax N Digital writes its strings backwards at fixed places.
std::vector<unsigned char> kyocera_raw(const std::string& model, const std::string& date) {
  std::vector<unsigned char> b(1024, 0);
  // Copies the text last character first, without a check on room. KYOCERA at 0x19 ends at 0x1f,
  // and a model of more than 13 characters would run into it.
  const auto put = [&](std::size_t at, const std::string& text) { std::copy(text.rbegin(), text.rend(), b.begin() + at); };
  put(0x0c, model);
  put(0x19, "KYOCERA");
  put(0x21, date);
  return b;
}

TEST(ExifTool, PhotosExiv2CannotOpenAreDatedByIt) {
  const TempDir dir;
  write_bytes(dir / "SDIM0001.X3F", x3f_bytes(sd14));
  write_bytes(dir / "CNX00001.RAW", kyocera_raw("N DIGITAL", "2024:05:06 07:08:00"));
  static const std::atomic<bool> stop{false};
  for (const auto& [name, camera] :
       std::vector<std::pair<std::string, std::string>>{{"SDIM0001.X3F", "SIGMA SD14"}, {"CNX00001.RAW", "N DIGITAL"}}) {
    SCOPED_TRACE(name);
    const LoadedItem item = load_item(dir / name, 128, false, nullptr, stop);
    // Having no picture is not the same as being given up on: the photo keeps its place, date and
    // camera.
    EXPECT_TRUE(item.no_preview);
    EXPECT_FALSE(item.given_up);
    EXPECT_EQ(item.date_text, "6 May 2024 07:08");
    EXPECT_EQ(item.camera, camera);
  }
}

// Each in a process of its own, whose ExifTools are its own.
TEST(ExifToolDeathTest, OneThatHangsIsEndedAndAnotherStarted) {
  // This style starts the test program again for the child, which runs the test from its
  // beginning, with a folder of its own and no ExifTool inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TempDir dir;
  write_bytes(dir / "SDIM0001.X3F", x3f_bytes(sd14));
  std::filesystem::create_directory(dir / "bin");
  // The shell replaces itself with sleep, so the process that was started is the one that hangs.
  // The path to sleep is absolute because PATH holds nothing but this folder at that point.
  write_file(dir / "bin/exiftool", "#!/bin/sh\nexec /bin/sleep 600\n");
  chmod((dir / "bin/exiftool").c_str(), 0755);
  // The first read has to come back empty-handed, the second, with the old PATH, has to start a
  // working ExifTool. Both changes to PATH happen in the child and end with it.
  EXPECT_EXIT(
      {
        const std::string path = std::getenv("PATH");
        setenv("PATH", (dir / "bin").c_str(), 1);
        const bool none = read_with_exiftool(dir / "SDIM0001.X3F").date_original.empty();
        setenv("PATH", path.c_str(), 1);
        const bool read = read_with_exiftool(dir / "SDIM0001.X3F").date_original == "2024:05:06 07:08:00";
        std::exit(none && read ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ExifToolDeathTest, NoneOutlivesTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The test runs again in the process that dies; it writes to this one's folder.
  std::optional<TempDir> own;
  const char* shared = std::getenv("QUILLMARK_TEST_FOLDER");
  // The first process makes the folder and puts its path in the environment. The child inherits
  // that and makes none, so being killed it leaves no folder behind.
  if (!shared) own.emplace(), setenv("QUILLMARK_TEST_FOLDER", own->str().c_str(), 1);
  const std::filesystem::path dir = shared ? shared : own->str();
  // The child lists its ExifTools in a file and closes it before the kill, as lines still in the
  // buffer would be lost.
  EXPECT_EXIT(
      {
        write_bytes(dir / "SDIM0001.X3F", x3f_bytes(sd14));
        read_with_exiftool(dir / "SDIM0001.X3F");
        std::ofstream out(dir / "pids");
        for (const std::string& pid : exiftool_children()) out << pid << '\n';
        out.close();
        // Killed, as a crash would end it: nothing of its own tidies up.
        raise(SIGKILL);
      },
      testing::KilledBySignal(SIGKILL), "");
  // Otherwise a repeated run in this process would take the deleted folder for one shared by a
  // parent.
  unsetenv("QUILLMARK_TEST_FOLDER");
  std::ifstream in(dir / "pids");
  std::vector<std::string> pids;
  for (std::string pid; in >> pid;) pids.push_back(pid);
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(pids.empty()) << "the reading started an ExifTool";
  for (const std::string& pid : pids) {
    // Waits up to 200 times 50 ms, ten seconds for each process, since an ExifTool may need a
    // moment to notice that its parent is gone.
    for (int i = 0; i < 200 && !gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(gone(pid)) << "ExifTool " << pid << " still runs";
  }
}
