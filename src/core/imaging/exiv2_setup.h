#pragma once

namespace tremoline::core {

/// Mutes Exiv2's own logging and initialises its XMP parser, once per process, whichever caller
/// comes first: the parser's set-up is not safe to run again from another thread.
void ensureExiv2();

}  // namespace tremoline::core
