#pragma once

// The masters' and versions' rows of a listing written while the catalog is read: their texts wait
// in unnamed temporary files until their order is known, and so does what orders them, until the
// reading is over; only then is it held, in its smallest form (a catalog lists hundreds of
// thousands of them).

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

#include "kit/model/packed_uuid_text.h"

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

  /// Reads back what orders the rows, puts them in the order of whole rows sorted by match key, then
  /// uuid, and lets go of all but where their texts are. With the maps, gives each uuid its unique
  /// match key, as the listing's `matchKeys` hold them.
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
  // Texts in blocks that never move, each after its size, named by a 32-bit reference: no
  // allocation per text and no pointer per row.
  class TextPool {
   public:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    std::uint32_t add(std::string_view text);
    std::string_view at(std::uint32_t ref) const;

   private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint32_t open_ = 0;
    bool hasOpen_ = false;
    std::size_t used_ = 0;
  };
  // One kind's row texts, one after the other in a file of their own: a row keeps its size only,
  // every 64th row its offset too, and the empty rows before the first text nothing.
  class Spill {
   public:
    Spill();
    ~Spill();
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;
    void add(const std::string& text);
    std::size_t size() const { return leadingEmpty_ + sizes_.size(); }
    std::string text(std::size_t at);

    // The rows' places in reading order, to be read in this order.
    std::vector<std::uint32_t> order;

   private:
    static constexpr std::size_t kStride = 64;
    std::FILE* file_;
    std::size_t leadingEmpty_ = 0;
    std::deque<std::uint32_t> sizes_;
    std::vector<std::uint64_t> offsets_;
    std::uint64_t written_ = 0;
    bool flushed_ = false;
  };
  // A master's match key is its folder's text (up to its last "/", shared by the folder's
  // masters) then the rest.
  struct Master {
    std::uint32_t leaf;
    std::uint32_t folder;
    PackedUuidText uuid;
  };
  // A version's uuid is nearly always its master's (a master's own version): it is kept only
  // where it differs.
  struct Version {
    // A master added with this uuid, or (with kUnlisted) the place of the uuid in `unlisted_`.
    std::uint32_t master;
    std::uint32_t name;
    // The place of its uuid in `ownUuids_`, or kSameAsMaster; in the top bit whether it is the
    // master's own version.
    std::uint32_t uuid;
  };
  // The masters and versions as they were added, one after the other in a file of their own: the
  // reading's own peak then holds none of them.
  class Additions {
   public:
    Additions();
    ~Additions();
    Additions(const Additions&) = delete;
    Additions& operator=(const Additions&) = delete;
    void master(std::string_view matchKey, std::string_view uuid);
    void version(std::string_view uuid, std::string_view masterUuid, const std::optional<std::string>& versionName,
                 bool isMasterVersion);
    /// Each addition in turn, once.
    void replay(StreamedListingRows& rows);

   private:
    void put(std::string_view text);
    std::FILE* file_;
  };
  void keepMaster(std::string_view matchKey, std::string_view uuid);
  void keepVersion(std::string_view uuid, std::string_view masterUuid, std::optional<std::string_view> versionName,
                   bool isMasterVersion);

  static constexpr std::uint32_t kUnlisted = 0x80000000u;
  static constexpr std::uint32_t kMasterVersion = 0x80000000u;
  static constexpr std::uint32_t kSameAsMaster = 0x7FFFFFFFu;
  const PackedUuidText& versionUuid(const Version& version) const;

  TextPool pool_;
  std::vector<std::string_view> folders_;
  std::unordered_map<std::string_view, std::uint32_t> folderIndex_;
  // Deques: they grow without moving what they hold or reserving twice their size.
  std::deque<Master> masterRecords_;
  std::deque<Version> versionRecords_;
  std::deque<PackedUuidText> ownUuids_;
  std::vector<PackedUuidText> unlisted_;
  // The masters added since the last version, sorted by uuid once a version looks for its master.
  std::vector<std::uint32_t> recent_;
  bool recentSorted_ = false;
  Spill masters_, versions_;
  Additions additions_;
};

}  // namespace tremoline::kit
