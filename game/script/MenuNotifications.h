#pragma once
// What the game tells the menus outside the script's own calls: "notify"
// broadcasts the UI host delivers at its next update. Main thread.
void OnHomeMenuClosed();
void OnRecoveredFromDvdError();
