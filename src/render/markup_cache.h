#pragma once

#include <string>
#include <unordered_map>

#include <pango/pango.h>

// Parsed labels by their markup. Every frame draws the labels shown, and
// assistive technology reads them; parsing a label's markup each time costs
// more than all the rest of the item. Two generations are kept, so labels
// that stop being used are dropped after the next turn.
class MarkupCache {
public:
  struct Parsed {
    std::string text;
    PangoAttrList* attributes = nullptr;  // owned
    // The same without colours, for a label on the selection's background,
    // which has a colour of its own; made when first asked for.
    PangoAttrList* uncoloured = nullptr;  // owned
  };

  MarkupCache() = default;
  ~MarkupCache();
  MarkupCache(const MarkupCache&) = delete;
  MarkupCache& operator=(const MarkupCache&) = delete;

  // The parse of markup; text shows the markup itself if it does not parse.
  const Parsed& get(const std::string& markup);
  // get(), with uncoloured filled in.
  const Parsed& get_uncoloured(const std::string& markup);

  // Starts a new generation: what is not asked for again until the next
  // turn is freed then.
  void turn();

private:
  using Map = std::unordered_map<std::string, Parsed>;
  static void release(Map& map);
  Map current, previous;
};
