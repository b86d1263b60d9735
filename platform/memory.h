#pragma once

namespace nimbrel {

// Keeps the memory the program frees for its next use instead of giving it back to the
// system at once, from now on. The preview plans a directory of 100 000 names again after
// every pause in typing, each plan some 15 MB freed when the next arrives; given back,
// every page of the next one costs a page fault (about 15 µs each on a virtual machine:
// 50 ms a plan). The price: the program keeps the most it ever used, so only the preview
// asks for it.
void keep_freed_memory();

// Gives the system back the pages the program freed, wherever they lie: a rename process
// that has planned 100 000 files frees its tables in the middle of the heap, which the
// allocator would otherwise keep for the rest of the process.
void give_back_freed_memory();

} // namespace nimbrel
