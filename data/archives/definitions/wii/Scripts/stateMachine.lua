-- The state machine of the demo disc: the game calls init (from the UI host),
-- initStateMachine once the game data is loaded, update every frame after
-- start-up, and isWorkoutRunning; the menu movies call the functions named by
-- their events with the panel id first, and getVariable / setVariable.
--
-- The road: the main menu (main.zwk) is loaded when "MainMenuState" is ready
-- and drawn once it has loaded. "profile" shows profile.zwk, "options"
-- options.zwk, whose language buttons hand that language to every panel's
-- player (the texts stay in the console's language, read at start-up);
-- "workouts" shows workouts.zwk, walked by the pointer or the + pad; "back"
-- from each leads to the main menu. Choosing a workout runs it in
-- "WorkoutState"; it pauses only when the player asks: pause.zwk, over the
-- workout, opens when the HOME Menu has closed, when the game has come back
-- from a disc error, or on Plus, and its "resume" (A) lets the workout go on.
-- The pause is made with the choice and hears from then on, unseen until the
-- workout is drawn: what opens it while the workout gets ready stops the
-- workout as soon as it is.
-- When the workout has finished the main menu state comes
-- back with results.zwk, whose "done" leads to the main menu again.
-- dialog.zwk is the modal note, over the screen on show, for the system
-- messages (see showSystemMessage). The camera's picture is on for the
-- workout only, while the player's camera option is on: the HOME Menu and a
-- disc error turn it off, and the resume from the pause turns it on again. A
-- button the script acts on sounds: "UI/Back" for a way back (the on-screen
-- Back or B), "UI/Select" for every other choice, also one a page makes
-- itself (a setting, a rating: "onPageButton").

local MENUS = "[ZKVesk]/menus/"

firstState = nil
firstParameter = nil
preparedState = nil
-- Updates since the workout became the current state; nil outside it.
workoutFrames = nil

-- Panel ids of the menus on screen; nil when the menu is not there.
mainPanel = nil
dialogPanel = nil
workoutsPanel = nil
resultsPanel = nil
profilePanel = nil
optionsPanel = nil
pausePanel = nil
-- What opened the pause before the workout was ready ("home", "disc" or
-- "button"); nil while it is not open or the workout runs.
pauseCause = nil
-- The workout chosen last; the results screen reads it.
currentWorkout = nil
-- Whether the next main menu shows the results of that workout first.
resultsPending = false

-- The keys the workout list takes from the + pad and A: up, down, space
-- (its A chooses the marked row only while the pointer is off the screen).
local LIST_KEYS = {38, 40, 32}
-- B (the key "6") on the pages that have a way back: their Back.
local BACK_KEY = 54
-- The keys the pause takes: Plus (page up) opens it, A (space) resumes.
local PAUSE_KEYS = {33, 32}

function init()
end

function exit()
    return true
end

-- The state the start-up chain ends in and its parameter, kept for later.
-- Runs on the loader thread while start-up goes on: it switches no state.
function initStateMachine(state, parameter)
    firstState = state
    firstParameter = parameter
    RegisterEventListener("WorkoutFinished", "onWorkoutFinished")
    RegisterEventListener("WorkoutPaused", "onWorkoutPaused")
    RegisterEventListener("GameStateInitComplete", "onStateReady")
    RegisterEventListener("PanelLoadCompleted", "onPanelLoaded")
    RegisterEventListener("ModalDialogClosed", "onDialogClosed")
    return 0
end

-- Marks the current states and queues the named one; its readiness pops them.
local function switchTo(state, parameter)
    preparedState = state
    PrepareState(state, parameter)
end

-- Loads a menu movie on the streamer; onPanelLoaded shows it.
local function loadMenu(movie)
    local id = Create2DFlashPanel(MENUS, movie)
    InitFlashPanelAsync(id)
    return id
end

-- A button's sound, played when the script takes the button's call.
local SELECT = "UI/Select"
local BACK = "UI/Back"
local function buttonSound(event)
    PlaySound(event)
end

-- The screen on show (the main menu, a menu of it, the results, the pause
-- over the workout); nil while none is.
shownPanel = nil

-- Draws only this panel and gives it the remote; a message open stays over
-- it and keeps the remote.
local function show(id)
    shownPanel = id
    ClearRenderQueue()
    AddToRenderQueue(id)
    ListenToEventsAllPanels(false)
    if dialogPanel ~= nil then
        AddToRenderQueue(dialogPanel)
        ListenToEvents(dialogPanel, true)
    else
        ListenToEvents(id, true)
    end
end

-- System messages: the game sets a key every frame while its condition
-- holds ("Lot_noe_" and a code); dialog.zwk shows the key's text over the
-- screen on show. The flash memory's ("nand_02" full, "_03" no file entries,
-- "_07" save files missing or damaged, "_12" not written), the clock's
-- ("profile_01": the console's date lies before the last save) and the
-- date's ("first_startup_01") wait for OK, once per message while its key
-- stays; "nand_07" then repairs the save files, "profile_01" keeps the
-- console's date, "first_startup_01" is done with. The remote's ("cont_10":
-- none connected) comes first, needs no OK and closes when a remote is back;
-- a workout stands still under it and its pause opens afterwards.
local CODES = {nand_02 = "storage", nand_03 = "storage", nand_07 = "storage", nand_12 = "storage",
               profile_01 = "clock", first_startup_01 = "date", cont_10 = "remote"}
local KEY_PREFIX = "Lot_noe_"
-- The key on show and what it is; nil for none.
dialogKey = nil
dialogKind = nil
-- The key last opened; a message opens once while its key stays set.
local openedKey = ""

local function messageKind(key)
    if string.sub(key, 1, string.len(KEY_PREFIX)) ~= KEY_PREFIX then
        return nil
    end
    return CODES[string.sub(key, string.len(KEY_PREFIX) + 1)]
end

local function openMessage(key, kind)
    dialogKey = key
    dialogKind = kind
    dialogPanel = Create2DFlashPanelModal(MENUS, "dialog.zwk")
    InitFlashPanelSync(dialogPanel)
    if not PanelReady(dialogPanel) then
        -- Not read (the disc in trouble): nothing changes on the screen, and
        -- the next update tries again while the key stays.
        DestroyFlashPanel(dialogPanel)
        dialogPanel = nil
        dialogKey = nil
        dialogKind = nil
        return
    end
    openedKey = key
    StartFadeInEffect(dialogPanel)
    AddToRenderQueue(dialogPanel)
    ListenToEventsAllPanels(false)
    ListenToEvents(dialogPanel, true)
    SendCommand(dialogPanel, "message", key)
    if kind == "remote" then
        SendCommand(dialogPanel, "buttons", "none")
        if workoutFrames ~= nil then
            PauseWorkout(true)
        end
    end
end

-- Takes the message away and gives the remote back to the screen on show.
local function closeMessage()
    local kind = dialogKind
    StartFadeOutEffect(dialogPanel)
    DestroyFlashPanel(dialogPanel)
    dialogPanel = nil
    dialogKey = nil
    dialogKind = nil
    if shownPanel ~= nil then
        show(shownPanel)
    end
    if kind == "remote" and workoutFrames ~= nil and shownPanel == pausePanel and pausePanel ~= nil then
        -- The workout stood still: its pause opens, as after the HOME Menu.
        SendCommand(pausePanel, "notify", "msg_home_menu_closed")
    end
end

local function showSystemMessage()
    local key = GetLotErrorMessage() or ""
    local kind = messageKind(key)
    if dialogKind == "remote" and key ~= dialogKey then
        closeMessage()
    end
    if kind == nil then
        openedKey = ""
        return
    end
    if key == openedKey or shownPanel == nil then
        return
    end
    if dialogPanel ~= nil then
        if kind ~= "remote" then
            return
        end
        -- The remote first: the message it covers opens again after it.
        closeMessage()
    elseif workoutFrames ~= nil and kind ~= "remote" then
        -- A running workout is not stopped for them: they wait for the menus.
        return
    end
    openMessage(key, kind)
end

-- The main menu's movie could not be loaded (the panel streamer printed its
-- name): without it the game has nowhere to go, so the note says so over
-- the empty screen, and its OK asks for the main menu again. The note's text
-- is sent once its load has been reported: the movie's listener for it is
-- known to the panel only from then on.
local mainMenuUnreadable = false
local function showMainMenuUnreadable()
    if dialogPanel ~= nil then
        return
    end
    -- Set before the load: the note reads its text as it starts.
    mainMenuUnreadable = true
    dialogPanel = Create2DFlashPanelModal(MENUS, "dialog.zwk")
    InitFlashPanelSync(dialogPanel)
    if not PanelReady(dialogPanel) then
        dialogPanel = nil
        mainMenuUnreadable = false
        return
    end
    StartFadeInEffect(dialogPanel)
    ClearRenderQueue()
    AddToRenderQueue(dialogPanel)
    ListenToEventsAllPanels(false)
    ListenToEvents(dialogPanel, true)
