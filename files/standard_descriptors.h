#pragma once

namespace files {

// A descriptor 0 to 2 that the caller closed would be taken by the next
// file or pipe opened, and what is written to it would land there. Each
// closed one is held by /dev/null, opened the other way round, so that using
// it still fails as it should. Call first thing; false if one could not be
// held.
bool holdStandardDescriptors();

} // namespace files
