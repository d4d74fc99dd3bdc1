#pragma once
// Who owns a cast member (and the kind of a cast): 0 whoever added it (a cast
// file only configures it); 1 and 2 the cast (created by class name when
// loading, deleted on removal). 1 and 2 are treated alike.
enum CastType : int {
    CAST_TYPE_EXTERNAL = 0,
    CAST_TYPE_OWNED = 1,
    CAST_TYPE_OWNED2 = 2,
};

inline bool IsOwnedCastType(CastType type) { return type == CAST_TYPE_OWNED || type == CAST_TYPE_OWNED2; }
