#pragma once

namespace tremoline::core {

/// Ends the image library's worker threads, if it was started, for the end of a process: nothing
/// may decode or encode after. A process that ends with them waiting leaves their per-thread
/// caches to the leak checker as leaks.
void endImagingWorkers();

}  // namespace tremoline::core
