#include "kit/reader/streamed_listing_rows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <system_error>

namespace tremoline::kit {

namespace {

int compareBytes(std::string_view a, std::string_view b, std::size_t count) {
  return count == 0 ? 0 : std::memcmp(a.data(), b.data(), count);
}

// A version's match key in its pieces: its master's match key, the master's copy number, then
// whether it is the master's own version. Compared piece by piece, it orders as the joined text,
// which is never made for the order alone.
struct KeyPieces {
  std::string_view parts[5];
  std::size_t count = 0;
  char digits[16];

  KeyPieces(std::string_view base, std::uint32_t copy, bool isMasterVersion, std::string_view versionName) {
    parts[count++] = base;
    if (copy > 1) {
      digits[0] = '#';
      const auto end = std::to_chars(digits + 1, digits + sizeof digits, copy).ptr;
      parts[count++] = std::string_view(digits, static_cast<std::size_t>(end - digits));
    }
    parts[count++] = "|";
    if (isMasterVersion) {
      parts[count++] = "master";
    } else {
      parts[count++] = "copy:";
      parts[count++] = versionName;
    }
  }
  KeyPieces(const KeyPieces&) = delete;
  KeyPieces& operator=(const KeyPieces&) = delete;

  std::string text() const {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += parts[i];
    return out;
  }
};

int compare(const KeyPieces& a, const KeyPieces& b) {
  std::size_t ia = 0, oa = 0, ib = 0, ob = 0;
  for (;;) {
    while (ia < a.count && oa == a.parts[ia].size()) ++ia, oa = 0;
    while (ib < b.count && ob == b.parts[ib].size()) ++ib, ob = 0;
    if (ia == a.count || ib == b.count) return (ia == a.count ? 0 : 1) - (ib == b.count ? 0 : 1);
    const auto pa = a.parts[ia].substr(oa), pb = b.parts[ib].substr(ob);
    const std::size_t n = std::min(pa.size(), pb.size());
    if (const int c = compareBytes(pa, pb, n)) return c;
    oa += n;
    ob += n;
  }
}

}  // namespace

std::string_view StreamedListingRows::TextPool::add(std::string_view text) {
  constexpr std::size_t kBlock = 64 * 1024;
  if (text.empty()) return {};
  char* at;
  if (text.size() > kBlock / 4) {
    // A long text gets a block of its own; the open block stays open.
    blocks_.emplace_back(new char[text.size()]);
    at = blocks_.back().get();
  } else {
    if (text.size() > left_) {
      blocks_.emplace_back(new char[kBlock]);
      next_ = blocks_.back().get();
      left_ = kBlock;
    }
    at = next_;
    next_ += text.size();
    left_ -= text.size();
  }
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

StreamedListingRows::StreamedListingRows() : file_(std::tmpfile()) {
  if (!file_) throw std::system_error(errno, std::generic_category(), "cannot make a temporary file for the listing");
}

StreamedListingRows::~StreamedListingRows() { std::fclose(file_); }

StreamedListingRows::Place StreamedListingRows::spill(const std::string& text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a listing row is too long");
  const Place place{written_, static_cast<std::uint32_t>(text.size())};
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    throw std::system_error(errno, std::generic_category(), "cannot write the listing's temporary file");
  written_ += text.size();
  return place;
}

std::string StreamedListingRows::read(const Place& place) {
  if (!flushed_) {
    if (std::fflush(file_) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot write the listing's temporary file");
    flushed_ = true;
  }
  std::string text(place.size, '\0');
  for (std::size_t done = 0; done < place.size;) {
    const auto got =
        ::pread(fileno(file_), text.data() + done, place.size - done, static_cast<off_t>(place.offset + done));
    if (got <= 0) throw std::system_error(errno, std::generic_category(), "cannot read the listing's temporary file");
    done += static_cast<std::size_t>(got);
  }
  return text;
}

void StreamedListingRows::addMaster(std::string_view matchKey, std::string_view uuid, const std::string& text) {
  readMasterPlaces_.push_back(spill(text));
  masters_.push_back({pool_.add(matchKey), UuidKey(uuid)});
}

void StreamedListingRows::addVersion(std::string_view uuid, std::string_view masterUuid,
                                     const std::optional<std::string>& versionName, bool isMasterVersion,
                                     const std::string& text) {
  readVersionPlaces_.push_back(spill(text));
  // The name matters to a copy's match key only.
  versions_.push_back({UuidKey(uuid), UuidKey(masterUuid),
                       isMasterVersion || !versionName ? std::string_view() : pool_.add(*versionName),
                       isMasterVersion});
}

void StreamedListingRows::order(std::map<std::string, std::string>* masterKeys,
                                std::map<std::string, std::string>* versionKeys) {
  // Masters by match key, then uuid; a repeated match key is numbered by its place in its run.
  std::vector<std::uint32_t> masterOrder(masters_.size());
  std::iota(masterOrder.begin(), masterOrder.end(), 0u);
  std::sort(masterOrder.begin(), masterOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto& x = masters_[a];
    const auto& y = masters_[b];
    return x.matchKey != y.matchKey ? x.matchKey < y.matchKey : compare(x.uuid, y.uuid) < 0;
  });
  for (std::size_t i = 1; i < masterOrder.size(); ++i) {
    const auto& before = masters_[masterOrder[i - 1]];
    auto& master = masters_[masterOrder[i]];
    if (master.matchKey == before.matchKey) master.copy = before.copy + 1;
  }
  const auto masterKey = [&](const Master& master) {
    std::string key(master.matchKey);
    if (master.copy > 1) key += "#" + std::to_string(master.copy);
    return key;
  };
  if (masterKeys)
    for (const auto index : masterOrder) (*masterKeys)[masters_[index].uuid.text()] = masterKey(masters_[index]);

  // A uuid given to several masters names the last of them in the order.
  std::vector<std::uint32_t> byUuid(masterOrder);
  std::stable_sort(byUuid.begin(), byUuid.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return compare(masters_[a].uuid, masters_[b].uuid) < 0; });
  masterPlaces_.reserve(masterOrder.size());
  for (const auto index : masterOrder) masterPlaces_.push_back(readMasterPlaces_[index]);
  readMasterPlaces_ = {};
  masterOrder = {};

  // Each version uuid once, at its last reading.
  std::vector<std::uint32_t> kept(versions_.size());
  std::iota(kept.begin(), kept.end(), 0u);
  std::stable_sort(kept.begin(), kept.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return compare(versions_[a].uuid, versions_[b].uuid) < 0; });
  // Walked backwards, a run keeps its last reading, and the kept ones gather at the end.
  const auto firstKept = std::unique(kept.rbegin(), kept.rend(), [&](std::uint32_t a, std::uint32_t b) {
    return compare(versions_[a].uuid, versions_[b].uuid) == 0;
  });
  kept.erase(kept.begin(), firstKept.base());

