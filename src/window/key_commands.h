#pragma once

// The commands that the window's keys run, decided without any widget.
enum class KeyCommand { None, OpenFolder, Undo, OpenWith, Terminal, Trash, Rename };

// Letters are compared as lower-case key values on purpose: Control+Shift+O
// (an upper-case key value) is not Control+O and passes on.
KeyCommand key_command(unsigned keyval, unsigned modifier_state);
