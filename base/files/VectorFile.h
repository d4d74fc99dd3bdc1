#pragma once
// A File that appends to a byte vector the caller owns (see VectorFileImpl).
#include <vector>

#include "base/files/File.h"

class VectorFile : public File {
public:
    explicit VectorFile(std::vector<unsigned char>* bytes);
};
