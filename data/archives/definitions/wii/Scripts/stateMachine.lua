-- The state machine of the demo disc: the game calls init (from the UI host),
-- initStateMachine once the game data is loaded, update every frame after
-- start-up, and isWorkoutRunning. Ten seconds (600 updates) into the main
-- menu it runs the demo workout once, and returns to the main menu when the
-- workout has finished.

firstState = nil
firstParameter = nil
frames = 0
preparedState = nil

-- Frames of the main menu before the demo workout starts.
local WORKOUT_AFTER = 600

function init()
end

-- The state the start-up chain ends in and its parameter, kept for later.
function initStateMachine(state, parameter)
    firstState = state
    firstParameter = parameter
    return 0
end

-- Marks the current states and queues the named one; its readiness pops them.
local function switchTo(state, parameter)
    preparedState = state
    PrepareState(state, parameter)
end

function update()
    frames = frames + 1
    if frames == WORKOUT_AFTER then
        RegisterEventListener("GameStateInitComplete", "onStateReady")
        RegisterEventListener("WorkoutFinished", "onWorkoutFinished")
        switchTo("WorkoutState", "demo_workout")
    end
end

function onStateReady(state, parameter)
    if state == preparedState then
        preparedState = nil
        PopOldStates()
    end
    return 0
end

function onWorkoutFinished()
    switchTo("MainMenuState", "")
    return 0
end

function isWorkoutRunning()
    return false
end
