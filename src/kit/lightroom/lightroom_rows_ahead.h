#pragma once

#include <functional>
#include <string_view>

#include "kit/lightroom/lightroom_records.h"

namespace tremoline::core {
class HasCancellation;
}

namespace tremoline::core::db {
class Database;
class Row;
}  // namespace tremoline::core::db

namespace tremoline::kit {

/// Hands `each` every row of `sql` (a statement without arguments) in order, on this thread, while
/// another thread steps the statement on a connection of its own: stepping the masters' and the
/// versions' queries was half of what the reading thread did. A failure of the statement, an
/// interruption for `cancellation` included, is thrown here after the rows before it, as it would
/// be stepping it here. Without a connection or a thread for the stepping, `db` steps it.
void forEachRowSteppedAhead(core::db::Database& db, std::string_view sql,
                            const LightroomScansAhead::WithConnection& withConnection,
                            const core::HasCancellation* cancellation, const std::function<void(core::db::Row&)>& each);

}  // namespace tremoline::kit
