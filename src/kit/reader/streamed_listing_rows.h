#pragma once

// The masters' and versions' rows of a listing written while the catalog is read: their texts wait
// in an unnamed temporary file until their order is known, and only what orders them stays in
// memory, in its smallest form (a catalog lists hundreds of thousands of them).

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

class StreamedListingRows {
 public:
  struct Place {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
  };

  StreamedListingRows();
  ~StreamedListingRows();
  StreamedListingRows(const StreamedListingRows&) = delete;
  StreamedListingRows& operator=(const StreamedListingRows&) = delete;

  void addMaster(std::string_view matchKey, std::string_view uuid, const std::string& text);
  /// A version listed twice keeps its last reading, as the reader's whole list does.
  void addVersion(std::string_view uuid, std::string_view masterUuid, const std::optional<std::string>& versionName,
                  bool isMasterVersion, const std::string& text);

  /// Puts the rows in the order of whole rows sorted by match key, then uuid, and lets go of all
  /// but where their texts are. With the maps, gives each uuid its unique match key, as the
  /// listing's `matchKeys` hold them.
  void order(std::map<std::string, std::string>* masterKeys, std::map<std::string, std::string>* versionKeys);

  /// After `order`, in their order.
  const std::vector<Place>& masterTexts() const { return masterPlaces_; }
  const std::vector<Place>& versionTexts() const { return versionPlaces_; }
  std::string read(const Place& place);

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
  struct Master {
    std::string_view matchKey;
    UuidKey uuid;
    // How many masters of this match key precede it in the order, plus one.
    std::uint32_t copy = 1;
  };
  struct Version {
    UuidKey uuid, masterUuid;
    std::string_view versionName;
    bool isMasterVersion = false;
  };

  Place spill(const std::string& text);

  TextPool pool_;
  // Deques: they grow without moving what they hold or reserving twice their size.
  std::deque<Master> masters_;
  std::deque<Version> versions_;
  std::deque<Place> readMasterPlaces_, readVersionPlaces_;
  std::vector<Place> masterPlaces_, versionPlaces_;
  std::FILE* file_;
  std::uint64_t written_ = 0;
  bool flushed_ = false;
};

}  // namespace tremoline::kit
