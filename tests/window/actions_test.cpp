/*
 * Runs the window's actions for real: starting a terminal, opening a file or choosing a program
 * for it, moving checked images to the trash and undoing that. Tests fill a temporary folder, load
 * it into the window, act, and then look at the disk, the rows, the status text or the arguments a
 * started program recorded. A dialog is answered by a DialogResponder, which has to exist before
 * the action that opens the dialog. Started programs record later than the call returns, so tests
 * wait for the record. The trash and the records lie outside the temporary folder and are shared,
 * so they are cleared before a test begins.
 */
#include <filesystem>
#include <set>

#include "support/desktop_env.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

// With the error code a trash folder that does not exist yet gives an empty set instead of an
// exception.
std::set<std::string> trashed() {
  std::set<std::string> s;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(trash_files_dir(), ec)) s.insert(e.path().filename().string());
  return s;
}

// Removes the whole trash, files and their .trashinfo records together, so that neither half is
// left without the other.
void empty_trash() {
  std::error_code ec;
  fs::remove_all(test_root() + "/data/Trash", ec);
}

void respond(GtkWidget* dialog, int response) { gtk_dialog_response(GTK_DIALOG(dialog), response); }

// Searches depth first and returns the first tree view met, or null. GTK hands over the list of
// children but not the widgets in it, so g_list_free is all the cleaning up it needs.
GtkWidget* find_tree_view(GtkWidget* w) {
  if (GTK_IS_TREE_VIEW(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = find_tree_view(GTK_WIDGET(l->data));
  g_list_free(children);
  return found;
}

// Clicks the named application in the chooser's list, as a user would.
bool pick_application(GtkWidget* dialog, const std::string& desktop_id) {
  GtkWidget* view = find_tree_view(dialog);
  if (!view) return false;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
  GtkTreeIter iter;
  for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
    // gtk_tree_model_get_value sets the type itself and needs a zeroed value to start from.
    GValue value = G_VALUE_INIT;
    gtk_tree_model_get_value(model, &iter, 0, &value);
    GObject* object = G_VALUE_HOLDS_OBJECT(&value) ? static_cast<GObject*>(g_value_get_object(&value)) : nullptr;
    // A row whose first column holds something other than an application just fails to match. The
    // comparison has to come before the unset, which gives up the value's reference to the object.
    const bool match = object && G_IS_APP_INFO(object) && desktop_id == g_app_info_get_id(G_APP_INFO(object));
    g_value_unset(&value);
    if (match) {
      gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &iter);
      return true;
    }
  }
  // False also covers a list that is not filled yet, so a caller can try again.
  return false;
}

}  // namespace

// GIO refuses to trash on file systems it counts as the system's own
// (tmpfs, overlays); the tests then cannot show anything about the trash.
std::string trash_unavailable() {
  // Gives the reason why trashing fails, or an empty string when it works. It trashes a real file
  // in a TempDir because the answer depends on the file system the tests' own folders are on.
  TempDir dir;
  write_file(dir / "probe.jpg", "x");
  GError* error = nullptr;
  GFile* file = g_file_new_for_path((dir / "probe.jpg").c_str());
  const bool ok = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  std::string why;
  if (!ok) why = std::string("no trash for ") + dir.str() + ": " + (error ? error->message : "unknown");
  if (error) g_error_free(error);
  // A probe that worked now lies in the trash and would turn up in trashed().
  empty_trash();
  return why;
}

class ActionsTest : public WindowTest {
protected:
  void SetUp() override {
    // The base sets up first; then whatever an earlier test left in the records and the trash is
    // dropped.
    WindowTest::SetUp();
    clear_recorded("viewer");
    clear_recorded("terminal");
    empty_trash();
  }
};

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would end
// the helper and the test would run on.
#define TRASH_OR_SKIP()                                        \
  if (const std::string why = trash_unavailable(); !why.empty()) \
  GTEST_SKIP() << why

