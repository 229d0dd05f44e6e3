#include "kit/takeout/google_photo_models.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

using nlohmann::json;
using Models = GooglePhotoModels;

// Thrown from the parser callback; turned into a TakeoutMetadataError naming the file.
struct TooDeep {};

// Decodes one file. A required member that is missing or null fails the file; a member of the wrong
// JSON type is left out (required texts stay empty) and noted, so one odd value never costs the
// photo's other metadata.
class Decoder {
 public:
  Decoder(const std::string& fileName, std::vector<std::string>& dropped) : fileName_(fileName), dropped_(dropped) {}

  // `path` names where the members lie in messages: "albumData." or nothing for a newer file.
  Models::AlbumMetadata album(const json& value, const std::string& path) {
    if (!value.is_object()) fail("\"albumData\" is not an object");
    Models::AlbumMetadata album;
    album.title = requiredText(value, "title", path);
    album.description = optionalText(value, "description", path);
    album.access = requiredText(value, "access", path);
    album.date = timestamp(value, "date", path);
    album.location = optionalText(value, "location", path);
    album.geoData = geo(value, "geoData", path);
    if (const json* blocks = find(value, "enrichments")) {
      if (blocks->is_array())
        album.enrichmentCount = blocks->size();
      else
        dropped_.push_back(path + "enrichments");
    }
    return album;
  }

  Models::PhotoMetadata photo(const json& value) {
    Models::PhotoMetadata photo;
    photo.title = requiredText(value, "title", "");
    photo.description = requiredText(value, "description", "");
    photo.imageViews = optionalText(value, "imageViews", "");
    photo.creationTime = timestamp(value, "creationTime", "");
    photo.modificationTime = timestamp(value, "modificationTime", "");
    photo.geoData = geo(value, "geoData", "");
    photo.geoDataExif = geo(value, "geoDataExif", "");
    photo.people = people(value);
    photo.photoTakenTime = timestamp(value, "photoTakenTime", "");
    photo.favorited = flag(value, "favorited");
    photo.trashed = flag(value, "trashed");
    photo.archived = flag(value, "archived");
    return photo;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw TakeoutMetadataError("Could not decode takeout metadata " + fileName_ + ": " + why);
  }

  // The member, or null when it is absent or null.
  static const json* find(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
  }

  std::string requiredText(const json& object, const char* key, const std::string& path) {
    const json* member = find(object, key);
    if (!member) fail("required member \"" + path + key + "\" is missing");
    if (member->is_string()) return member->get<std::string>();
    dropped_.push_back(path + key);
    return {};
  }

  std::optional<std::string> optionalText(const json& object, const char* key, const std::string& path) {
    const json* member = find(object, key);
    if (!member) return std::nullopt;
    if (member->is_string()) return member->get<std::string>();
    dropped_.push_back(path + key);
    return std::nullopt;
  }

  std::optional<bool> flag(const json& object, const char* key) {
    const json* member = find(object, key);
    if (!member) return std::nullopt;
    if (member->is_boolean()) return member->get<bool>();
    dropped_.push_back(key);
    return std::nullopt;
  }

  std::optional<double> number(const json& object, const char* key, const std::string& path) {
    const json* member = find(object, key);
    if (!member) return std::nullopt;
    if (member->is_number()) return member->get<double>();
    dropped_.push_back(path + key);
    return std::nullopt;
  }

  std::optional<Models::Timestamp> timestamp(const json& object, const char* key, const std::string& path) {
    const json* member = find(object, key);
    if (!member) return std::nullopt;
    if (!member->is_object()) {
      dropped_.push_back(path + key);
      return std::nullopt;
    }
    const std::string inner = path + key + ".";
    return Models::Timestamp{optionalText(*member, "timestamp", inner), optionalText(*member, "formatted", inner)};
  }

  std::optional<Models::Geo> geo(const json& object, const char* key, const std::string& path) {
    const json* member = find(object, key);
    if (!member) return std::nullopt;
    if (!member->is_object()) {
      dropped_.push_back(path + key);
      return std::nullopt;
    }
    const std::string inner = path + key + ".";
    return Models::Geo{number(*member, "latitude", inner), number(*member, "longitude", inner),
                       number(*member, "altitude", inner), number(*member, "latitudeSpan", inner),
                       number(*member, "longitudeSpan", inner)};
  }

  std::optional<std::vector<Models::Person>> people(const json& object) {
    const json* member = find(object, "people");
    if (!member) return std::nullopt;
    if (!member->is_array()) {
      dropped_.push_back("people");
      return std::nullopt;
    }
    std::vector<Models::Person> result;
    for (std::size_t i = 0; i < member->size(); ++i) {
      const json& entry = (*member)[i];
      const json* name = entry.is_object() ? find(entry, "name") : nullptr;
      if (name && name->is_string())
        result.push_back(Models::Person{name->get<std::string>()});
      else
        dropped_.push_back("people[" + std::to_string(i) + "]");
    }
    return result;
  }

