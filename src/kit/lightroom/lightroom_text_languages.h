#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

/// What a stored XMP packet holds of its title, caption, copyright and usage terms in languages
/// beside the one read ("title in de, ja; caption in fr"); none when it holds no such text. The
/// model keeps one text of each.
std::optional<std::string> lightroomTextsInOtherLanguages(const std::vector<std::uint8_t>& packet);

/// The images whose packets hold texts in other languages, noted as the packets are read (once
/// each); safe to use from several threads.
class LightroomTextLanguages {
 public:
  void note(std::int64_t image, const std::vector<std::uint8_t>& packet);
  /// Image `id_local` and what it holds in other languages, in id order.
  std::map<std::int64_t, std::string> noted() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::string> noted_;
};

}  // namespace tremoline::kit
