#pragma once
// Placeholder desktop object owned by the frame; it keeps no state and its
// Update has no effect.
class CorvelVirtualDesktop {
public:
    explicit CorvelVirtualDesktop(void* owner);
    ~CorvelVirtualDesktop();

    void Update(float timeStep);
};
