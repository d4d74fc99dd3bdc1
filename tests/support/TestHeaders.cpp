// The target that precompiles TestHeaders.h for every test executable
// (cmake/Halc.cmake) needs a file of its own to compile; the header comes
// in with the precompiled one.
