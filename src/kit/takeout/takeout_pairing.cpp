#include "kit/takeout/takeout_pairing.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tremoline::kit {

namespace {

constexpr std::string_view supplemental = ".supplemental-metadata";
// Suffixes the export gives edited copies, in the languages met so far; "-modifié" also decomposed,
// as a Mac disk stores names.
constexpr std::array<std::string_view, 7> editedSuffixes = {"-edited",          "-bearbeitet", "-modifié",   "-editado",
                                                            "-modifie\xCC\x81", "-modificato", "-modificata"};

// A media name to look for, and the copy counter that follows it in the JSON name.
struct Base {
  std::string name;
  std::string counter;
};

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The name without ".json" in any case, or absent for other names.
std::optional<std::string_view> jsonStem(std::string_view name) {
  if (name.size() <= 5) return std::nullopt;
  std::string_view tail = name.substr(name.size() - 5);
  static constexpr std::string_view lower = ".json";
  for (std::size_t i = 0; i < 5; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return std::nullopt;
  }
  return name.substr(0, name.size() - 5);
}

// "(n)" (n a positive number without leading zero) just before the extension: "IMG(2).jpg".
std::optional<Base> trailingCounter(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = stem.size() == name.size() ? std::string() : name.substr(stem.size());
  if (stem.empty() || stem.back() != ')') return std::nullopt;
  const auto open = stem.rfind('(');
  if (open == std::string::npos || open + 2 >= stem.size()) return std::nullopt;
  const std::string digits = stem.substr(open + 1, stem.size() - open - 2);
  if (digits.front() == '0') return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  return Base{stem.substr(0, open) + extension, stem.substr(open)};
}

// The first "(" digits 1-9 ")" anywhere in the name, taken out: the older naming rule.
std::optional<Base> leftmostCounter(const std::string& name) {
  for (std::size_t open = name.find('('); open != std::string::npos; open = name.find('(', open + 1)) {
    std::size_t end = open + 1;
    while (end < name.size() && name[end] >= '1' && name[end] <= '9') ++end;
    if (end > open + 1 && end < name.size() && name[end] == ')')
      return Base{name.substr(0, open) + name.substr(end + 1), name.substr(open, end + 1 - open)};
  }
  return std::nullopt;
}

std::optional<Base> withoutEditedSuffix(const Base& base) {
  const auto dot = base.name.rfind('.');
  const std::string stem = dot == std::string::npos ? base.name : base.name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : base.name.substr(dot);
  for (auto suffix : editedSuffixes)
    if (stem.size() > suffix.size() && endsWith(stem, suffix))
      return Base{stem.substr(0, stem.size() - suffix.size()) + extension, base.counter};
  return std::nullopt;
}

// How well a JSON name (without ".json") fits a base: 3 exact, 2 with a cut ".supplemental-metadata",
// 1 with a cut media name; 0 not at all.
int fit(std::string_view stem, const Base& base) {
  if (stem == base.name + base.counter) return 3;
  if (stem == base.name + std::string(supplemental) + base.counter) return 3;
  if (!endsWith(stem, base.counter)) return 0;
  const std::string_view core = stem.substr(0, stem.size() - base.counter.size());
  if (startsWith(core, base.name) && core.size() > base.name.size()) {
    const std::string_view rest = core.substr(base.name.size());
    return startsWith(supplemental, rest) ? 2 : 0;
  }
  // A cut media name only counts when the JSON name is at (or within five characters of) the limit.
  if (core.size() < base.name.size() && startsWith(base.name, core) &&
      characterCount(stem) + std::string_view(".json").size() + 5 >= takeoutFileNameLimit)
    return 1;
  return 0;
}

// The names to look for, in the order they are tried: the media name itself, without its copy counter
// (either rule), then each of those without an edited suffix.
std::vector<Base> basesOf(const std::string& mediaFileName) {
  std::vector<Base> bases{{mediaFileName, ""}};
  const auto addBase = [&bases](const std::optional<Base>& base) {
    if (!base) return;
    for (const auto& known : bases)
      if (known.name == base->name && known.counter == base->counter) return;
    bases.push_back(*base);
  };
  addBase(trailingCounter(mediaFileName));
  addBase(leftmostCounter(mediaFileName));
  const std::size_t named = bases.size();
  for (std::size_t i = 0; i < named; ++i) addBase(withoutEditedSuffix(bases[i]));
  return bases;
}

}  // namespace

