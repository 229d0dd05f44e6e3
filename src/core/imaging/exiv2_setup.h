#pragma once

namespace tremoline::core {

/// Sends Exiv2's own messages to the log (never to a standard stream) and initialises its XMP parser,
/// once per process, whichever caller comes first: the parser's set-up is not safe to run again from
/// another thread.
void ensureExiv2();

}  // namespace tremoline::core
