#pragma once
// Image helpers.
class Image;

class ImageUtil {
public:
    // 2 x 2 box filter of source into destination (normally half its size,
    // same depth); source pixels beyond the edge repeat the last row/column.
    static void CreateBoxFilteredMipMap(const Image* source, Image* destination);
};
