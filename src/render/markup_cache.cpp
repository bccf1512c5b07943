/*
 * Caches parsed Pango markup in two generations. get looks in current, then previous, and parses
 * only when both miss; turn drops what has not been asked for since the turn before. A returned
 * reference therefore lasts through one turn, but not a second unless its markup is asked for in
 * between.
 */
#include "render/markup_cache.h"

MarkupCache::~MarkupCache() {
  release(current);
  release(previous);
}

void MarkupCache::release(Map& map) {
  for (auto& entry : map) {
    if (entry.second.attributes) pango_attr_list_unref(entry.second.attributes);
    if (entry.second.uncoloured) pango_attr_list_unref(entry.second.uncoloured);
  }
  map.clear();
}

const MarkupCache::Parsed& MarkupCache::get(const std::string& markup) {
  if (auto it = current.find(markup); it != current.end()) return it->second;
  if (auto it = previous.find(markup); it != previous.end()) {
    // Moving the node keeps the entry at its address and its attribute lists owned by one map, so
    // release frees them once.
    auto node = previous.extract(it);
    return current.insert(std::move(node)).position->second;
  }
  Parsed parsed;
  char* text = nullptr;
  if (pango_parse_markup(markup.c_str(), -1, 0, &parsed.attributes, &text, nullptr, nullptr)) {
    parsed.text = text;
    g_free(text);
  } else {
    parsed.text = markup;
  }
  return current.emplace(markup, std::move(parsed)).first->second;
}

const MarkupCache::Parsed& MarkupCache::get_uncoloured(const std::string& markup) {
  Parsed& parsed = const_cast<Parsed&>(get(markup));
  if (!parsed.uncoloured) {
    parsed.uncoloured = parsed.attributes ? pango_attr_list_copy(parsed.attributes) : pango_attr_list_new();
    // The filter takes matching attributes out of the list it is given, hence the copy above; the
    // removed ones come back as a list to free.
    PangoAttrList* colours = pango_attr_list_filter(
        parsed.uncoloured,
        [](PangoAttribute* a, gpointer) -> gboolean {
          return a->klass->type == PANGO_ATTR_FOREGROUND || a->klass->type == PANGO_ATTR_FOREGROUND_ALPHA;
        },
        nullptr);
    if (colours) pango_attr_list_unref(colours);
  }
  return parsed;
}

void MarkupCache::turn() {
  release(previous);
  previous.swap(current);
}
