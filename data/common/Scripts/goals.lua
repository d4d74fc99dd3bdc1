-- The demo disc's fitness goals. Each goal has two focus categories (numbers
-- from FitnessFocus), daily and total points to reach in each, a description
-- key and the class whose background shows it.
--
-- FitnessFocus and the natives exist only once this file has run, so the
-- goal table is made at the first call.

local goalList = nil
local goalOrder = { "goal_fit", "goal_flex", "goal_power" }

local function goals()
  if goalList == nil then
    goalList = {
      goal_fit   = { FitnessFocus.Cardio,        FitnessFocus.LowerStrength },
      goal_flex  = { FitnessFocus.Flexibility,   FitnessFocus.Balance },
      goal_power = { FitnessFocus.UpperStrength, FitnessFocus.CoreStrength },
    }
  end
  return goalList
end

local DAILY_FIRST, DAILY_SECOND = 10, 5
local TOTAL_FIRST, TOTAL_SECOND = 100, 50
-- From this age on only easy workouts serve a goal.
local SENIOR_AGE, SENIOR_MAX_LEVEL = 60, 2

function initGoals()
  return goalOrder
end

function getGoalDescKey(goalId)
  return "goal_desc_" .. goalId
end

local function focus(goalId, n)
  local goal = goals()[goalId]
  if goal == nil then return 0 end
  return goal[n]
end

function getFirstFitnessFocus(goalId) return focus(goalId, 1) end
function getSecondFitnessFocus(goalId) return focus(goalId, 2) end

local function known(goalId, value)
  if goals()[goalId] == nil then return 0 end
  return value
end

function getFirstFitnessFocusDailyPoints(goalId) return known(goalId, DAILY_FIRST) end
function getSecondFitnessFocusDailyPoints(goalId) return known(goalId, DAILY_SECOND) end
function getFirstFitnessFocusValueToReach(goalId) return known(goalId, TOTAL_FIRST) end
function getSecondFitnessFocusValueToReach(goalId) return known(goalId, TOTAL_SECOND) end

function getBackgroundClassID(goalId)
  return "demo_class"
end

function isWorkoutValidForGoal(workoutId, goalId)
  local goal = goals()[goalId]
  if goal == nil then return false end
  if GetUserAge() >= SENIOR_AGE and GetWorkoutFitnessLevel(workoutId) > SENIOR_MAX_LEVEL then
    return false
  end
  return GetWorkoutFitnessCategoryPoints(workoutId, goal[1]) > 0
      or GetWorkoutFitnessCategoryPoints(workoutId, goal[2]) > 0
end
