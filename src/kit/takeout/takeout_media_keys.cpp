#include "kit/takeout/takeout_media_keys.h"

#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

std::string md5Hex(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

std::string kindName(TakeoutMediaKind kind) { return kind == TakeoutMediaKind::image ? "image" : "video"; }

}  // namespace

std::optional<std::string> TakeoutMediaKeys::contentDigest(const std::string& path) {
  auto it = digestsByPath_.find(path);
  if (it != digestsByPath_.end()) return it->second;
  std::optional<std::string> digest;
  try {
    digest = platform::Digest::hexOfFile(platform::DigestAlgorithm::md5, path);
  } catch (const platform::CryptoError&) {
    // An unreadable file is never taken for a copy of another.
  }
  digestsByPath_.emplace(path, digest);
  return digest;
}

bool TakeoutMediaKeys::sameContent(const Known& known, const TakeoutMediaFile& file) {
  if (known.kind != file.kind || !known.size || !file.fileSize || *known.size != *file.fileSize) return false;
  if (known.path == file.path) return true;
  const auto first = contentDigest(known.path);
  if (!first) return false;
  const auto second = contentDigest(file.path);
  return second && *first == *second;
}

TakeoutKeyResolution TakeoutMediaKeys::resolve(const TakeoutMediaFile& file,
                                               const std::optional<std::string>& copyGroup) {
  // Groups are prefixed apart from signatures, which are plain hexadecimal digests.
  const std::optional<std::string> group = copyGroup ? std::optional("group:" + *copyGroup) : std::nullopt;
  if (file.signature) {
    for (const auto& key : keysBySignature_[*file.signature])
      if (sameContent(files_.at(key), file)) return {key, true};
    // The same photo read before from a folder where the export left its metadata file out.
    if (group && !file.besideItsOriginal)
      for (const auto& key : keysBySignature_[*group]) {
        auto& known = files_.at(key);
        if (known.hasSignature || !sameContent(known, file)) continue;
        known.hasSignature = true;
        keysBySignature_[*file.signature].push_back(key);
        return {key, true};
      }
  } else if (group) {
    for (const auto& key : keysBySignature_[*group])
      if (sameContent(files_.at(key), file)) return {key, true};
  }

  std::string preferred;
  if (file.signature)
    preferred = *file.signature;
  else if (file.fileNumber && *file.fileNumber != 0)
    preferred = std::to_string(*file.fileNumber);
  else
    // Without attributes the number reads as 0 for every such file: key by the path instead.
    preferred = md5Hex("unreadable:" + file.path);

  std::string key = preferred;
  for (unsigned round = 1;; ++round) {
    const auto known = files_.find(key);
    if (known == files_.end()) break;
    // The same file met again (a second load) keeps its key.
    if (known->second.path == file.path && known->second.kind == file.kind) return {key, false};
    key = md5Hex(kindName(file.kind) + ":" + preferred + ":" + file.path + ":" + std::to_string(round));
  }

  files_.emplace(key, Known{file.kind, file.path, file.fileSize, file.signature.has_value()});
  if (file.signature) keysBySignature_[*file.signature].push_back(key);
  // A file with metadata is also found by its name, by its copies that have none.
  if (group) keysBySignature_[*group].push_back(key);
  return {key, false};
}

}  // namespace tremoline::kit
