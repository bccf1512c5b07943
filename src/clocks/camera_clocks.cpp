#include "clocks/camera_clocks.h"

#include <algorithm>
#include <map>

#include "metadata/photo_facts.h"
#include "names/i18n.h"

std::string camera_id(const std::string& make, const std::string& model, const std::string& serial) {
  if (make.empty() && model.empty() && serial.empty()) return {};
  // A unit separator cannot be in a tag's text as the reader trims it.
  return make + '\x1f' + model + '\x1f' + serial;
}

namespace {

std::string model_name(const Camera& c) {
  if (c.model.empty()) return c.make;
  if (model_says_make(c.model, c.make)) return c.model;
  // "SONY" and "NIKON CORPORATION" name their maker in capitals: its first word reads best.
  return c.make.substr(0, c.make.find(' ')) + " " + c.model;
}

}  // namespace

std::vector<std::string> camera_names(const std::vector<Camera>& cameras) {
  std::vector<std::string> names;
  std::map<std::string, int> bodies;
  for (const Camera& c : cameras) {
    names.push_back(c.id.empty() ? std::string(_("No camera")) : model_name(c));
    if (!c.id.empty()) ++bodies[names.back()];
  }
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const Camera& c = cameras[i];
    if (c.id.empty() || bodies[names[i]] < 2) continue;
    // Two bodies of one model: the serial's end tells them apart, as it is
    // engraved under each.
    const std::string& serial = c.serial;
    names[i] += serial.empty() ? std::string(" (") + _("no serial") + ")"
                               : " (\u2026" + serial.substr(serial.size() > 4 ? serial.size() - 4 : 0) + ")";
  }
  return names;
}

void CameraClocks::clear() {
  known.clear();
  by_id.clear();
  kept.clear();
}

std::uint32_t CameraClocks::camera_of(const std::string& make, const std::string& model, const std::string& serial,
                                      const std::string& zone) {
  std::string id = camera_id(make, model, serial);
  if (const auto it = by_id.find(id); it != by_id.end()) {
    Camera& c = known[it->second];
    if (c.zone.empty()) c.zone = zone;
    return it->second;
  }
  Camera c{id, make, model, serial, zone, 0};
  if (const auto k = kept.find(id); k != kept.end()) {
    c.offset = k->second;
    kept.erase(k);
  }
  const auto n = static_cast<std::uint32_t>(known.size());
  by_id.emplace(std::move(id), n);
  known.push_back(std::move(c));
  return n;
}

bool CameraClocks::set_offset(std::uint32_t camera, long long seconds) {
  if (camera >= known.size() || known[camera].offset == seconds) return false;
  known[camera].offset = seconds;
  return true;
}

void CameraClocks::take_kept(const std::vector<std::pair<std::string, long long>>& offsets) {
  for (const auto& [id, seconds] : offsets) {
    if (const auto it = by_id.find(id); it != by_id.end())
      known[it->second].offset = seconds;
    else
      kept[id] = seconds;
  }
}

std::vector<std::pair<std::string, long long>> CameraClocks::offsets() const {
  std::vector<std::pair<std::string, long long>> out;
  for (const Camera& c : known)
    if (c.offset) out.emplace_back(c.id, c.offset);
  // Kept ones of cameras this load has not met stay kept.
  for (const auto& [id, seconds] : kept)
    if (seconds) out.emplace_back(id, seconds);
  std::sort(out.begin(), out.end());
  return out;
}
