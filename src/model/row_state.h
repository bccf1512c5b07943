#pragma once

// What a batch will do to a row's name, as its label shows it.
enum class RowState { Conflict, Changed, Unchanged, Taken, NotAName, Unlisted };