// The names hold blanks, quotes, a backslash, a newline, percent codes and shell syntax. The path
// must arrive as one unchanged argument: a folder called "$HOME and $(id)" is passed with those
// very characters.
TEST_F(ActionsTest, TerminalGetsExactlyTheFolder) {
  w().launch_terminal();  // no folder yet: nothing starts
  drain_main_loop();
  EXPECT_TRUE(recorded_args("terminal").empty());
  TempDir parent;
  for (std::string name : {"plain", "with blank", "it's", "say \"hi\"", "back\\slash", "$HOME and $(id)",
                           "100% %f %u", "new\nline", "`x`;&|<>*?"}) {
    const std::string folder = parent / name;
    fs::create_directory(folder);
    load(folder);
    // Without this the record of the previous folder would end the wait below at once.
    clear_recorded("terminal");
    w().launch_terminal();
    WAIT_FOR(!recorded_args("terminal").empty());
    EXPECT_EQ(recorded_args("terminal"), (std::vector<std::string>{"--working-directory=" + folder}))
        << name;
  }
}

TEST_F(ActionsTest, ActivationOpensTheVeryFile) {
  TempDir dir;
  for (const char* n : {"one two.jpg", "hash#tag.png", "per%cent.jpg", "plain.jpg"}) write_image(dir / n);
  load(dir.str());
  w().on_selection_change(false);  // unchecked images open as well
  // Compared with the row's own path, so the test holds in whatever order the rows are sorted. A
  // percent or hash sign would show a path that was escaped as a URI on the way.
  for (std::size_t i = 0; i < rows().size(); ++i) {
    clear_recorded("viewer");
    w().on_item_activated(Gtk::TreePath(std::to_string(i)));
    WAIT_FOR(!recorded_args("viewer").empty());
    EXPECT_EQ(recorded_args("viewer"), (std::vector<std::string>{row(i).path}));
  }
  w().on_item_activated(Gtk::TreePath("99"));  // names no row: nothing
}

TEST_F(ActionsTest, OpenWithOffersOnlyTheFirstCheckedImage) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  load(dir.str());
  {
    w().on_selection_change(false);
    // Expected to stay unused. It cancels a dialog that opens against expectation, so the test can
    // go on and fail at the check below.
    DialogResponder none([](GtkWidget* d) { respond(d, GTK_RESPONSE_CANCEL); });
    w().on_open_with_clicked();
    drain_main_loop();
    EXPECT_FALSE(none.seen());
  }
  // All boxes are off at this point, so the two toggles check b and c, and b is the first in row
  // order.
  w().on_cell_toggled("1");
  w().on_cell_toggled("2");
  std::string offered;
  {
    DialogResponder cancel([&](GtkWidget* d) {
      GFile* f = nullptr;
      // g_object_get returns a new reference and g_file_get_path a new string; both are released
      // here.
      g_object_get(d, "gfile", &f, nullptr);
      char* p = g_file_get_path(f);
      offered = p;
      g_free(p);
      g_object_unref(f);
      respond(d, GTK_RESPONSE_CANCEL);
    });
    w().on_open_with_clicked();
    EXPECT_EQ(cancel.times(), 1);
  }
  EXPECT_EQ(offered, dir / "b.jpg");
  // Gives a program started despite the cancel a chance to run before the record is checked.
  drain_main_loop();
  EXPECT_TRUE(recorded_args("viewer").empty());
  {
    DialogResponder ok([&](GtkWidget* d) {
      // The chooser fills its list after it shows.
      EXPECT_TRUE(run_until([&] { return pick_application(d, "quillmark-test-viewer.desktop"); }));
      respond(d, GTK_RESPONSE_OK);
    });
    w().on_open_with_clicked();
    EXPECT_EQ(ok.times(), 1);
  }
  WAIT_FOR(!recorded_args("viewer").empty());
  EXPECT_EQ(recorded_args("viewer"), (std::vector<std::string>{dir / "b.jpg"}));
}

