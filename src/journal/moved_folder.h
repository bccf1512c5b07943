#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A folder renamed or moved between two runs keeps its history: its journal
// is found again by the folder's device, inode number and birth time.

// "device:inode:birth" of a folder, as its journal keeps it (no birth where
// the disk keeps none); empty when it cannot be read.
std::string folder_identity(const std::string& folder);

// Marks the journal's file with its folder and that folder's identity
// (extended attributes), so that a search reads them without opening it.
void mark_journal(const std::filesystem::path& journal, const std::string& folder, const std::string& identity);

// Of the journals in state, the one whose folder had this identity and
// whose recorded path is no longer that folder, or (on a card, which numbers
// folders anew at each mount) a folder of the same parent whose path is
// gone; and some of whose newest batch's files are in folder, untouched.
// Its path, or none.
std::optional<std::filesystem::path> journal_of_moved_folder(const std::filesystem::path& state,
                                                            const std::string& folder);

struct sqlite3;

// Whether some file of the journal's newest batch is in folder, under its
// name before or after the batch, untouched since (still_the_file: its
// inode, size and time; or its size and fingerprint on a card).
bool holds_files_of(sqlite3* db, const std::string& folder);

// Whether the journal kept at folder's path is another folder's, which was
// moved away and left the path to a new one: its device and inode are not
// this folder's (a card mounted again may renumber them), it has batches,
// and none of their files is here.
bool belongs_elsewhere(sqlite3* db, const std::string& folder);

// Moves the journal at from to to, recording folder as its folder now.
bool adopt_journal(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& folder);
