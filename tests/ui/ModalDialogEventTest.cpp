// "CloseModalDialog" reaches the scripts as the event "ModalDialogClosed"
// with the panel id and a copy of the results; the UI's events carry the
// names the scripts register for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Evt_Vesk_BackgroundFadeInCompleted.h"
#include "ui/Evt_Vesk_BackgroundFadeOutCompleted.h"
#include "ui/Evt_Vesk_ModalDialogClosed.h"
#include "ui/Evt_Vesk_PanelLoadCompleted.h"
#include "ui/ScriptInterface.h"
#include "workout/events/EventMgr.h"
#include "workout/events/IEventListener.h"

namespace {

class DialogListener : public IEventListener {
public:
    bool HandleEvent(const IEvent& event) override {
        const auto& closed = static_cast<const CVesk::Evt_Vesk_ModalDialogClosed&>(event);
        panels.push_back(closed.GetPanelID());
        for (const String& result : closed.GetResults()) results.push_back(result.c_str());
        return false;
    }
    std::vector<int> panels;
    std::vector<std::string> results;
};

TEST(ModalDialogEventTest, ClosingPostsThePanelAndACopyOfTheResults) {
    EventMgr* events = EventMgr::Instance();
    events->Tick(EventMgr::ms_noTimeLimit);  // events left by earlier tests
    DialogListener listener;
    events->RegisterListener(&listener, CVesk::Evt_Vesk_ModalDialogClosed::ms_Type);
    {
        std::vector<String> results{String("0"), String("yes")};
        CVesk::ScriptInterface::CloseModalDialog(3, results);
    }  // the caller's list is gone before delivery
    EXPECT_TRUE(listener.panels.empty());  // queued, not delivered at once
    events->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_EQ(std::vector<int>{3}, listener.panels);
    EXPECT_EQ((std::vector<std::string>{"0", "yes"}), listener.results);
    events->UnRegisterListener(&listener, CVesk::Evt_Vesk_ModalDialogClosed::ms_Type);
}

TEST(ModalDialogEventTest, UiEventNames) {
    EXPECT_STREQ("ModalDialogClosed", CVesk::Evt_Vesk_ModalDialogClosed::ms_Type.GetName().c_str());
    EXPECT_STREQ("PanelLoadCompleted", CVesk::Evt_Vesk_PanelLoadCompleted::ms_Type.GetName().c_str());
    EXPECT_STREQ("BackgroundFadeInCompleted", CVesk::Evt_Vesk_BackgroundFadeInCompleted::ms_Type.GetName().c_str());
    EXPECT_STREQ("BackgroundFadeOutCompleted", CVesk::Evt_Vesk_BackgroundFadeOutCompleted::ms_Type.GetName().c_str());
    EXPECT_EQ(7, CVesk::Evt_Vesk_PanelLoadCompleted(7).GetPanelID());
}

}  // namespace
