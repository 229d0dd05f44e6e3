#pragma once

// Room on the destination: the free space a run may use, the device a user knows it by, and the
// message that names a full destination as the cause.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::kit {

/// The bytes an unprivileged writer may still use on the file system holding `path` (or its nearest
/// existing folder); none when the system does not say.
std::optional<std::uint64_t> freeSpaceAt(const std::string& path);

/// The mount point of the file system holding `path` (or its nearest existing folder): the device as
/// a user knows it.
std::string deviceHolding(const std::string& path);

/// "no space left on DEVICE, N MB needed" (N rounded up); without a figure "no space left on DEVICE".
std::string noSpaceMessage(const std::string& path, std::optional<std::uint64_t> neededBytes);

/// "no space left on DEVICE: the database FILE cannot grow": what a database the disk has no room
/// for needs is not known beforehand.
std::string databaseFullMessage(const std::string& databasePath);

/// Whether an error number says the destination is full (ENOSPC, EDQUOT).
bool isNoSpaceError(int error);

/// For tests: an error number that every copy into the destination ends with instead of its own
/// outcome, chosen by the copy's target path (0 leaves the copy alone). Empty to stop.
void setCopyFaultForTesting(std::function<int(const std::string& target)> fault);
/// The error number the test fault gives for this target, 0 without one.
int copyFaultFor(const std::string& target);
/// The same for a small file written whole (a sidecar), whose path is made only when a fault is set.
int copyFaultFor(const std::function<std::string()>& target);

/// For tests: an error number that a call of the exclusive rename ("renameat2", "linkat") fails
/// with, as on a file system that lacks it (0 makes the call). Empty to stop.
void setRenameFaultForTesting(std::function<int(std::string_view call)> fault);
/// The error number the test fault gives for this call, 0 without one.
int renameFaultFor(std::string_view call);

}  // namespace tremoline::kit
