#pragma once
// The resident size of this process, from /proc/self/statm.
namespace mossvale::tool {

// Megabytes (2^20 bytes) in memory now; a negative number when the size
// cannot be read.
double resident_megabytes();

// The resident size in pages from the text of a statm file (its second
// field); negative when the text holds no such number.
long statm_resident_pages(const char* text);

}  // namespace mossvale::tool
