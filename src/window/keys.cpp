/*
 * Maps a key press in the window to one of its handlers. key_command decides from the key, the
 * modifiers and whether the focus takes text; true then ends the key's way, while false lets GTK
 * hand it on to the focused widget.
 */
#include "window/key_commands.h"
#include "window/renamer_window.h"

bool RenamerWindow::on_window_key_press(GdkEventKey* event) {
  // Entries and spin buttons are the editables: Delete there edits text.
  GtkWidget* focus = gtk_window_get_focus(gobj());
  const bool in_text_field = focus && GTK_IS_EDITABLE(focus);
  // Tested before the table, which has no Escape: with no batch running the key passes on.
  if (event->keyval == GDK_KEY_Escape && runner.running()) {
    on_cancel_clicked();
    return true;
  }
  switch (key_command(event->keyval, event->state, in_text_field)) {
    case KeyCommand::OpenFolder: on_open_folder_clicked(); return true;
    case KeyCommand::Undo: on_undo_clicked(); return true;
    case KeyCommand::OpenWith: on_open_with_clicked(); return true;
    case KeyCommand::Terminal: launch_terminal(); return true;
    case KeyCommand::Trash: on_delete_selected(); return true;
    case KeyCommand::Rename: on_rename_execute(); return true;
    case KeyCommand::CameraClocks: on_camera_clocks_clicked(); return true;
    case KeyCommand::None: break;
  }
  return false;
}