end

function update()
    showSystemMessage()
    EnablePointer(true)
    if workoutFrames ~= nil then
        workoutFrames = workoutFrames + 1
    end
end

-- The camera's picture in the workout, as the player's option asks; without
-- a camera found at start-up the game ignores it.
local function showCamera()
    if GetUseCamera() then
        EnableCamera(true)
    end
end

-- A screen's way to the next keeps it drawn until the next can be: the
-- states to pop once the results have loaded, the panel to take away once
-- the main menu has.
oldStatesPending = false
leavingPanel = nil

-- Takes the menus away when the workout is ready to be drawn.
local function leaveMenus()
    if workoutsPanel ~= nil then
        DestroyFlashPanel(workoutsPanel)
        workoutsPanel = nil
    end
    if mainPanel ~= nil then
        DestroyFlashPanel(mainPanel)
        mainPanel = nil
    end
    ClearRenderQueue()
end

function onStateReady(state, parameter)
    if state == preparedState then
        preparedState = nil
        if state == "MainMenuState" and resultsPending then
            -- The workout stays on the screen until the results can be
            -- drawn: onPanelLoaded pops it.
            oldStatesPending = true
        else
            PopOldStates()
        end
        if state == "WorkoutState" then
            leaveMenus()
            workoutFrames = 0
            PlayRumble()
            -- The pause, made with the choice, is drawn from the workout's
            -- first frame; opened meanwhile, it stops the workout now. After
            -- the HOME Menu or a disc error the resume turns the camera's
            -- picture on, as in the workout.
            local cause = pauseCause
            pauseCause = nil
            if pausePanel ~= nil then
                show(pausePanel)
            end
            if cause ~= nil then
                PauseWorkout(true)
            end
            if cause ~= "home" and cause ~= "disc" then
                showCamera()
            end
        end
    end
    if state == "MainMenuState" then
        if resultsPending then
            resultsPending = false
            resultsPanel = loadMenu("results.zwk")
        else
            mainPanel = loadMenu("main.zwk")
        end
    end
    return 0
