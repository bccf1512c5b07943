#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <stack>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "journal/rename_journal.h"
#include "loading/folder_scan.h"
#include "names/companions.h"
#include "names/name_set.h"
#include "renaming/undo_step.h"

// An image's companions, by its name, and the end of its information line
// that says so.
struct ImageCompanions {
  Companions files;
  std::string note;
};

// What the window knows of the folder it shows: what its listing said,
// what its load has still to bring, what a batch puts back after the
// reload, and the history of batches that Undo walks back. A load fills
// it; previews, batches, undos and the trash read it.
struct FolderSession {
  std::string folder;
  // Every entry of the folder as last listed, for the names a batch leaves.
  FolderNames names;
  std::unordered_map<std::string, ImageCompanions> companions;
  int other_files = 0;      // listed, and not shown
  int companion_files = 0;  // shown with their photos
  std::vector<std::string> without_preview;  // photos shown with a stand-in, by name
  bool windows_names = false;  // its disk refuses what Windows refuses (FAT, exFAT, shares)

  // The load: its listing, the paths that have not come back yet (so that
  // a zoom in the middle of it can resume it), and its progress.
  std::shared_ptr<const FolderScan> scan;
  std::unordered_set<std::string> pending;
  bool scan_pending = false;  // the listing has not come back yet
  bool announce_pending = false;  // a folder opened anew says what it shows once in
  std::atomic<int> items_total{0};
  std::atomic<int> items_done{0};
  // Rows' places and check boxes before a batch, by their paths after it.
  std::unordered_map<std::string, std::pair<int, bool>> rows_to_restore;
  // Names the window's own trash took away since the folder was listed.
  std::unordered_set<std::string> gone_since_listing;

  // The batches Undo walks back, newest on top; the journal keeps those of
  // journal_folder on disk.
  std::stack<UndoStep, std::deque<UndoStep>> undo_stack;
  RenameJournal journal;
  std::string journal_folder;
  // The names the camera gave the folder's renamed files, by their names
  // now, as the journal kept them when the load began.
  std::unordered_map<std::string, RenameJournal::CameraName> camera_names;
  bool camera_names_by_inode = true;  // the folder's disk keeps inode numbers, as its listing found

  // While a load runs, a batch would see only the rows loaded so far.
  bool loading() const { return scan_pending || items_total > 0 || !pending.empty(); }
  const ImageCompanions* companions_of(const std::string& image) const {
    const auto it = companions.find(image);
    return it == companions.end() ? nullptr : &it->second;
  }
};