TEST_F(ActionsTest, TrashMovesExactlyTheCheckedImages) {
  TRASH_OR_SKIP();
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  load(dir.str());
  // Loading leaves the images checked, so a toggle unchecks. Rows 0 and 3 off leave b, c and e:
  // two neighbours and one apart, which would show up row numbers that shift while rows are
  // removed.
  w().on_cell_toggled("0");  // a stays
  w().on_cell_toggled("3");  // d stays; b and c are adjacent
  {
    DialogResponder yes([](GtkWidget* d) {
      char* text = nullptr;
      g_object_get(d, "text", &text, nullptr);
      EXPECT_STREQ(text, "Move to Trash?");
      g_free(text);
      g_object_get(d, "secondary-text", &text, nullptr);
      EXPECT_STREQ(text, "Move 3 checked images to the trash?\n\u201cb.jpg\u201d, \u201cc.jpg\u201d, "
                         "\u201ce.jpg\u201d\nUndo brings them back from the trash.");
      g_free(text);
      respond(d, GTK_RESPONSE_YES);
    });
    trash();
    EXPECT_EQ(yes.times(), 1);
  }
  EXPECT_EQ(trashed(), (std::set<std::string>{"b.jpg", "c.jpg", "e.jpg"}));
  for (const char* n : {"b.jpg", "c.jpg", "e.jpg"}) {
    EXPECT_FALSE(fs::exists(dir / n));
    // The .trashinfo record holds the path a file came from, which is needed to put it back.
    EXPECT_TRUE(fs::exists(trash_info_dir() + "/" + n + ".trashinfo")) << n;
  }
  EXPECT_EQ(filenames(), (std::vector<std::string>{"a.jpg", "d.jpg"}));
  EXPECT_NE(markups()[0].find(">a.jpg<"), std::string::npos);  // labels follow at once
}

TEST_F(ActionsTest, TrashAnsweredNoOrClosedChangesNothing) {
  TRASH_OR_SKIP();
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg"}) write_image(dir / n);
  load(dir.str());
  // GTK_RESPONSE_DELETE_EVENT is what GTK reports when a dialog is closed without pressing a
  // button.
  for (int answer : {GTK_RESPONSE_NO, GTK_RESPONSE_DELETE_EVENT}) {
    DialogResponder r([&](GtkWidget* d) { respond(d, answer); });
    trash();
    EXPECT_EQ(r.times(), 1);
  }
  w().on_selection_change(false);
  {
    DialogResponder yes([](GtkWidget* d) { respond(d, GTK_RESPONSE_YES); });
    trash();
    EXPECT_EQ(yes.times(), 0);  // nothing checked: nothing to ask
  }
  EXPECT_EQ(status_text(), "No image is checked: nothing was moved to the trash.");
  EXPECT_TRUE(trashed().empty());
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_TRUE(p().undo_stack.empty());
}

TEST_F(ActionsTest, TrashStopsAtAFileDeletedMeanwhile) {
  TRASH_OR_SKIP();
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  load(dir.str());
  // Deleted after the load, so b still has a row and is still checked when the trash reaches it.
  fs::remove(dir / "b.jpg");
  DialogResponder yes([](GtkWidget* d) { respond(d, GTK_RESPONSE_YES); });
  trash();
  // The files go in row order: a is moved, b fails, and c is not tried. The rows of b and c stay.
  EXPECT_EQ(trashed(), (std::set<std::string>{"a.jpg"}));
  EXPECT_TRUE(fs::exists(dir / "c.jpg"));
  EXPECT_EQ(filenames(), (std::vector<std::string>{"b.jpg", "c.jpg"}));
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_TRUE(row(0).selected);
  // rfind from position 0 tests for a prefix; what follows the colon is the reason for the failure
  // and is not compared.
  EXPECT_EQ(status_text().rfind("Moved 1 image to the trash. \u201cb.jpg\u201d could not be moved to the trash: ", 0), 0u)
      << status_text();
  ASSERT_EQ(p().undo_stack.size(), 1u);  // the one that went can come back
  undo();
  EXPECT_TRUE(fs::exists(dir / "a.jpg"));
}

