#include "kit/conversion/namesake_names.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tremoline::kit {

NamesakeNames::NamesakeNames(const std::map<std::string, std::string>& names) {
  entries_.reserve(names.size());
  std::size_t length = 0;
  for (const auto& entry : names) length += entry.second.size();
  if (length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("namesake names beyond 4 GiB");
  text_.reserve(length);
  // The map's order is its texts' order, which is the keys'.
  for (const auto& [key, name] : names) {
    text_ += name;
    entries_.push_back({UuidKey(key), static_cast<std::uint32_t>(text_.size())});
  }
}

std::optional<std::string_view> NamesakeNames::find(std::string_view key) const {
  const auto compact = UuidKey::compact(key);
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, [&](const Entry& entry, std::string_view) {
    return compact ? compare(entry.key, *compact) < 0 : compare(entry.key, key) < 0;
  });
  if (at == entries_.end() || (compact ? compare(at->key, *compact) != 0 : compare(at->key, key) != 0))
    return std::nullopt;
  const std::uint32_t start = at == entries_.begin() ? 0 : std::prev(at)->end;
  return std::string_view(text_).substr(start, at->end - start);
}

}  // namespace tremoline::kit
