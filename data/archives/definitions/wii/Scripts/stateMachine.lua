-- The state machine of the demo disc: the game calls init (from the UI host),
-- initStateMachine once the game data is loaded, update every frame after
-- start-up, and isWorkoutRunning. Ten seconds (600 updates) into the main
-- menu it runs the first workout of the catalogue once, pauses it for a
-- second five seconds in, and returns to the main menu when the workout has
-- finished.

firstState = nil
firstParameter = nil
frames = 0
preparedState = nil
-- Updates since the workout became the current state; nil outside it.
workoutFrames = nil

-- Frames of the main menu before the workout starts.
local WORKOUT_AFTER = 600
-- Frames into the workout before it pauses, and how long the pause lasts.
local PAUSE_AFTER = 300
local PAUSE_FRAMES = 60

function init()
end

-- The state the start-up chain ends in and its parameter, kept for later.
-- Runs on the loader thread while start-up goes on: it switches no state.
function initStateMachine(state, parameter)
    firstState = state
    firstParameter = parameter
    RegisterEventListener("WorkoutFinished", "onWorkoutFinished")
    RegisterEventListener("WorkoutPaused", "onWorkoutPaused")
    return 0
end

-- Marks the current states and queues the named one; its readiness pops them.
local function switchTo(state, parameter)
    preparedState = state
    PrepareState(state, parameter)
end

function update()
    EnablePointer(true)
    frames = frames + 1
    if frames == WORKOUT_AFTER then
        RegisterEventListener("GameStateInitComplete", "onStateReady")
        local workouts = GetAllWorkoutIDs()
        switchTo("WorkoutState", workouts[1])
    end
    if workoutFrames ~= nil then
        workoutFrames = workoutFrames + 1
        if workoutFrames == PAUSE_AFTER then
            PauseWorkout(true)
        elseif workoutFrames == PAUSE_AFTER + PAUSE_FRAMES then
            PauseWorkout(false)
        end
    end
end

function onStateReady(state, parameter)
    if state == preparedState then
        preparedState = nil
        PopOldStates()
        if state == "WorkoutState" then
            workoutFrames = 0
            PlayRumble()
        end
    end
    return 0
end

function onWorkoutPaused(paused)
    return 0
end

-- Only the end of the workout this script started leads back to the menu.
function onWorkoutFinished()
    if workoutFrames == nil then
        return 0
    end
    workoutFrames = nil
    switchTo("MainMenuState", "")
    return 0
end

function isWorkoutRunning()
    return not IsWorkoutFinished()
end
