#include "core/imaging/exiv2_setup.h"

#include <exiv2/exiv2.hpp>
#include <mutex>

#include "core/imaging/library_messages.h"

namespace tremoline::core {
namespace {

// Exiv2 writes its warnings to stderr by default; ours go to the log with the file they concern.
void exiv2Message(int level, const char* message) {
  const auto ours = level >= Exiv2::LogMsg::error  ? platform::LogLevel::error
                    : level >= Exiv2::LogMsg::warn ? platform::LogLevel::warning
                                                   : platform::LogLevel::debug;
  logLibraryMessage("Exiv2", ours, message ? message : "");
}

}  // namespace

void ensureExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setHandler(exiv2Message);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    Exiv2::XmpParser::initialize();
#if defined(EXV_ENABLE_BMFF) && !EXIV2_TEST_VERSION(0, 28, 0)
    // 0.27 builds with BMFF support still leave HEIF, AVIF and CR3 unread until asked; from 0.28 on
    // the build option alone decides.
    Exiv2::enableBMFF(true);
#endif
  });
}

}  // namespace tremoline::core
