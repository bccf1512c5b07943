#pragma once

#include <initializer_list>
#include <string>

// The program's texts go through gettext: _("...") for a text, N_("...") for
// one translated where it is shown; ngettext for counts.
#include <glib/gi18n.h>

// text with %1, %2, ... replaced by the values in order: a translation may
// put them where its language wants them.
std::string fill(std::string text, std::initializer_list<std::string> values);

// The count's form of a message in the user's language, %1 filled with n.
std::string counted(const char* one, const char* many, unsigned long n);

// n with the digits grouped as the user's language groups them ("2,000").
std::string grouped_number(unsigned long n);

// Binds the program's message catalogues: those beside the executable when
// it runs from its build folder, else the installed ones.
void init_translations();
