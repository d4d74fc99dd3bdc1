-- The state machine of the demo disc: the game calls init (from the UI host),
-- initStateMachine once the game data is loaded, update every frame after
-- start-up, and isWorkoutRunning. No natives are called yet.

firstState = nil
firstParameter = nil
frames = 0

function init()
end

-- The state the start-up chain ends in and its parameter, kept for later.
function initStateMachine(state, parameter)
    firstState = state
    firstParameter = parameter
    return 0
end

function update()
    frames = frames + 1
end

function isWorkoutRunning()
    return false
end
