#include "window/key_commands.h"

#include <gdk/gdk.h>

KeyCommand key_command(unsigned keyval, unsigned modifier_state, bool in_text_field) {
  if (modifier_state & GDK_CONTROL_MASK) {
    switch (keyval) {
      case GDK_KEY_o: return KeyCommand::OpenFolder;
      case GDK_KEY_z: return KeyCommand::Undo;
      case GDK_KEY_e: return KeyCommand::OpenWith;
      case GDK_KEY_t: return KeyCommand::Terminal;
      case GDK_KEY_k: return KeyCommand::CameraClocks;
      default: break;
    }
  }
  switch (keyval) {
    case GDK_KEY_Delete: return in_text_field ? KeyCommand::None : KeyCommand::Trash;
    // On a thumbnail Return opens it, as in every file manager: a batch
    // of the whole folder is one key away only where the names are typed.
    case GDK_KEY_Return:
      return in_text_field || (modifier_state & GDK_CONTROL_MASK) ? KeyCommand::Rename : KeyCommand::None;
    default: return KeyCommand::None;
  }
}
