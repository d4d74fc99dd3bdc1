#pragma once
// The empty 2D counterpart of the immediate 3D quad drawer.
class Render2D {
public:
    static void Init() {}
    static void Exit() {}
};
