#include "support/kit/captureone/captureone_catalog_invariants.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/db/database.h"
#include "core/db/row.h"

namespace tremoline::testing {
namespace {

using core::db::Database;
using core::db::Row;

// "child.column" must name a row of "parent" (NULL allowed where `nullable`).
struct Reference {
  const char* table;
  const char* column;
  const char* target;
  bool nullable;
};

const Reference kReferences[] = {
    {"ZIMAGE", "ZIMAGELOCATION", "ZPATHLOCATION", false},
    {"ZVARIANT", "ZIMAGE", "ZIMAGE", false},
    {"ZVARIANT", "ZDEFAULTLAYER", "ZVARIANTLAYER", false},
    {"ZVARIANT", "ZCOMBINEDSETTINGS", "ZVARIANTLAYER", false},
    {"ZVARIANT", "ZADJUSTMENTLAYER", "ZVARIANTLAYER", true},
    {"ZVARIANTLAYER", "ZVARIANT", "ZVARIANT", false},
    {"ZVARIANTLAYER", "ZMETADATA", "ZVARIANTMETADATA", false},
    {"ZVARIANTMETADATA", "ZLAYER", "ZVARIANTLAYER", false},
    {"ZCOLLECTION", "ZPARENT", "ZCOLLECTION", true},
    {"ZCOLLECTION", "ZPROJECT", "ZCOLLECTION", true},
    {"ZCOLLECTION", "ZFOLDERLOCATION", "ZPATHLOCATION", true},
    {"ZKEYWORD", "ZPARENT", "ZKEYWORD", true},
    {"ZSTACK", "ZCOLLECTION", "ZCOLLECTION", false},
    {"ZSTACK", "ZPICKEDIMAGE", "ZIMAGE", false},
    {"ZSTACKIMAGELINK", "ZSTACK", "ZSTACK", false},
    {"ZSTACKIMAGELINK", "ZIMAGE", "ZIMAGE", false},
    {"ZIMAGEINCOLLECTION", "ZCOLLECTION", "ZCOLLECTION", false},
    {"ZIMAGEINCOLLECTION", "ZIMAGE", "ZIMAGE", false},
    {"ZIMAGEINCOLLECTIONPROPERTIES", "ZCOLLECTION", "ZCOLLECTION", false},
    {"ZIMAGEINCOLLECTIONPROPERTIES", "ZIMAGE", "ZIMAGE", false},
    {"ZVARIANTINCOLLECTION", "ZCOLLECTION", "ZCOLLECTION", false},
    {"ZVARIANTINCOLLECTION", "ZVARIANT", "ZVARIANT", false},
};

const char* kKeyedTables[] = {"ZCOLLECTION",
                              "ZIMAGE",
                              "ZPATHLOCATION",
                              "ZVARIANT",
                              "ZVARIANTLAYER",
                              "ZVARIANTMETADATA",
                              "ZKEYWORD",
                              "ZSTACK",
                              "ZSTACKIMAGELINK",
                              "ZIMAGEINCOLLECTION",
                              "ZVARIANTINCOLLECTION",
                              "ZIMAGEINCOLLECTIONPROPERTIES",
                              "ZVERSIONINFO",
                              "ZDOCUMENTCONTENT"};

void checkNestedSet(Database& db, std::vector<std::string>& out) {
  struct Node {
    std::optional<std::int64_t> parent, left, right;
  };
  std::map<std::int64_t, Node> nodes;
  db.forEachRow("SELECT Z_PK, ZPARENT, ZLEFT, ZRIGHT FROM ZKEYWORD", {}, [&](const Row& row) {
    nodes[*row.get<std::int64_t>("Z_PK")] = {row.get<std::int64_t>("ZPARENT"), row.get<std::int64_t>("ZLEFT"),
                                             row.get<std::int64_t>("ZRIGHT")};
  });
  std::set<std::int64_t> numbers;
  for (const auto& [pk, node] : nodes) {
    const std::string name = "keyword " + std::to_string(pk);
    if (!node.left || !node.right || *node.left >= *node.right) {
      out.push_back(name + " has no interval");
      continue;
    }
    if (!numbers.insert(*node.left).second || !numbers.insert(*node.right).second)
      out.push_back(name + " shares a nested-set number");
    if (node.parent && nodes.count(*node.parent)) {
      const auto& parent = nodes.at(*node.parent);
      if (parent.left && parent.right && !(*parent.left < *node.left && *node.right < *parent.right))
        out.push_back(name + " lies outside its parent's interval");
    }
  }
  const auto count = static_cast<std::int64_t>(nodes.size());
  if (!numbers.empty() && (*numbers.begin() != 1 || *numbers.rbegin() != 2 * count))
    out.push_back("the nested set does not use the numbers 1 to " + std::to_string(2 * count));
}

}  // namespace

std::vector<std::string> captureOneInvariantViolations(const std::filesystem::path& database,
                                                       const std::filesystem::path& templateDatabase) {
  std::vector<std::string> out;
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  Database db(database.string(), configuration);
  const auto integrity = db.fetchValue<std::string>("PRAGMA integrity_check");
  if (integrity != "ok") out.push_back("integrity check: " + integrity.value_or("no answer"));

  for (const auto& reference : kReferences) {
    const std::string sql = std::string("SELECT c.Z_PK AS pk, c.") + reference.column + " AS target FROM " +
                            reference.table + " c LEFT JOIN " + reference.target + " t ON t.Z_PK = c." +
                            reference.column + " WHERE t.Z_PK IS NULL" +
                            (reference.nullable ? std::string(" AND c.") + reference.column + " IS NOT NULL" : "");
    db.forEachRow(sql, {}, [&](const Row& row) {
      // The root collection is the one row without a parent or project.
      if (std::string(reference.table) == "ZCOLLECTION" && row.get<std::int64_t>("pk") == 1) return;
      out.push_back(std::string(reference.table) + " " + std::to_string(row.get<std::int64_t>("pk").value_or(-1)) +
                    ": " + reference.column + " " +
                    (row.get<std::int64_t>("target") ? std::to_string(*row.get<std::int64_t>("target")) : "NULL") +
                    " names no row of " + reference.target);
    });
  }
  // A layer and its metadata row name each other.
  db.forEachRow(
      "SELECT l.Z_PK AS pk FROM ZVARIANTLAYER l JOIN ZVARIANTMETADATA m ON m.Z_PK = l.ZMETADATA WHERE m.ZLAYER != "
      "l.Z_PK",
      {}, [&](const Row& row) {
        out.push_back("layer " + std::to_string(*row.get<std::int64_t>("pk")) + " and its metadata row disagree");
      });
  // The layers a variant names are its own.
  db.forEachRow(
      "SELECT v.Z_PK AS pk FROM ZVARIANT v JOIN ZVARIANTLAYER l ON l.Z_PK IN (v.ZDEFAULTLAYER, v.ZCOMBINEDSETTINGS, "
      "v.ZADJUSTMENTLAYER) WHERE l.ZVARIANT != v.Z_PK",
      {}, [&](const Row& row) {
        out.push_back("variant " + std::to_string(*row.get<std::int64_t>("pk")) + " names a layer of another variant");
      });
  checkNestedSet(db, out);

  // Entity numbers: each one ZENTITIES knows, with a ZMAX reaching its rows' keys.
  std::map<std::int64_t, std::int64_t> maxima;
  db.forEachRow("SELECT Z_ENT, ZMAX FROM ZENTITIES", {}, [&](const Row& row) {
    maxima[*row.get<std::int64_t>("Z_ENT")] = row.get<std::int64_t>("ZMAX").value_or(0);
  });
  for (const char* table : kKeyedTables) {
    db.forEachRow(
        std::string("SELECT Z_ENT, max(Z_PK) AS top FROM ") + table + " GROUP BY Z_ENT", {}, [&](const Row& row) {
          const auto ent = row.get<std::int64_t>("Z_ENT");
          if (!ent || !maxima.count(*ent)) {
            out.push_back(std::string(table) + " holds rows of an entity ZENTITIES does not know");
          } else if (maxima.at(*ent) < row.get<std::int64_t>("top").value_or(0)) {
            out.push_back(std::string(table) + ": ZMAX of entity " + std::to_string(*ent) + " is below its rows' keys");
          }
        });
  }

  if (!templateDatabase.empty()) {
    Database empty(templateDatabase.string(), configuration);
    for (const char* table : kKeyedTables) {
      const std::string keys = std::string("SELECT count(*) FROM ") + table;
      const auto top = empty.fetchValue<std::int64_t>(std::string("SELECT max(Z_PK) FROM ") + table).value_or(0);
      const auto templateRows = empty.fetchValue<std::int64_t>(keys).value_or(0);
      const auto low = db.fetchValue<std::int64_t>(keys + " WHERE Z_PK <= ?", {top}).value_or(0);
      if (low != templateRows) out.push_back(std::string(table) + ": new rows take keys the template's rows have");
    }
  }
  return out;
}

}  // namespace tremoline::testing
