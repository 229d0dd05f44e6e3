#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

/// Whether the query, with `id` as its one argument, gives a row: a check made for many rows of
/// every version, so no row is built.
bool lightroomRowExists(core::db::Database& db, std::string_view sql, std::int64_t id);

/// The current time as Lightroom Classic stores it: seconds since 2001-01-01 00:00:00 UTC.
double lightroomNow();
/// Lower-cased text as the catalog's lc_ columns hold it (Unicode-aware, locale-independent).
std::string lightroomLowercased(std::string_view text);

/// The path of a folder relative to a base folder, for the catalog's relative path columns: the rest
/// after the base when the folder lies below it, else climbing ("..") from the base to their common
/// leading components; none when the two share no leading component, so that an absolute path never
/// stands in for a relative one. Ends with a slash when `path` does.
std::optional<std::string> lightroomPathRelative(std::string_view path, std::string_view base);

}  // namespace tremoline::kit
