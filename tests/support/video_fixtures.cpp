/*
 * Makes video clips by composing ffmpeg shell commands, and builds maker-note text and raw files
 * for metadata tests. A clip takes one encode; a rotated one is encoded to an intermediate file
 * first, then copied to its final path with the turn added. Paths and metadata values are quoted
 * for the shell, and a failing ffmpeg run throws.
 */
#include "support/video_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  // Single quotes cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

void write_clip(const std::string& path, const ClipSpec& clip) {
  const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
  const std::string seconds = std::to_string(clip.seconds);
  std::string source = "testsrc=size=" + size + ":rate=25:duration=" + seconds;
  // The black second counts towards the length: a 2 second clip is 1 second of black and 1 of
  // pattern, so this needs a clip longer than 1 second.
  if (clip.black_first_second)
    source = "color=c=black:s=" + size + ":r=25:d=1[a];testsrc=size=" + size + ":rate=25:duration=" +
             std::to_string(clip.seconds - 1) + "[b];[a][b]concat=n=2:v=1";
  std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i " + quoted(source) + " -c:v " + clip.codec +
                        " -pix_fmt yuv420p";
  if (clip.codec == "libx264" || clip.codec == "libx265") command += " -preset ultrafast";
  if (clip.codec == "libx265") command += " -x265-params log-level=none";
  const auto tag = [&](const char* key, const std::optional<std::string>& value) {
    if (value) command += " -metadata " + quoted(std::string(key) + "=" + *value);
  };
  tag("creation_time", clip.creation_time);
  tag("com.apple.quicktime.creationdate", clip.apple_date);
  tag("com.apple.quicktime.content.identifier", clip.content_id);
  tag("com.apple.quicktime.make", clip.make);
  tag("com.apple.quicktime.model", clip.model);
  // Without this flag the MOV and MP4 muxers drop keys they do not know, such as the
  // com.apple.quicktime ones.
  if (clip.apple_date || clip.content_id || clip.make || clip.model) command += " -movflags use_metadata_tags";
  std::string out = path;
  if (clip.rotate != 0) {
    // The turn goes into the stream's display matrix on a copy, as phones write it.
    out = path + ".unturned.mov";
  }
  // The container by the extension, whatever its letters' case.
  std::string lower = path.substr(path.rfind('.') + 1);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // An extension not listed here, mp4 included, gives an MP4.
  const std::string format = lower == "mov" ? "mov" : lower == "mkv" ? "matroska" : lower == "webm" ? "webm"
                             : lower == "avi" ? "avi" : lower == "mts" || lower == "m2ts" ? "mpegts" : "mp4";
  // The intermediate is MOV whatever the final container; the copy below converts it.
  command += " -f " + (clip.rotate != 0 ? std::string("mov") : format) + " " + quoted(out);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg could not write " + path);
  if (clip.rotate != 0) {
    const std::string turn = "ffmpeg -nostdin -loglevel error -y -i " + quoted(out) +
                             " -c copy -metadata:s:v:0 rotate=" + std::to_string(clip.rotate);
    std::string copy = turn;
    for (const auto& [key, value] : {std::pair{"creation_time", clip.creation_time}}) {
      if (value) copy += " -metadata " + quoted(std::string(key) + "=" + *value);
    }
    copy += " -f " + format + " " + quoted(path);
    const int done = std::system(copy.c_str());
    // The intermediate goes before the status is checked, so a failed turn leaves none behind.
    std::remove(out.c_str());
    if (done != 0) throw std::runtime_error("ffmpeg could not turn " + path);
  }
}

std::string apple_maker_note(const std::string& id) {
  std::vector<unsigned char> note = {'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0, 0, 1, 'M', 'M', 0, 1};
  // Appends the low n bytes of v, highest first: 0x0011 in 2 bytes becomes 0, 17.
  const auto be = [&](std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) note.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  // The count includes the terminating zero, so an id of 36 characters gives 37.
  const auto count = static_cast<std::uint32_t>(id.size() + 1);
  be(0x0011, 2);
  be(2, 2);  // ASCII
  be(count, 4);
  // The offset counts from the note's first byte: 16 bytes of header and entry count, a 12 byte
  // entry and a 4 byte link make 32. Adding an entry or changing the header moves it.
  be(32, 4);  // after the directory and its next-directory link
  be(0, 4);
  for (char c : id) note.push_back(static_cast<unsigned char>(c));
  note.push_back(0);
  std::string text;
  for (unsigned char b : note) text += (text.empty() ? "" : " ") + std::to_string(b);
  return text;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
