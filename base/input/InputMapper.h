#pragma once
// A named source of input values for the InputController. ReadInput answers
// NOT_HANDLED for every id the mapper does not serve.

class InputMapper {
public:
    static constexpr float NOT_HANDLED = -1000000.0f;
    static constexpr float notFound = NOT_HANDLED;  // the game's name for it
    static constexpr unsigned DEFAULT_PRIORITY = 128;

    InputMapper() = default;
    virtual ~InputMapper() = default;

    // player: remote channel 0..3 (-1 means 0); param: input-specific extra
    // (the key code for keyboard ids).
    virtual float ReadInput(unsigned id, int player, int param) = 0;
    virtual bool StartInput(unsigned id);
    virtual bool StopInput(unsigned id);
    virtual void Update(float dt);

    bool enabled = true;
    unsigned priority = DEFAULT_PRIORITY;  // higher is asked first
};
