#include "kit/conversion/namesake_names.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tremoline::kit {

NamesakeNames::NamesakeNames(const std::map<std::string, std::string>& names) {
  Builder builder;
  for (const auto& [key, name] : names) builder.add(UuidKey(key), name);
  *this = std::move(builder).build();
}

void NamesakeNames::Builder::add(UuidKey key, std::string_view name) {
  if (text_.size() + name.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("namesake names beyond 4 GiB");
  pending_.push_back(
      {std::move(key), static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())});
  text_ += name;
}

NamesakeNames NamesakeNames::Builder::build() && {
  // Stable, so that of a key added twice the last name holds, as a map assigned twice keeps it.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return compare(a.key, b.key) < 0; });
  NamesakeNames names;
  names.entries_.reserve(pending_.size());
  names.text_.reserve(text_.size());
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (i + 1 < pending_.size() && pending_[i + 1].key == pending_[i].key) continue;
    names.text_.append(text_, pending_[i].start, pending_[i].size);
    names.entries_.push_back({std::move(pending_[i].key), static_cast<std::uint32_t>(names.text_.size())});
  }
  names.entries_.shrink_to_fit();
  names.text_.shrink_to_fit();
  return names;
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
