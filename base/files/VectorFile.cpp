/*
 * The implementation keeps the caller's pointer, so the vector must outlive its use.
 */
#include "base/files/VectorFile.h"

#include "base/files/VectorFileImpl.h"

VectorFile::VectorFile(std::vector<unsigned char>* bytes) { Attach(new VectorFileImpl(bytes)); }