  struct Keyed {
    std::string_view base;
    std::uint32_t copy;
    std::uint32_t index;
  };
  std::vector<Keyed> keys;
  keys.reserve(kept.size());
  for (const auto index : kept) {
    const auto& version = versions_[index];
    const auto found =
        std::upper_bound(byUuid.begin(), byUuid.end(), version.masterUuid,
                         [&](const UuidKey& uuid, std::uint32_t m) { return compare(uuid, masters_[m].uuid) < 0; });
    if (found != byUuid.begin() && compare(version.masterUuid, masters_[*(found - 1)].uuid) == 0) {
      const auto& master = masters_[*(found - 1)];
      keys.push_back({master.matchKey, master.copy, index});
    } else {
      // A master not listed: the version's key starts with its master's uuid.
      keys.push_back({pool_.add(version.masterUuid.text()), 1, index});
    }
  }
  // The keys hold what the order needs of the masters.
  kept = {};
  byUuid = {};
  masters_ = {};
  const auto compareKeys = [&](const Keyed& a, const Keyed& b) {
    // Most keys differ within their masters' match keys: the pieces are made for the others only.
    const std::size_t n = std::min(a.base.size(), b.base.size());
    if (const int c = compareBytes(a.base, b.base, n)) return c;
    const auto& x = versions_[a.index];
    const auto& y = versions_[b.index];
    return compare(KeyPieces(a.base, a.copy, x.isMasterVersion, x.versionName),
                   KeyPieces(b.base, b.copy, y.isMasterVersion, y.versionName));
  };
  std::sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
    if (const int c = compareKeys(a, b)) return c < 0;
    return compare(versions_[a.index].uuid, versions_[b.index].uuid) < 0;
  });
  if (versionKeys) {
    std::uint32_t count = 1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto& version = versions_[keys[i].index];
      auto key = KeyPieces(keys[i].base, keys[i].copy, version.isMasterVersion, version.versionName).text();
      if (count > 1) key += "#" + std::to_string(count);
      (*versionKeys)[version.uuid.text()] = std::move(key);
      count = i + 1 < keys.size() && compareKeys(keys[i], keys[i + 1]) == 0 ? count + 1 : 1;
    }
  }
  versionPlaces_.reserve(keys.size());
  for (const auto& keyed : keys) versionPlaces_.push_back(readVersionPlaces_[keyed.index]);
  readVersionPlaces_ = {};
  keys = {};
  versions_ = {};
  pool_ = TextPool();
}

}  // namespace tremoline::kit
