#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "names/file_identity.h"

// One prepared statement of a journal, finalized when it goes: every part of
// the journal binds and reads its values the same way.
class Statement {
public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Statement() { sqlite3_finalize(s); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s != nullptr; }
  sqlite3_stmt* get() { return s; }
  void bind(int i, long long v) { sqlite3_bind_int64(s, i, v); }
  void bind(int i, const std::string& v) {
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  // Without a copy: v must outlive the next step().
  void bind_lasting(int i, const std::string& v) {
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  void bind_text(int i, const char* v) { sqlite3_bind_text(s, i, v, -1, SQLITE_STATIC); }
  int step() { return s ? sqlite3_step(s) : SQLITE_ERROR; }
  void reset() { sqlite3_reset(s); }
  long long integer(int i) { return sqlite3_column_int64(s, i); }
  // A file's identity from five columns from first on: device, inode,
  // size, modification time and fingerprint.
  FileIdentity identity(int first) {
    FileIdentity id;
    id.device = static_cast<unsigned long long>(integer(first));
    id.inode = static_cast<unsigned long long>(integer(first + 1));
    id.size = integer(first + 2);
    id.mtime_ns = integer(first + 3);
    id.fingerprint = static_cast<std::uint64_t>(integer(first + 4));
    return id;
  }
  std::string blob(int i) {
    const void* p = sqlite3_column_blob(s, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
             : std::string();
  }
  std::string text(int i) {
    const unsigned char* p = sqlite3_column_text(s, i);
    return p ? reinterpret_cast<const char*>(p) : "";
  }

private:
  sqlite3_stmt* s = nullptr;
};
