// The target that precompiles BenchHeaders.h for every benchmark executable
// (cmake/Halc.cmake) needs a file of its own to compile; the header comes
// in with the precompiled one.
