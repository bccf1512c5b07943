#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gdkmm/pixbuf.h>

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails), which
// file managers and photo browsers fill and read: a PNG per file and size,
// named by the MD5 of the file's URI and valid while its Thumb::URI and
// Thumb::MTime match the file.

// The folder of the cache.
std::string thumbnail_cache_root();

// The size of the cache's class that serves a thumbnail of box: the
// smallest of 128, 256, 512 and 1024 at least as large; 0 above them.
int thumbnail_class_for(int box);

// The thumbnail of the file at path, last modified at mtime (seconds), from
// the smallest class that holds one at least box on its longer side,
// scaled to box. Every cache file is outside input: bounded in bytes and
// pixels, decoded by the PNG loader alone.
Glib::RefPtr<Gdk::Pixbuf> read_cached_thumbnail(const std::string& path, long long mtime, int box);

// Writes thumbnail as the file's entry in the class of its size: PNG with
// Thumb::URI, Thumb::MTime and Thumb::Size, mode 0600, under a temporary
// name first. False when it could not be written.
bool write_cached_thumbnail(const std::string& path, long long mtime, unsigned long long size,
                            const Glib::RefPtr<Gdk::Pixbuf>& thumbnail, int thumbnail_class);

// Files our decoders gave up on, kept under fail/quillmark/ as the cache
// standard asks, so that the next load does not try again.
void record_thumbnail_failure(const std::string& path, long long mtime);
bool thumbnail_failed_before(const std::string& path, long long mtime);

// After renames (old path, new path): each file's cached thumbnails move to
// its new name, so that they stay valid for every program.
void move_cached_thumbnails(const std::vector<std::pair<std::string, std::string>>& renames);

// The cache's name of a file: its URI, and the PNG's name in a class.
std::string thumbnail_uri(const std::string& path);
std::string cached_thumbnail_path(const std::string& uri, int thumbnail_class);
