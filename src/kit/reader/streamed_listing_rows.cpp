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

// A key as the texts it joins, compared piece by piece as the joined text would be: the text is
// never made for the order alone.
struct KeyPieces {
  std::string_view parts[6];
  std::size_t count = 0;
  char digits[16];

  KeyPieces() = default;
  KeyPieces(const KeyPieces&) = delete;
  KeyPieces& operator=(const KeyPieces&) = delete;

  void add(std::string_view part) {
    if (!part.empty()) parts[count++] = part;
  }
  // "#<copy>" after a repeated key.
  void addCopy(std::uint32_t copy) {
    if (copy <= 1) return;
    digits[0] = '#';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, copy).ptr;
    parts[count++] = std::string_view(digits, static_cast<std::size_t>(end - digits));
  }
  // What follows a master's key in its version's: whether it is the master's own version.
  void addVersion(bool isMasterVersion, std::string_view versionName) {
    add("|");
    if (isMasterVersion) {
      add("master");
    } else {
      add("copy:");
      add(versionName);
    }
  }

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
    if (const int c = std::memcmp(pa.data(), pb.data(), n)) return c;
    oa += n;
    ob += n;
  }
}

std::uint32_t checkedSize(std::size_t size, std::uint32_t limit, const char* what) {
  if (size >= limit) throw std::length_error(what);
  return static_cast<std::uint32_t>(size);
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

StreamedListingRows::Spill::Spill() : file_(std::tmpfile()) {
  if (!file_) throw std::system_error(errno, std::generic_category(), "cannot make a temporary file for the listing");
}

StreamedListingRows::Spill::~Spill() { std::fclose(file_); }

void StreamedListingRows::Spill::add(const std::string& text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a listing row is too long");
  checkedSize(ends_.size(), std::numeric_limits<std::uint32_t>::max(), "a listing has too many rows");
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    throw std::system_error(errno, std::generic_category(), "cannot write the listing's temporary file");
  ends_.push_back((ends_.empty() ? 0 : ends_.back()) + text.size());
}

std::string StreamedListingRows::Spill::text(std::size_t at) {
  if (!flushed_) {
    if (std::fflush(file_) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot write the listing's temporary file");
    flushed_ = true;
  }
  const auto row = order.at(at);
  const std::uint64_t begin = row == 0 ? 0 : ends_[row - 1];
  std::string text(static_cast<std::size_t>(ends_[row] - begin), '\0');
  for (std::size_t done = 0; done < text.size();) {
    const auto got = ::pread(fileno(file_), text.data() + done, text.size() - done, static_cast<off_t>(begin + done));
    if (got <= 0) throw std::system_error(errno, std::generic_category(), "cannot read the listing's temporary file");
    done += static_cast<std::size_t>(got);
  }
  return text;
}

StreamedListingRows::StreamedListingRows() = default;
StreamedListingRows::~StreamedListingRows() = default;

void StreamedListingRows::addMaster(std::string_view matchKey, std::string_view uuid, const std::string& text) {
  const auto index = checkedSize(masterRecords_.size(), kUnlisted, "a listing has too many masters");
  const auto slash = matchKey.rfind('/');
  const auto folder = slash == std::string_view::npos ? std::string_view() : matchKey.substr(0, slash + 1);
  auto found = folderIndex_.find(folder);
  if (found == folderIndex_.end()) {
    const auto kept = pool_.add(folder);
    found = folderIndex_.emplace(kept, static_cast<std::uint32_t>(folders_.size())).first;
    folders_.push_back(kept);
  }
  const auto leaf = pool_.add(matchKey.substr(folder.size()));
  masters_.add(text);
  masterRecords_.push_back({leaf.data(), static_cast<std::uint32_t>(leaf.size()), found->second, UuidKey(uuid)});
  if (recentSorted_) {
    recent_.clear();
    recentSorted_ = false;
  }
  recent_.push_back(index);
}

void StreamedListingRows::addVersion(std::string_view uuid, std::string_view masterUuid,
                                     const std::optional<std::string>& versionName, bool isMasterVersion,
                                     const std::string& text) {
  checkedSize(versionRecords_.size(), kUnlisted, "a listing has too many versions");
  if (!recentSorted_) {
    std::stable_sort(recent_.begin(), recent_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return compare(masterRecords_[a].uuid, masterRecords_[b].uuid) < 0;
    });
    recentSorted_ = true;
  }
  UuidKey master(masterUuid);
  const auto found = std::lower_bound(recent_.begin(), recent_.end(), master, [&](std::uint32_t m, const UuidKey& key) {
    return compare(masterRecords_[m].uuid, key) < 0;
  });
  std::uint32_t masterIndex;
  if (found != recent_.end() && compare(masterRecords_[*found].uuid, master) == 0) {
    masterIndex = *found;
  } else {
    // Not among the masters just added: looked for among all of them once they are all known.
    masterIndex = kUnlisted | checkedSize(unlisted_.size(), kUnlisted, "a listing has too many versions");
    unlisted_.push_back(std::move(master));
  }
  // The name matters to a copy's match key only.
  const auto name = isMasterVersion || !versionName ? std::string_view() : pool_.add(*versionName);
  const auto nameSize = checkedSize(name.size(), kMasterVersion, "a version's name is too long");
  versions_.add(text);
  versionRecords_.push_back(
      {UuidKey(uuid), name.data(), nameSize | (isMasterVersion ? kMasterVersion : 0u), masterIndex});
}

void StreamedListingRows::order(std::map<std::string, std::string>* masterKeys,
                                std::map<std::string, std::string>* versionKeys) {
  recent_ = {};
  const auto masterCount = static_cast<std::uint32_t>(masterRecords_.size());
  // How many masters of a match key precede one in the order, plus one.
  std::vector<std::uint32_t> copies(masterCount, 1);
  const auto masterPieces = [&](KeyPieces& pieces, std::uint32_t index) {
    const auto& master = masterRecords_[index];
    pieces.add(folders_[master.folder]);
    pieces.add({master.leaf, master.leafSize});
    pieces.addCopy(copies[index]);
  };
  const auto compareMasterKeys = [&](std::uint32_t a, std::uint32_t b) {
    const auto& x = masterRecords_[a];
    const auto& y = masterRecords_[b];
    if (x.folder == y.folder) return std::string_view(x.leaf, x.leafSize).compare({y.leaf, y.leafSize});
    KeyPieces p, q;
    p.add(folders_[x.folder]);
    p.add({x.leaf, x.leafSize});
    q.add(folders_[y.folder]);
    q.add({y.leaf, y.leafSize});
    return compare(p, q);
  };

  // Masters by match key, then uuid; a repeated match key is numbered by its place in its run.
  auto& masterOrder = masters_.order;
  masterOrder.resize(masterCount);
  std::iota(masterOrder.begin(), masterOrder.end(), 0u);
  std::sort(masterOrder.begin(), masterOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (const int c = compareMasterKeys(a, b)) return c < 0;
    return compare(masterRecords_[a].uuid, masterRecords_[b].uuid) < 0;
  });
  for (std::size_t i = 1; i < masterOrder.size(); ++i)
    if (compareMasterKeys(masterOrder[i - 1], masterOrder[i]) == 0)
      copies[masterOrder[i]] = copies[masterOrder[i - 1]] + 1;
  if (masterKeys)
    for (const auto index : masterOrder) {
      KeyPieces key;
      masterPieces(key, index);
      (*masterKeys)[masterRecords_[index].uuid.text()] = key.text();
    }

  // A uuid given to several masters names the last of them in the order.
  {
    std::vector<std::uint32_t> byUuid(masterOrder);
    std::stable_sort(byUuid.begin(), byUuid.end(), [&](std::uint32_t a, std::uint32_t b) {
      return compare(masterRecords_[a].uuid, masterRecords_[b].uuid) < 0;
    });
    std::vector<std::uint32_t> named(masterCount);
    for (std::size_t end = byUuid.size(); end > 0;) {
      const auto last = byUuid[end - 1];
      for (; end > 0 && compare(masterRecords_[byUuid[end - 1]].uuid, masterRecords_[last].uuid) == 0; --end)
        named[byUuid[end - 1]] = last;
    }
    for (auto& version : versionRecords_) {
      if (!(version.master & kUnlisted)) {
        version.master = named[version.master];
        continue;
      }
      const auto& uuid = unlisted_[version.master & ~kUnlisted];
      const auto found = std::upper_bound(byUuid.begin(), byUuid.end(), uuid, [&](const UuidKey& key, std::uint32_t m) {
        return compare(key, masterRecords_[m].uuid) < 0;
      });
      if (found != byUuid.begin() && compare(uuid, masterRecords_[*(found - 1)].uuid) == 0)
        version.master = *(found - 1);
    }
  }
  // A master not listed: the version's key starts with its master's uuid.
  std::vector<std::string_view> unlistedTexts;
  unlistedTexts.reserve(unlisted_.size());
  for (const auto& uuid : unlisted_) unlistedTexts.push_back(pool_.add(uuid.text()));
  unlisted_ = {};

  // A version's key is its master's, "|", then what names the version, which starts below "|": the
  // versions of different master keys are in the order of those keys followed by "|". Each master key
  // gets its rank in that order, and the versions compare by their names only within a rank.
  const auto masterKeyCount = checkedSize(masterCount + unlistedTexts.size(), kUnlisted, "a listing has too many rows");
  std::vector<std::uint32_t> ranks(masterKeyCount);
  {
    const auto followedByBar = [&](KeyPieces& pieces, std::uint32_t key) {
      if (key < masterCount)
        masterPieces(pieces, key);
      else
        pieces.add(unlistedTexts[key - masterCount]);
      pieces.add("|");
    };
    const auto compareMasterKeysFollowed = [&](std::uint32_t a, std::uint32_t b) {
      KeyPieces p, q;
      followedByBar(p, a);
      followedByBar(q, b);
      return compare(p, q);
    };
    std::vector<std::uint32_t> keys(masterKeyCount);
    std::iota(keys.begin(), keys.end(), 0u);
    std::sort(keys.begin(), keys.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compareMasterKeysFollowed(a, b) < 0; });
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0 && compareMasterKeysFollowed(keys[i - 1], keys[i]) != 0) ++rank;
      ranks[keys[i]] = rank;
    }
  }
  const auto masterKeyOf = [&](const Version& version) {
    return version.master & kUnlisted ? masterCount + (version.master & ~kUnlisted) : version.master;
  };

  // Each version uuid once, at its last reading.
  auto& kept = versions_.order;
  kept.resize(versionRecords_.size());
  std::iota(kept.begin(), kept.end(), 0u);
  std::stable_sort(kept.begin(), kept.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compare(versionRecords_[a].uuid, versionRecords_[b].uuid) < 0;
  });
  // Walked backwards, a run keeps its last reading, and the kept ones gather at the end.
  const auto firstKept = std::unique(kept.rbegin(), kept.rend(), [&](std::uint32_t a, std::uint32_t b) {
    return compare(versionRecords_[a].uuid, versionRecords_[b].uuid) == 0;
  });
  kept.erase(kept.begin(), firstKept.base());

  struct Ranked {
    std::uint32_t rank, index;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(kept.size());
  for (const auto index : kept) ranked.push_back({ranks[masterKeyOf(versionRecords_[index])], index});
  kept = {};
  const auto namePieces = [&](KeyPieces& pieces, const Version& version) {
    pieces.addVersion((version.nameSize & kMasterVersion) != 0, {version.name, version.nameSize & ~kMasterVersion});
  };
  const auto compareKeys = [&](const Ranked& a, const Ranked& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    KeyPieces p, q;
    namePieces(p, versionRecords_[a.index]);
    namePieces(q, versionRecords_[b.index]);
    return compare(p, q);
  };
  std::sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
    if (const int c = compareKeys(a, b)) return c < 0;
    return compare(versionRecords_[a.index].uuid, versionRecords_[b.index].uuid) < 0;
  });
  if (versionKeys) {
    std::uint32_t count = 1;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      const auto& version = versionRecords_[ranked[i].index];
      KeyPieces pieces;
      if (version.master & kUnlisted)
        pieces.add(unlistedTexts[version.master & ~kUnlisted]);
      else
        masterPieces(pieces, version.master);
      namePieces(pieces, version);
      auto key = pieces.text();
      if (count > 1) key += "#" + std::to_string(count);
      (*versionKeys)[version.uuid.text()] = std::move(key);
      count = i + 1 < ranked.size() && compareKeys(ranked[i], ranked[i + 1]) == 0 ? count + 1 : 1;
    }
  }
  kept.reserve(ranked.size());
  for (const auto& version : ranked) kept.push_back(version.index);
  ranked = {};
  versionRecords_ = {};
  masterRecords_ = {};
  folderIndex_ = {};
  folders_ = {};
  pool_ = TextPool();
}

}  // namespace tremoline::kit
