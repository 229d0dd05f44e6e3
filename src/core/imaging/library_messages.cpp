/*
 * Turns messages from the image libraries into single log lines that name the library and, when
 * known, the file. The file comes from the caller or from a per-thread name that scopes set and
 * restore, so code deep inside a library call need not be handed the path.
 */
#include "core/imaging/library_messages.h"

#include <libraw/libraw.h>

#include "core/module/kesp_core_module.h"

namespace tremoline::core {
namespace {

thread_local std::string currentFile;

// LibRaw's default prints "<file>: Unexpected end of file" to stderr.
void libRawDataError(void* /*data*/, const char* file, const int offset) {
  // A negative offset selects the end-of-file text; an offset of 512 gives "corrupt data near
  // offset 512".
  const std::string text =
      offset < 0 ? std::string("unexpected end of file") : "corrupt data near offset " + std::to_string(offset);
  logLibraryMessage("LibRaw", platform::LogLevel::warning, text, file ? std::string_view(file) : std::string_view());
}

}  // namespace

// The outer name is moved aside before the new one replaces it, so scopes must end in reverse
// order on the thread that opened them.
LibraryMessageScope::LibraryMessageScope(std::string path) : previous_(std::move(currentFile)) {
  currentFile = std::move(path);
}

LibraryMessageScope::~LibraryMessageScope() { currentFile = std::move(previous_); }

const std::string& libraryMessageFile() { return currentFile; }

void logLibraryMessage(std::string_view library, platform::LogLevel level, std::string_view message,
                       std::string_view path) {
  // Libraries end their lines themselves; the log adds its own.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
  // A message made only of line breaks is dropped here.
  if (message.empty()) return;
  const std::string_view file = path.empty() ? std::string_view(currentFile) : path;
  KespCoreModule::log(level,
                      [&] {
                        std::string line(library);
                        line += ": ";
                        if (!file.empty()) line.append(file).append(": ");
                        line.append(message);
                        return line;
                      },
                      {});
}

void routeLibRawMessages(LibRaw& processor) { processor.set_dataerror_handler(libRawDataError, nullptr); }

}  // namespace tremoline::core
