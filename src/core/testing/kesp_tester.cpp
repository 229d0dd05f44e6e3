#include "core/testing/kesp_tester.h"

#include <fstream>

namespace tremoline::core::testing {

namespace {

// Deployment data: fill in serial numbers (and UUIDs below) of the machines in question.
constexpr KnownMachine kKnownMachines[] = {{"", KESPTester::Unknown}};

std::string firstLine(const char* path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

}  // namespace

std::span<const KnownMachine> knownMachines() {
  // The placeholder entry has an empty serial number, which never matches.
  return std::span<const KnownMachine>(kKnownMachines);
}

std::string platformSerialNumber() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string identifier = firstLine(path);
    if (!identifier.empty()) return identifier;
  }
  return {};
}

KESPTester identify(std::string_view serialNumber, std::span<const KnownMachine> table) {
  if (serialNumber.empty()) return KESPTester::Unknown;
  for (const KnownMachine& entry : table) {
    if (!entry.serialNumber.empty() && entry.serialNumber == serialNumber) return entry.machine;
  }
  return KESPTester::Unknown;
}

KESPTester currentTester() { return identify(platformSerialNumber()); }

std::string hardwareUUID(KESPTester machine) {
  switch (machine) {
    case KESPTester::Machine8:
      return "Should be 4 characters long";
    default:
      // The UUIDs of machines 2 to 7 are deployment data and not shipped.
      return "None";
  }
}

}  // namespace tremoline::core::testing
