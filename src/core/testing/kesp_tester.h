#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tremoline::core::testing {

/// A known development machine, recognised by its platform serial number. It only chooses where
/// reference data is looked for.
enum class KESPTester : std::uint8_t {
  Unknown = 0,
  Machine1 = 1,
  Machine2 = 2,
  Machine3 = 3,
  Machine4 = 4,
  Machine5 = 5,
  Machine6 = 6,
  Machine7 = 7,
  Machine8 = 8,
};

/// One entry of the table of known machines.
struct KnownMachine {
  std::string_view serialNumber;
  KESPTester machine;
};

/// The table of known machines, in matching order. Serial numbers are deployment data of the
/// machines in question and ship empty: every machine is then Unknown.
std::span<const KnownMachine> knownMachines();

/// The machine's serial number: on Linux the machine identifier ("/etc/machine-id", else
/// "/var/lib/dbus/machine-id"), read only; empty when neither can be read.
std::string platformSerialNumber();

/// The first entry whose serial number equals `serialNumber` exactly; Unknown for none or an empty
/// serial number.
KESPTester identify(std::string_view serialNumber, std::span<const KnownMachine> table = knownMachines());

/// identify(platformSerialNumber()), evaluated on every call.
KESPTester currentTester();
inline bool isMachine(KESPTester machine) { return currentTester() == machine; }

/// The machine's hardware UUID where one is known; "None" for Unknown, Machine1 and machines whose
/// UUID is not deployed; Machine8 gives "Should be 4 characters long".
std::string hardwareUUID(KESPTester machine);

}  // namespace tremoline::core::testing