end

function onPanelLoaded(id)
    if id == resultsPanel and oldStatesPending then
        oldStatesPending = false
        PopOldStates()
    end
    if id == mainPanel and leavingPanel ~= nil then
        -- The main menu replaces the results only now that it can be drawn.
        ClearRenderQueue()
        DestroyFlashPanel(leavingPanel)
        leavingPanel = nil
    end
    if id == dialogPanel and mainMenuUnreadable then
        SendCommand(dialogPanel, "message", "Dialog_menuUnreadable")
        return 0
    end
    if id ~= mainPanel and id ~= workoutsPanel and id ~= resultsPanel and id ~= profilePanel and
        id ~= optionsPanel and id ~= pausePanel then
        return 0
    end
    if id == pausePanel and PanelReady(id) then
        return 0  -- drawn once the workout is (onStateReady)
    end
    if PanelReady(id) then
        show(id)
        if id == mainPanel then
            -- The slot's player name in the game's language (the profile
            -- holds a placeholder), and whether the console's clock has gone
            -- back since the last save (its message follows).
            SetProfileName("")
            CheckProfileDate()
            SetBackground(id, "main_menu.tga")
            FadeInBackground(id)
        elseif id == workoutsPanel then
            for _, key in ipairs(LIST_KEYS) do
                RegisterKeyEvent(id, key)
            end
            RegisterKeyEvent(id, BACK_KEY)
        elseif id == profilePanel or id == optionsPanel then
            RegisterKeyEvent(id, BACK_KEY)
        end
    elseif id == pausePanel then
        -- Without it the workout runs on; HOME still stops its clock.
        pausePanel = nil
        pauseCause = nil
        if shownPanel == id then
            shownPanel = nil
        end
    elseif id == workoutsPanel or id == profilePanel or id == optionsPanel then
        -- A screen that cannot be loaded leaves the main menu as it was.
        if id == workoutsPanel then
            workoutsPanel = nil
        elseif id == profilePanel then
            profilePanel = nil
        else
            optionsPanel = nil
        end
    elseif id == resultsPanel then
        -- Results that cannot be shown give way to the main menu.
        resultsPanel = nil
        mainPanel = loadMenu("main.zwk")
    elseif id == mainPanel then
        mainPanel = nil
        showMainMenuUnreadable()
    end
    return 0
end

-- The main menu's buttons: "workouts", "profile" or "options".
function onMainMenuSelect(id, choice)
    if id ~= mainPanel or dialogPanel ~= nil or workoutsPanel ~= nil or profilePanel ~= nil or
        optionsPanel ~= nil then
        return 0
    end
    if choice == "workouts" then
        workoutsPanel = loadMenu("workouts.zwk")
    elseif choice == "profile" then
        profilePanel = loadMenu("profile.zwk")
    elseif choice == "options" then
        optionsPanel = loadMenu("options.zwk")
    else
        return 0
    end
    buttonSound(SELECT)
    return 0
end

-- A language of the options screen goes to every panel's player; the game's
-- texts keep the console's language.
function onLanguageChosen(id, language)
    if id ~= optionsPanel or language == nil or language == "" then
        return 0
    end
    buttonSound(SELECT)
    SetLanguage(language)
    return 0
