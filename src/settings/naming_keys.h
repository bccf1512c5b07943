#pragma once

#include <string>

#include <glib.h>

#include "settings/naming_choice.h"

// A naming choice as keys of one group of a key file, written and read
// alike for the settings and the presets ("NamingMode=Sequential",
// "Pattern=…", "Extension=Lower", …).
void put_naming(GKeyFile* file, const char* group, const NamingChoice& naming);

// A text key's value into out when it is plain text; false, with why, when
// it is there and not; true and out untouched when it is not there.
bool take_text(GKeyFile* file, const char* group, const char* key, std::string& out, std::string& why);

// Reads the keys of naming that are there into naming; numbers out of range
// or unreadable leave theirs. False, with why in plain words, when a text is
// not plain text or the mode or extension is not one this program knows.
bool take_naming(GKeyFile* file, const char* group, NamingChoice& naming, std::string& why);