TEST_F(ActionsTest, UndoBringsTrashedImagesBackWithoutOverwriting) {
  TRASH_OR_SKIP();
  TempDir dir;
  // The text names the file, so after the undo the content tells which file came back under which
  // name.
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) write_file(dir / n, std::string("photo ") + n);
  write_image(dir / "keep.jpg");
  p().sort_combo.set_active(1);
  load(dir.str());
  ASSERT_EQ(rows().size(), 1u);  // the text files are no images: make them rows by hand
  // Clears the row of keep.jpg, so the four rows added by hand are the whole list.
  p().photos.take_all();
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    Photo photo;
    photo.path = dir / n;
    photo.filename = n;
    p().photos.append(std::move(photo));
  }
  {
    DialogResponder yes([](GtkWidget* d) { respond(d, GTK_RESPONSE_YES); });
    trash();
  }
  EXPECT_EQ(trashed(), (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(status_text(), "Moved 4 images to the trash. Undo brings them back.");
  EXPECT_TRUE(p().undo_button.get_sensitive());
  write_file(dir / "b.jpg", "a newer b");  // the name was taken meanwhile
  fs::remove(fs::path(trash_files_dir()) / "c.jpg");  // emptied from the trash
  // File and record both go, as when a trash is emptied.
  fs::remove(fs::path(trash_info_dir()) / "c.jpg.trashinfo");
  undo();
  EXPECT_EQ(read_file(dir / "a.jpg"), "photo a.jpg");
  EXPECT_EQ(read_file(dir / "b.jpg"), "a newer b");
  EXPECT_EQ(read_file(dir / "b_1.jpg"), "photo b.jpg");
  EXPECT_EQ(read_file(dir / "d.jpg"), "photo d.jpg");
  EXPECT_FALSE(fs::exists(dir / "c.jpg"));
  EXPECT_TRUE(trashed().empty());
  EXPECT_FALSE(fs::exists(fs::path(trash_info_dir()) / "a.jpg.trashinfo"));
  // Of four trashed images c is gone, which leaves a, b and d brought back; b is the one renamed,
  // to b_1.jpg, because the newer b keeps its name.
  EXPECT_EQ(status_text(),
            "Brought back 3 images from the trash. 1 image got a new name with a suffix: the old one was "
            "taken. 1 image is no longer in the trash.");
  // The step is used up even though c could not be brought back.
  EXPECT_TRUE(p().undo_stack.empty());
  EXPECT_FALSE(p().undo_button.get_sensitive());
}

TEST_F(ActionsTest, UndoOfATrashKeepsTheCheckBoxesTheUserLeft) {
  TRASH_OR_SKIP();
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  load(dir.str());
  // Unchecks a and b, so c, d and e go to the trash.
  w().on_cell_toggled("0");
  w().on_cell_toggled("1");
  {
    DialogResponder yes([](GtkWidget* d) { respond(d, GTK_RESPONSE_YES); });
    trash();
  }
  ASSERT_EQ(filenames(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  undo();
  // The undo reloads the folder in the background; the row count makes sure the wait does not end
  // on the old two rows.
  WAIT_FOR(load_finished() && rows().size() == 5);
  std::vector<std::pair<std::string, bool>> checks;
  for (const RowView& r : rows()) checks.emplace_back(r.filename, r.selected);
  // A plain load would check all five. Here a and b stay unchecked, while c, d and e return
  // checked as they were when they left.
  EXPECT_EQ(checks, (std::vector<std::pair<std::string, bool>>{
                        {"a.jpg", false}, {"b.jpg", false}, {"c.jpg", true}, {"d.jpg", true}, {"e.jpg", true}}));
}
