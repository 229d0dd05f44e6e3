#pragma once

#include <string>
#include <string_view>

#include "platform/logging/logger.h"

class LibRaw;

namespace tremoline::core {

/// Names the file that the image libraries' messages on this thread concern, while it lives; scopes nest.
class LibraryMessageScope {
 public:
  explicit LibraryMessageScope(std::string path);
  ~LibraryMessageScope();
  LibraryMessageScope(const LibraryMessageScope&) = delete;
  LibraryMessageScope& operator=(const LibraryMessageScope&) = delete;

 private:
  std::string previous_;
};

/// The file named by the innermost scope of this thread; empty outside every scope.
const std::string& libraryMessageFile();

/// Writes a message of an image library (Exiv2, LibRaw, libavformat) to the log, never to a standard
/// stream: "<library>: <file>: <message>", the file being `path` or else the current scope's.
void logLibraryMessage(std::string_view library, platform::LogLevel level, std::string_view message,
                       std::string_view path = {});

/// Sends LibRaw's data-error reports of `processor` to the log instead of stderr.
void routeLibRawMessages(LibRaw& processor);

}  // namespace tremoline::core
