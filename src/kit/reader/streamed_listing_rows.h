#pragma once

// The masters' and versions' rows of a listing written while the catalog is read: their texts wait
// in unnamed temporary files until their order is known, and only what orders them stays in
// memory, in its smallest form (a catalog lists hundreds of thousands of them).

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

class StreamedListingRows {
 public:
  StreamedListingRows();
  ~StreamedListingRows();
  StreamedListingRows(const StreamedListingRows&) = delete;
  StreamedListingRows& operator=(const StreamedListingRows&) = delete;

  void addMaster(std::string_view matchKey, std::string_view uuid, const std::string& text);
  /// A version listed twice keeps its last reading, as the reader's whole list does. Its master is
  /// looked for first among the masters added since the last version before them.
  void addVersion(std::string_view uuid, std::string_view masterUuid, const std::optional<std::string>& versionName,
                  bool isMasterVersion, const std::string& text);

  /// Puts the rows in the order of whole rows sorted by match key, then uuid, and lets go of all
  /// but where their texts are. With the maps, gives each uuid its unique match key, as the
  /// listing's `matchKeys` hold them.
  void order(std::map<std::string, std::string>* masterKeys, std::map<std::string, std::string>* versionKeys);

  /// After `order`, the rows' texts in their order.
  std::size_t masterCount() const { return masters_.order.size(); }
  std::size_t versionCount() const { return versions_.order.size(); }
  std::string masterText(std::size_t at) { return masters_.text(at); }
  std::string versionText(std::size_t at) { return versions_.text(at); }

  // Masters per import session, and where the faces without a record of their own lie.
  std::map<std::string, std::int64_t> importCounts;
  std::map<std::string, std::pair<std::string, std::string>> faceOwners;

 private:
  // Texts in blocks that never move, so that views of them stay valid: no allocation per text.
  class TextPool {
   public:
    std::string_view add(std::string_view text);

   private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t left_ = 0;
    char* next_ = nullptr;
  };
  // One kind's row texts, one after the other in a file of their own: a row's end is all it keeps.
  class Spill {
   public:
    Spill();
    ~Spill();
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;
    void add(const std::string& text);
    std::size_t size() const { return ends_.size(); }
    std::string text(std::size_t at);

    // The rows' places in reading order, to be read in this order.
    std::vector<std::uint32_t> order;

   private:
    std::FILE* file_;
    std::deque<std::uint64_t> ends_;
    bool flushed_ = false;
  };
  // A master's match key is its folder's text (up to its last "/", shared by the folder's
  // masters) then the rest.
  struct Master {
    const char* leaf;
    std::uint32_t leafSize;
    std::uint32_t folder;
    UuidKey uuid;
  };
  struct Version {
    UuidKey uuid;
    const char* name;
    // The name's size, and in the top bit whether it is the master's own version.
    std::uint32_t nameSize;
    // A master added with this uuid, or (with kUnlisted) the place of the uuid in `unlisted_`.
    std::uint32_t master;
  };
  static constexpr std::uint32_t kUnlisted = 0x80000000u;
  static constexpr std::uint32_t kMasterVersion = 0x80000000u;

  TextPool pool_;
  std::vector<std::string_view> folders_;
  std::unordered_map<std::string_view, std::uint32_t> folderIndex_;
  // Deques: they grow without moving what they hold or reserving twice their size.
  std::deque<Master> masterRecords_;
  std::deque<Version> versionRecords_;
  std::vector<UuidKey> unlisted_;
  // The masters added since the last version, sorted by uuid once a version looks for its master.
  std::vector<std::uint32_t> recent_;
  bool recentSorted_ = false;
  Spill masters_, versions_;
};

}  // namespace tremoline::kit
