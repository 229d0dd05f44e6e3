#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

/// The report's names of the items whose names others of the run share, by the item's key (a
/// master's uuid, a video's after "video:"). Made once and read to the run's end, when a large
/// catalog has a shared name for most of its photos: one sorted array of keys held as their 16
/// bytes and one text of the names, not a tree of two strings an entry.
class NamesakeNames {
 public:
  NamesakeNames() = default;
  explicit NamesakeNames(const std::map<std::string, std::string>& names);

  /// Takes the names in any order, one a key: a large run's names are made group by group, never
  /// all at once as a tree of texts.
  class Builder {
   public:
    void add(UuidKey key, std::string_view name);
    NamesakeNames build() &&;

   private:
    struct Pending {
      UuidKey key;
      std::uint32_t start;
      std::uint32_t size;
    };
    std::vector<Pending> pending_;
    std::string text_;
  };

  /// The name of the item, none when its name is its own.
  std::optional<std::string_view> find(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    UuidKey key;
    std::uint32_t end;  // where the name ends in `text_`; it starts where the one before ends
  };
  std::vector<Entry> entries_;
  std::string text_;
};

}  // namespace tremoline::kit
