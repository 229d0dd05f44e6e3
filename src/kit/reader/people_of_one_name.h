#pragma once

// Destinations find a person by name (Lightroom regardless of case, in every script), so two people
// of one name would become one there: readers give each after the first a name of its own.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

struct NamedPerson {
  std::string uuid;
  std::string name;
};

/// For people in their row order: by uuid, the name each person after the first of a name (case
/// folded) converts under, "<name> (<n>)" with the first n no other person holds. People whose name
/// is their own are not listed.
std::map<std::string, std::string> namesOfPeopleApart(const std::vector<NamedPerson>& inRowOrder);

/// The report line of a renamed person; a full name other than the name tells the owner who it is.
std::string personRenamedMessage(const std::string& name, const std::string& distinct,
                                 const std::optional<std::string>& fullName = std::nullopt);

}  // namespace tremoline::kit
