#pragma once

#include <cstdlib>
#include <memory>

namespace qova {

// Owns memory a C library hands over to be released with free(): xcb replies and errors,
// strings and buffers it allocated.
struct FreeWithFree
{
    void operator()(void *p) const { std::free(p); }
};

template<typename T>
using MallocPtr = std::unique_ptr<T, FreeWithFree>;

} // namespace qova
