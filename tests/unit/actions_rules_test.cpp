/*
 * Checks small decision rules without opening a window: quoting a folder for the terminal
 * launcher, mapping keys to commands, choosing a frame's grey, wording the trash question and
 * recognising a trashed file. Most are tables of inputs and expected results, so a new rule
 * usually means a new row. The trash identity test alone touches the disk, taking a real file's
 * status and altering one field at a time.
 */
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <glibmm/shell.h>

#include "actions/terminal_command.h"
#include "render/cell_renderer_frame.h"
#include "actions/trash_restore.h"
#include "support/temp_dir.h"
#include "window/key_commands.h"

TEST(TerminalCommand, OneArgumentWhateverTheFolderHolds) {
  for (std::string folder : {"/tmp/plain", "/tmp/with space", "/tmp/it's", "/tmp/\"q\"",
                             "/tmp/back\\slash", "/tmp/$HOME", "/tmp/100%", "/tmp/%f%u",
                             "/tmp/new\nline", "/tmp/`cmd`;rm"}) {
    std::string line = terminal_command_line(folder);
    ASSERT_EQ(line.rfind("gnome-terminal ", 0), 0u);
    // The launcher turns %% back into %, then splits like a shell.
    std::string unescaped;
    // A folder ending in 100% must arrive here as 100%%: the first sign is kept and the second
    // skipped. A lone percent sign fails at once, since the launcher could take it for a field
    // code, as with the %f%u folder.
    for (std::size_t i = 0; i < line.size(); ++i) {
      unescaped += line[i];
      if (line[i] == '%') {
        ASSERT_LT(i + 1, line.size()) << folder;
        ASSERT_EQ(line[i + 1], '%') << folder;
        ++i;
      }
    }
    std::vector<std::string> argv = Glib::shell_parse_argv(unescaped);
    // Exactly two words, the program and one option, show that blanks, quotes, newlines and the
    // semicolon in the folder split nothing.
    ASSERT_EQ(argv.size(), 2u) << folder;
    EXPECT_EQ(argv[1], "--working-directory=" + folder);
  }
}

