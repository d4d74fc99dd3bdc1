#pragma once
// Factors between the reference resolution 854 x 480, the view (the back
// buffer) and the letterboxed picture; read by the pointer and the states.
class ScreenUtils {
public:
    static constexpr int REFERENCE_RESOLUTION_WIDTH = 854;
    static constexpr int REFERENCE_RESOLUTION_HEIGHT = 480;

    // View and letterbox = the back buffer's size; no letterbox scaling.
    static void Init();

    static inline int viewPortWidth = 0;
    static inline int viewPortHeight = 0;
    static inline int letterBoxWidth = 0;
    static inline int letterBoxHeight = 0;
    static inline float refToViewX = 1.0f;
    static inline float refToViewY = 1.0f;
    static inline float viewToLetterBoxX = 1.0f;
    static inline float viewToLetterBoxY = 1.0f;
};
