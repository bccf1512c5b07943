#pragma once

// What a batch will do to a row's name, as its label shows it. Shared: the
// pattern's fields gave it the name of a photo before it, and it gets a
// suffix as the pattern means it to (a burst under {date:%Y%m%d_%H%M%S}).
// NotOnDisk: a name the folder's disk cannot hold (a ':' on a FAT card).
enum class RowState { Conflict, Changed, Unchanged, Taken, NotAName, Unlisted, Shared, NotOnDisk };
