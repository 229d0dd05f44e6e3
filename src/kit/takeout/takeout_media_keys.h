#pragma once

// The keys of a takeout's media files: a master and its one version share the key. A file paired
// with metadata is keyed by the metadata's signature, other files by their file number. The same
// photo met again in another folder (same signature, or without metadata the same name, and the same
// kind, size and content digest) is a copy and gets the first one's key; any other clash (two photos
// with one title and time, an image and a video, unreadable files) gets a key of its own, so no two
// different files share one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

/// Images and videos live in different maps and never share a key.
enum class TakeoutMediaKind { image, video };

/// What the key of one media file is made from.
struct TakeoutMediaFile {
  std::string path;
  TakeoutMediaKind kind = TakeoutMediaKind::image;
  /// The signature of the paired metadata, when the file has metadata.
  std::optional<std::string> signature;
  /// The file-system file number; absent (or 0) when the attributes could not be read.
  std::optional<std::uint64_t> fileNumber;
  std::optional<std::uint64_t> fileSize;
  /// An edited copy read beside its original, with the original's metadata: it is a version of that
  /// original, never an earlier copy without metadata of another folder.
  bool besideItsOriginal = false;
};

/// The key a media file gets.
struct TakeoutKeyResolution {
  std::string key;
  /// True when the file holds the same content as an earlier file with that key.
  bool isCopy = false;
};

/// Hands out keys during one load; files are resolved one at a time.
class TakeoutMediaKeys {
 public:
  /// The key of the file, remembered for later files. `copyGroup` names what a file is known by without
  /// metadata (a Live Photo's motion by its still, another file by its name): a file without metadata
  /// finds its copies in other folders by it as a signature does, and a file with metadata finds by it
  /// an earlier copy that had none (which then takes the signature); the key stays the file's own.
  TakeoutKeyResolution resolve(const TakeoutMediaFile& file, const std::optional<std::string>& copyGroup = {});
  bool contains(const std::string& key) const { return files_.count(key) > 0; }

 private:
  struct Known {
    TakeoutMediaKind kind;
    std::string path;
    std::optional<std::uint64_t> size;
    /// Read with metadata, or given it by a later copy that has it.
    bool hasSignature = false;
  };
  bool sameContent(const Known& known, const TakeoutMediaFile& file);
  /// MD5 of the file's bytes; absent (and remembered) when it cannot be read.
  std::optional<std::string> contentDigest(const std::string& path);

  std::map<std::string, Known> files_;
  std::map<std::string, std::vector<std::string>> keysBySignature_;
  std::map<std::string, std::optional<std::string>> digestsByPath_;
};

}  // namespace tremoline::kit
