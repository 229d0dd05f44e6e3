#include "kit/lightroom/tasks/lr_task_support.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>

namespace tremoline::kit {

double lightroomNow() {
  // 978307200 seconds lie between 1970-01-01 and 2001-01-01 (UTC).
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count() - 978307200.0;
}

std::string lightroomLowercased(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace tremoline::kit
