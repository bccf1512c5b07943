#include "loading/load_item.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "loading/decode_budget.h"
#include "loading/image_file.h"
#include "loading/thumbnail.h"
#include "metadata/exif_reader.h"
#include "metadata/photo_facts.h"

namespace {

FileKey key_of(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<long long>(st.st_size), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

FileKey key_of(const ImageFile& file) {
  return {file.device, file.inode, static_cast<long long>(file.size),
          file.mtime.tv_sec * 1000000000LL + file.mtime.tv_nsec};
}

// Fills what a full load reads from the file besides the thumbnail.
void fill_details(LoadedItem& item, const ImageFile& file, const ImageHeader& header) {
  item.width = header.width;
  item.height = header.height;
  item.file_size = file.size;
  item.key = key_of(file);
  PhotoFacts facts = photo_facts(read_exif_facts(file.bytes.data(), file.bytes.size()), file.mtime);
  item.date_key = facts.capture_key;
  item.date_text = std::move(facts.date_text);
  item.subsec = std::move(facts.subsec);
  item.camera = std::move(facts.camera);
  item.make = std::move(facts.make);
}

// Holds a share of the decode budget for the scope.
class BudgetShare {
public:
  BudgetShare(std::uint64_t bytes, const std::atomic<bool>& stop)
      : bytes(bytes), held(decode_budget().acquire(bytes, stop)) {}
  ~BudgetShare() {
    if (held) decode_budget().release(bytes);
  }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;
  const std::uint64_t bytes;
  const bool held;
};

}  // namespace

LoadedItem load_item(const std::string& path, int box, bool refresh, const KnownFiles* known,
                     const std::atomic<bool>& stop) {
  LoadedItem item;
  item.file_path = path;
  item.filename = std::filesystem::path(path).filename().string();
  item.is_refresh = refresh;
  item.given_up = true;
  if (known && !refresh && known->box == box) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      const auto it = known->items.find(key_of(st));
      if (it != known->items.end()) {
        LoadedItem again = it->second;
        again.file_path = item.file_path;
        again.filename = std::move(item.filename);
        again.is_refresh = false;
        again.given_up = false;
        again.scan.reset();
        return again;
      }
    }
  }
  try {
    std::optional<ImageFile> file = read_image_file(path);
    std::optional<ImageHeader> header;
    if (file) header = read_image_header(file->bytes);
    std::optional<Thumbnail> thumbnail;
    if (header) {
      // The bytes read count as well: they are held until the decode ends.
      const BudgetShare share(std::min<std::uint64_t>(decode_peak_bytes(*header, box) + file->bytes.size(),
                                                      decode_memory_limit),
                              stop);
      if (share.held) thumbnail = make_thumbnail(file->bytes, *header, box);
    }
    if (thumbnail) {
      item.thumbnail = thumbnail->pixbuf;
      if (!refresh) fill_details(item, *file, *header);
      item.given_up = false;
    }
  } catch (const std::exception&) {
  } catch (const Glib::Exception&) {
  }
  if (item.given_up) item.thumbnail.reset();
  return item;
}