  const std::string& fileName_;
  std::vector<std::string>& dropped_;
};

std::string md5Hex(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

}  // namespace

std::optional<double> takeoutTimestampSeconds(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::string_view rest = text;
  if (rest.front() == '+' || rest.front() == '-') {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // A second sign, or a blank, is no number.
  if (rest.empty() || rest.front() == '+' || rest.front() == '-') return std::nullopt;
  auto format = std::chars_format::general;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    rest.remove_prefix(2);
    format = std::chars_format::hex;
    if (rest.empty() || rest.front() == '+' || rest.front() == '-') return std::nullopt;
  }
  double value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  // Infinity and not-a-number name no instant.
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<GooglePhotoModels::Date> GooglePhotoModels::Timestamp::date() const {
  if (!timestamp) return std::nullopt;
  const auto seconds = takeoutTimestampSeconds(*timestamp);
  if (!seconds) return std::nullopt;
  // Beyond what a nanosecond clock holds (about 292 years either side of 1970).
  if (std::fabs(*seconds) > 9.0e9) return std::nullopt;
  const auto since = std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(*seconds));
  return Date(since);
}

std::string GooglePhotoModels::AlbumMetadata::signature() const {
  std::string text = "title:" + title;
  if (date && date->timestamp) text += "date:" + *date->timestamp;
  return md5Hex(text);
}

std::string GooglePhotoModels::PhotoMetadata::signature() const {
  std::string text = "title:" + title;
  if (photoTakenTime && photoTakenTime->timestamp) text += "photoTakenTime:" + *photoTakenTime->timestamp;
  return md5Hex(text);
}

std::optional<GooglePhotoModels::Date> GooglePhotoModels::PhotoMetadata::photoTakenDate() const {
  return photoTakenTime ? photoTakenTime->date() : std::nullopt;
}

TakeoutMetadataFile decodeTakeoutMetadata(std::string_view text, const std::string& fileName) {
  if (text.size() > maxTakeoutMetadataFileSize)
    throw TakeoutMetadataError("Could not decode takeout metadata " + fileName + ": larger than " +
                               std::to_string(maxTakeoutMetadataFileSize) + " bytes");
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  json root;
  try {
    json::parser_callback_t bound = [](int depth, json::parse_event_t, json&) {
      if (depth > maxTakeoutMetadataDepth) throw TooDeep{};
      return true;
    };
    root = json::parse(text.begin(), text.end(), bound);
  } catch (const TooDeep&) {
    throw TakeoutMetadataError("Could not parse json file at " + fileName + ": nested deeper than " +
                               std::to_string(maxTakeoutMetadataDepth) + " levels");
  } catch (const json::exception& error) {
    throw TakeoutMetadataError("Could not parse json file at " + fileName + ": " + error.what());
  }

  TakeoutMetadataFile file;
  if (!root.is_object()) return file;
  Decoder decoder(fileName, file.droppedMembers);
  if (root.contains("albumData")) {
    file.kind = TakeoutMetadataFile::Kind::album;
    file.album = decoder.album(root["albumData"], "albumData.");
  } else if (root.contains("title") && root.contains("photoTakenTime")) {
    file.kind = TakeoutMetadataFile::Kind::photo;
    file.photo = decoder.photo(root);
  } else if (root.contains("title") && root.contains("access")) {
    // Newer takeouts write the album's members at the top level, without "albumData".
    file.kind = TakeoutMetadataFile::Kind::album;
    file.album = decoder.album(root, "");
  }
  return file;
}

TakeoutMetadataFile readTakeoutMetadataFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  // Not blocking: opening a pipe would otherwise wait for a writer before fstat could refuse it.
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) throw TakeoutMetadataError("Could not read json file at " + name + ": " + std::strerror(errno));
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    throw TakeoutMetadataError("Could not read json file at " + name + ": not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > maxTakeoutMetadataFileSize)
    throw TakeoutMetadataError("Could not read json file at " + name + ": larger than " +
                               std::to_string(maxTakeoutMetadataFileSize) + " bytes");
  // Reads no more than one byte past the bound, even when the file grows meanwhile.
  std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t length = 0;
  while (length < text.size() && length <= maxTakeoutMetadataFileSize) {
    const auto count = ::read(descriptor, text.data() + length, text.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw TakeoutMetadataError("Could not read json file at " + name + ": " + std::strerror(errno));
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
    if (length == text.size() && length <= maxTakeoutMetadataFileSize)
      text.resize(std::min(text.size() * 2, maxTakeoutMetadataFileSize + 1));
  }
  text.resize(length);
  return decodeTakeoutMetadata(text, name);
}

}  // namespace tremoline::kit
