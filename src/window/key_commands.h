#pragma once

// The commands that the window's keys run, decided without any widget.
enum class KeyCommand { None, OpenFolder, Undo, OpenWith, Terminal, Trash, Rename, CameraClocks };

// Letters are compared as lower-case key values on purpose: Control+Shift+O
// (an upper-case key value) is not Control+O and passes on.
// In a text field Delete edits the text, with any modifiers; Return
// applies the names there, and Control+Return anywhere; the Control letters
// run their commands everywhere.
KeyCommand key_command(unsigned keyval, unsigned modifier_state, bool in_text_field = false);
