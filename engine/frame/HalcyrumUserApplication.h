#pragma once
// The game's side of the application frame. The frame calls Init once at the
// end of its start-up, then per frame Update, PrePresent and Render (once per
// render view), and Exit first in its shutdown. IsFinished is asked before
// every frame; true ends the loop.
class HalcyrumApplication;

class HalcyrumUserApplication {
public:
    virtual ~HalcyrumUserApplication() = default;

    virtual void Init(const HalcyrumApplication* application) = 0;
    virtual void Exit() = 0;
    // Outside the render device's lock.
    virtual void Update(float timeStep) = 0;
    // Inside the lock, once per render view; draws for the current view.
    virtual void Render() const = 0;
    // Inside the lock, before the back buffer is presented.
    virtual void PrePresent() {}
    virtual bool IsFinished() const = 0;
    // Value of the path shortcut "[PP]".
    virtual const char* GetProjectPath() const = 0;
    // Value of the path shortcut "[SP]".
    virtual const char* GetShaderPath() const = 0;
    // Zero-terminated XML text of the settings document.
    virtual const char* GetSettings() const = 0;
    // The application's own request to end; the frame never calls it.
    virtual void SetFinished() = 0;
};
