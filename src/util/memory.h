// Large buffers: the input text, the formatted sections and the record lists.
#pragma once
#include <cstddef>
#include <vector>

namespace vavuriv {

// Asks the system to back [p, p + n) with huge pages where it can (Linux's transparent
// huge pages, when they are enabled for buffers that ask). Filling a buffer of tens of
// megabytes then takes a few page faults instead of thousands. Changes no byte; a no-op
// elsewhere and for small buffers.
void adviseHugePages(const void* p, std::size_t n);

// Gives the memory of the whole huge pages (2 MB) inside [p, p + n) back to the system:
// a buffer whose bytes there are no longer needed (they read as zeros if touched again).
// Only for memory the caller owns; a no-op elsewhere and for small ranges.
void releasePages(void* p, std::size_t n);
// The same for [from, upTo); returns where a later call for the bytes after these should
// begin (the start of the huge page that holds `upTo`, or `from`).
char* releasePagesBefore(char* from, char* upTo);

// Reserves room for `n` elements and advises huge pages for it.
template <class T>
void reserveLarge(std::vector<T>& v, std::size_t n) {
  if (n <= v.capacity()) return;
  v.reserve(n);
  adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace vavuriv