end

function onDialogClose(id, result)
    if id == dialogPanel then
        buttonSound(SELECT)
        CloseModalDialog(id, {result})
    end
    return 0
end

function onDialogClosed(id, result)
    if id ~= dialogPanel then
        return 0
    end
    local kind = dialogKind
    local key = dialogKey
    closeMessage()
    if mainMenuUnreadable then
        mainMenuUnreadable = false
        ClearRenderQueue()
        mainPanel = loadMenu("main.zwk")
    elseif kind == "storage" and key == KEY_PREFIX .. "nand_07" then
        LotDeleteSaveFile()
    elseif kind == "clock" then
        IgnoreTimeStamp()
    elseif kind == "date" then
        ClearLotMessage()
    end
    return 0
end

-- A row of the workout list: its workout id.
function onWorkoutChosen(id, workout)
    if id ~= workoutsPanel or workout == nil or workout == "" then
        return 0
    end
    buttonSound(SELECT)
    currentWorkout = workout
    -- The list stays on the screen, deaf, until the workout is ready to be
    -- drawn (onStateReady takes the menus away): no black frames between.
    ListenToEventsAllPanels(false)
    shownPanel = nil
    -- The pause hears the remote, Plus, A and the game's notes from the
    -- update that loads it: a press, the HOME Menu or a disc error while the
    -- workout gets ready opens it, unseen until the workout is drawn.
    pausePanel = loadMenu("pause.zwk")
    for _, key in ipairs(PAUSE_KEYS) do
        RegisterKeyEvent(pausePanel, key)
    end
    ListenToEvents(pausePanel, true)
    switchTo("WorkoutState", getVariable("currentWorkout"))
    return 0
end

-- Back from the workout list, the profile or the options to the main menu.
function onBack(id, where)
    if id == workoutsPanel then
        workoutsPanel = nil
    elseif id == profilePanel then
        profilePanel = nil
    elseif id == optionsPanel then
        optionsPanel = nil
    else
        return 0
    end
    buttonSound(BACK)
    DestroyFlashPanel(id)
    if mainPanel ~= nil then
        show(mainPanel)
    end
    return 0
end

-- A button that acts inside its page (a rating, a setting): its sound.
function onPageButton(id, what)
    if id ~= shownPanel or dialogPanel ~= nil or (id ~= resultsPanel and id ~= optionsPanel) then
        return 0
    end
    buttonSound(SELECT)
    return 0
end

function onResultsDone(id, choice)
    if id ~= resultsPanel then
        return 0
    end
    buttonSound(SELECT)
    -- The results stay on the screen, deaf, until the main menu has loaded.
    ListenToEventsAllPanels(false)
    leavingPanel = id
    resultsPanel = nil
    shownPanel = nil
    mainPanel = loadMenu("main.zwk")
    return 0
end

function removePanelCallback(id)
    return 0
end

-- What the movies read with "get"; nil (an empty text) for other names.
-- The note reads its text and buttons as it starts, so that its first frame
-- shows them.
function getVariable(name)
    if name == "currentWorkout" then
        return currentWorkout
    elseif name == "dialogMessage" then
        if mainMenuUnreadable then
            return "Dialog_menuUnreadable"
        end
        return dialogKey
    elseif name == "dialogButtons" then
        if dialogKind == "remote" then
            return "none"
        end
        return "ok"
    end
    return nil
end

function setVariable(name, value)
    return 0
end

function onWorkoutPaused(paused)
    return 0
end

-- The pause over the workout has opened ("home" or "button").
-- Before the workout is ready, the cause is kept for onStateReady.
function onPauseMenu(id, cause)
    if id ~= pausePanel then
        return 0
    end
    if workoutFrames ~= nil then
        PauseWorkout(true)
    else
        pauseCause = cause or "button"
    end
    return 0
end

function onResume(id, where)
    if id == pausePanel and workoutFrames == nil then
        pauseCause = nil  -- resumed before the workout was drawn
    elseif id == pausePanel then
        buttonSound(SELECT)
        PauseWorkout(false)
        showCamera()
    end
    return 0
end

-- Only the end of the workout this script started leads back to the menu.
function onWorkoutFinished()
    if workoutFrames == nil then
        return 0
    end
    workoutFrames = nil
    EnableCamera(false)
    if pausePanel ~= nil then
        DestroyFlashPanel(pausePanel)
        if shownPanel == pausePanel then
            shownPanel = nil
        end
        pausePanel = nil
    end
    pauseCause = nil
    resultsPending = true
    switchTo("MainMenuState", "")
    return 0
end

function isWorkoutRunning()
    return not IsWorkoutFinished()
end
