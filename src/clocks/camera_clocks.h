#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One camera body as a folder knows it: its make, model and serial number
// as the photos' EXIF says, and the clock offset the user gave it.
struct Camera {
  std::string id;  // camera_id() of the three
  std::string make, model, serial;
  std::string zone;  // OffsetTimeOriginal of its photos, "+02:00", where they carry one
  long long offset = 0;  // seconds added to its photos' times
};

// The key a camera's offset is kept under: make, model and serial; empty
// for photos that name no camera, which form one group.
std::string camera_id(const std::string& make, const std::string& model, const std::string& serial);

// The names the user reads, one per camera, in the cameras' order: the
// model (with its maker where the model does not say it), and the serial's
// last digits when two bodies share a model; "No camera" for the group of
// photos without one.
std::vector<std::string> camera_names(const std::vector<Camera>& cameras);

// The cameras of the folder shown and their offsets. Photos point at their
// camera by its number here, given as they come in; offsets kept from an
// earlier run wait for their camera to turn up.
class CameraClocks {
public:
  // Another folder: no cameras, no offsets.
  void clear();
  // The number of the photo's camera, added when it is new.
  std::uint32_t camera_of(const std::string& make, const std::string& model, const std::string& serial,
                          const std::string& zone = {});
  const std::vector<Camera>& cameras() const { return known; }
  // Milliseconds, the scale of the capture keys.
  long long offset_ms(std::uint32_t camera) const {
    return camera < known.size() ? known[camera].offset * 1000 : 0;
  }
  // Whether the offset changed.
  bool set_offset(std::uint32_t camera, long long seconds);
  // Offsets as kept, by camera id: for cameras already known and those to come.
  void take_kept(const std::vector<std::pair<std::string, long long>>& offsets);
  // Every offset other than none, by camera id: what is kept and recorded.
  std::vector<std::pair<std::string, long long>> offsets() const;

private:
  std::vector<Camera> known;
  std::unordered_map<std::string, std::uint32_t> by_id;
  std::unordered_map<std::string, long long> kept;  // of cameras not seen yet
};