TEST(KeyCommands, SixKeys) {
  struct Case { unsigned key, state; KeyCommand command; } cases[] = {
      {GDK_KEY_o, GDK_CONTROL_MASK, KeyCommand::OpenFolder},
      {GDK_KEY_z, GDK_CONTROL_MASK, KeyCommand::Undo},
      {GDK_KEY_e, GDK_CONTROL_MASK | GDK_MOD1_MASK, KeyCommand::OpenWith},
      {GDK_KEY_t, GDK_CONTROL_MASK, KeyCommand::Terminal},
      {GDK_KEY_k, GDK_CONTROL_MASK, KeyCommand::CameraClocks},
      {GDK_KEY_Delete, 0, KeyCommand::Trash},
      {GDK_KEY_Delete, GDK_CONTROL_MASK, KeyCommand::Trash},
      {GDK_KEY_Return, 0, KeyCommand::None},  // the grid opens the photo
      {GDK_KEY_Return, GDK_SHIFT_MASK, KeyCommand::None},
      {GDK_KEY_Return, GDK_CONTROL_MASK, KeyCommand::Rename},
      {GDK_KEY_O, GDK_CONTROL_MASK | GDK_SHIFT_MASK, KeyCommand::None},
      {GDK_KEY_O, GDK_CONTROL_MASK | GDK_LOCK_MASK, KeyCommand::None},
      {GDK_KEY_o, 0, KeyCommand::None},
      {GDK_KEY_KP_Enter, 0, KeyCommand::None},
      {GDK_KEY_BackSpace, GDK_CONTROL_MASK, KeyCommand::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_command(c.key, c.state), c.command) << std::hex << c.key << " " << c.state;
}

TEST(KeyCommands, TextFieldsKeepTheirKeys) {
  // With the third argument true the focus is in a text field. Delete then stays with the field
  // under every modifier tried, while plain Return, left to the grid in the test above, renames.
  // The Control shortcuts listed work in both places.
  struct Case { unsigned key, state; KeyCommand command; } cases[] = {
      {GDK_KEY_Delete, 0, KeyCommand::None},
      {GDK_KEY_Delete, GDK_CONTROL_MASK, KeyCommand::None},
      {GDK_KEY_Delete, GDK_SHIFT_MASK, KeyCommand::None},
      {GDK_KEY_Return, 0, KeyCommand::Rename},
      {GDK_KEY_BackSpace, 0, KeyCommand::None},
      {GDK_KEY_z, GDK_CONTROL_MASK, KeyCommand::Undo},
      {GDK_KEY_o, GDK_CONTROL_MASK, KeyCommand::OpenFolder},
      {GDK_KEY_t, GDK_CONTROL_MASK, KeyCommand::Terminal},
      {GDK_KEY_k, GDK_CONTROL_MASK, KeyCommand::CameraClocks},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_command(c.key, c.state, true), c.command) << std::hex << c.key << " " << c.state;
}

TEST(FrameGrey, LightFrameOnDarkBackgrounds) {
  // The comparisons are exact, so the function has to return these very constants, not values
  // computed close to them.
  EXPECT_EQ(CellRendererFrame::frame_grey(1, 1, 1), 0.5);
  EXPECT_EQ(CellRendererFrame::frame_grey(0, 0, 0), 0.8);
  // Exactly half grey still counts as dark and gets the light frame. The next colour is barely
  // brighter, with a mean of about 0.503, and gets the darker one although its blue is below half.
  EXPECT_EQ(CellRendererFrame::frame_grey(0.5, 0.5, 0.5), 0.8);
  EXPECT_EQ(CellRendererFrame::frame_grey(0.6, 0.5, 0.41), 0.5);
}

TEST(TrashQuestion, SaysHowManyAndWhichForAFew) {
  EXPECT_EQ(trash_question_detail({"a.jpg"}),
            "Move 1 checked image to the trash?\n\u201ca.jpg\u201d\nUndo brings them back from the trash.");
  const std::vector<std::string> five{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"};
  EXPECT_EQ(trash_question_detail(five),
            "Move 5 checked images to the trash?\n\u201c1.jpg\u201d, \u201c2.jpg\u201d, \u201c3.jpg\u201d, "
            "\u201c4.jpg\u201d, \u201c5.jpg\u201d\nUndo brings them back from the trash.");
  // The names are left out for 299 files. These cases show five names listed in full, but do not
  // fix where between 5 and 299 the list stops.
  EXPECT_EQ(trash_question_detail(std::vector<std::string>(299, "x.jpg")),
            "Move 299 checked images to the trash?\nUndo brings them back from the trash.");
}

TEST(TrashedFile, KnownByItsInodeSizeAndTimeAndNeverALink) {
  TempDir dir;
  write_file(dir / "a.jpg", "photo");
  TrashAction went;
  ASSERT_TRUE(trash_action_for(dir / "a.jpg", went));
  // lstat describes the entry itself and does not follow a link, which the link case below depends
  // on.
  struct stat entry {};
  ASSERT_EQ(::lstat((dir / "a.jpg").c_str(), &entry), 0);
  EXPECT_TRUE(is_trashed_file(went, entry));
  struct Case {
    const char* what;
    void (*change)(struct stat&);
  } cases[] = {
      {"a link that took the freed inode", [](struct stat& s) { s.st_mode = S_IFLNK | 0777; }},
      {"another size", [](struct stat& s) { ++s.st_size; }},
      {"another time", [](struct stat& s) { ++s.st_mtim.tv_nsec; }},
      {"another inode", [](struct stat& s) { ++s.st_ino; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so a refusal can only come from the one field it
    // changed.
    struct stat changed = entry;
    c.change(changed);
    EXPECT_FALSE(is_trashed_file(went, changed)) << c.what;
  }
  TrashAction older = went;  // journaled without a size: known by its inode
  // A size of -1 means none was recorded, so a differing size must not rule the file out. Inode
  // and time are left as they were and still match.
  older.size = -1;
  struct stat resized = entry;
  ++resized.st_size;
  EXPECT_TRUE(is_trashed_file(older, resized));
}