TakeoutMetadataNames::TakeoutMetadataNames(const std::vector<std::string>& jsonFileNames) {
  for (std::size_t i = 0; i < jsonFileNames.size(); ++i) {
    const auto stem = jsonStem(jsonFileNames[i]);
    if (!stem) continue;
    if (byStem_.emplace(std::string(*stem), Entry{jsonFileNames[i], i}).second) sortedStems_.emplace_back(*stem);
  }
  std::sort(sortedStems_.begin(), sortedStems_.end());
}

const TakeoutMetadataNames::Entry* TakeoutMetadataNames::find(const std::string& stem) const {
  const auto found = byStem_.find(stem);
  return found == byStem_.end() ? nullptr : &found->second;
}

std::optional<std::string> TakeoutMetadataNames::metadataFileFor(const std::string& mediaFileName) const {
  const auto bases = basesOf(mediaFileName);
  const bool counted = std::any_of(bases.begin(), bases.end(), [](const Base& base) { return !base.counter.empty(); });
  // A name cut before a copy's counter is also its original's: the copy's own keeps the counter.
  std::optional<std::string> cutBeforeCounter;
  for (const auto& base : bases) {
    // The best fit; among equal fits the longer name, then the one listed first.
    const Entry* best = nullptr;
    int bestFit = 0;
    std::size_t bestLength = 0;
    const auto consider = [&](const std::string& stem, const Entry* entry) {
      if (!entry) return;
      const int score = fit(stem, base);
      if (score == 0) return;
      if (score > bestFit || (score == bestFit && stem.size() > bestLength) ||
          (score == bestFit && stem.size() == bestLength && entry->order < best->order)) {
        best = entry;
        bestFit = score;
        bestLength = stem.size();
      }
    };
    for (const auto& stem : {base.name + base.counter, base.name + std::string(supplemental) + base.counter})
      consider(stem, find(stem));
    // Cut ".supplemental-metadata": names that begin with the media name.
    for (auto it = std::lower_bound(sortedStems_.begin(), sortedStems_.end(), base.name);
         it != sortedStems_.end() && startsWith(*it, base.name); ++it)
      consider(*it, find(*it));
    // A cut media name: names that are a beginning of it, long enough to have been cut.
    for (std::size_t length = base.name.size(); length-- > 1;) {
      const std::string stem = base.name.substr(0, length) + base.counter;
      if (characterCount(stem) + std::string_view(".json").size() + 5 < takeoutFileNameLimit) break;
      consider(stem, find(stem));
    }
    if (!best) continue;
    if (counted && base.counter.empty() && bestFit == 1 && !cutBeforeCounter) {
      cutBeforeCounter = best->name;
      continue;
    }
    return best->name;
  }
  return cutBeforeCounter;
}

std::optional<std::string> takeoutOriginalNameOfEditedCopy(const std::string& mediaFileName) {
  if (const auto original = withoutEditedSuffix(Base{mediaFileName, ""})) return original->name;
  // The edited copy of a copy carries the counter behind its suffix: "IMG_0042-edited(1).jpg" is
  // made from "IMG_0042(1).jpg".
  const auto counted = trailingCounter(mediaFileName);
  if (!counted) return std::nullopt;
  const auto original = withoutEditedSuffix(*counted);
  if (!original) return std::nullopt;
  const auto dot = original->name.rfind('.');
  if (dot == std::string::npos || dot == 0) return original->name + original->counter;
  return original->name.substr(0, dot) + original->counter + original->name.substr(dot);
}

std::optional<std::string> pairTakeoutMetadataFile(const std::string& mediaFileName,
                                                   const std::vector<std::string>& jsonFileNames) {
  return TakeoutMetadataNames(jsonFileNames).metadataFileFor(mediaFileName);
}

}  // namespace tremoline::kit
