#include "dialogs/settings_dialogs.h"

#include "dialogs/port_choices.h"
#include "dialogs/simulated_line_test.h"
#include "resources/resource_ids.h"

namespace {

using SettingsDialogsTest = SimulatedLineTest;

class BaseHouseDialogTest : public SimulatedLineTest {
  protected:
    void SetUp() override {
        SimulatedLineTest::SetUp();
        PmSetMessageBoxResponder([this](const MessageBoxCall& call) {
            questions.push_back(call);
            return answer;
        });
    }
    void TearDown() override {
        PmSetMessageBoxResponder(nullptr);
        SimulatedLineTest::TearDown();
    }
    std::vector<MessageBoxCall> questions;
    ULONG answer = MBID_OK;
};

TEST_F(BaseHouseDialogTest, OkAsksFirstThenSetsTheLetterAndSendsIt) {
    BaseHouse = "C";
    const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "C");  // opens at the letter now set
    SetSpin(dialog, IDC_HOUSE, 15);
    Press(dialog, IDC_OK);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Mivra");
    EXPECT_EQ(questions[0].text,
              "Setting the base house code clears all the timer events stored in the CP290. "
              "Do you want to go on?");
    EXPECT_EQ(questions[0].style, MB_OKCANCEL | MB_ICONQUESTION);  // OK is the default
    EXPECT_EQ(questions[0].owner, dialog);
    EXPECT_EQ(Dismissed(dialog), 1);
    WinDestroyWindow(dialog);

    EXPECT_EQ(BaseHouse, "P");
    const auto frames = FramesReceived();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(AfterSync(frames[0]), (Bytes{0x00, 0xC0, 0x00}));
    EXPECT_EQ(sim->state().baseHouse, 'P');
}

TEST_F(BaseHouseDialogTest, OnlyAWholeAcknowledgementStoresTheLetter) {
    // Cut after three bytes, or line noise: the frame went out, but the
    // controller's answer never came whole, so the old letter stays.
    for (const char* fault : {"--cut 3", "--noise 7"}) {
        SCOPED_TRACE(fault);
        const std::string option(fault);
        cp290sim::SimProcess::Options options;
        options.args = {"--no-pacing", option.substr(0, option.find(' ')),
                        option.substr(option.find(' ') + 1)};
        options.logFile = true;
        sim = std::make_unique<cp290sim::SimProcess>(options);
        BaseComm = sim->path();
        OpenPort();
        ASSERT_TRUE(PortHandle.IsOpen()) << PortHandle.Error();
        BaseHouse = "C";
        const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE);
        SetSpin(dialog, IDC_HOUSE, 15);
        Press(dialog, IDC_OK);
        EXPECT_EQ(Dismissed(dialog), 0);
        WinDestroyWindow(dialog);
        EXPECT_EQ(BaseHouse, "C");
        EXPECT_EQ(FramesReceived().size(), 1u);
    }
}

TEST_F(BaseHouseDialogTest, CancelInTheQuestionSendsNothing) {
    BaseHouse = "C";
    answer = MBID_CANCEL;
    const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE);
    SetSpin(dialog, IDC_HOUSE, 15);
    Press(dialog, IDC_OK);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(Dismissed(dialog), -1);  // still open, for another choice or Cancel
    Press(dialog, DID_CANCEL);
    EXPECT_EQ(Dismissed(dialog), 0);
    WinDestroyWindow(dialog);
    EXPECT_EQ(BaseHouse, "C");
    EXPECT_TRUE(FramesReceived().empty());
}

TEST_F(BaseHouseDialogTest, AnUnknownLetterOpensAtA) {
    BaseHouse = "Z";  // a profile edited by hand
    const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE);
    EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "A");
    WinDestroyWindow(dialog);
}

TEST_F(SettingsDialogsTest, CommPortOffersThePortNowSetAndTheDevicesPresent) {
    const std::string simPort = BaseComm;  // the simulated controller's terminal
    for (const std::string& before : {simPort, std::string("COM3"), std::string("/dev/ttyUSB9")}) {
        SCOPED_TRACE(before);
        BaseComm = before;
        const std::vector<std::string> choices = PortChoices(before, DeviceFolder);
        const HWND dialog = Load(CommPortDialog, DLG_COMMPORT);
        EXPECT_EQ(SpinText(dialog, IDC_COMMPORT), before);  // opens at the port now set
        // Ok on the unchanged dialog keeps the setting.
        Press(dialog, IDC_OK);
        EXPECT_EQ(Dismissed(dialog), 1);
        EXPECT_EQ(BaseComm, before);
        WinDestroyWindow(dialog);

        // Every choice can be had, the whole name of each.
        const HWND again = Load(CommPortDialog, DLG_COMMPORT);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            SetSpin(again, IDC_COMMPORT, static_cast<LONG>(i));
            EXPECT_EQ(SpinText(again, IDC_COMMPORT), choices[i]);
        }
        SetSpin(again, IDC_COMMPORT, ItemIndex(choices, "COM2"));
        Press(again, IDC_OK);
        WinDestroyWindow(again);
        EXPECT_EQ(BaseComm, "COM2");  // no tail of a device path survives
    }
    EXPECT_TRUE(FramesReceived().empty());  // the controller learns nothing of the port
}

TEST_F(SettingsDialogsTest, CancelLeavesBothSettingsAndSendsNothing) {
    BaseHouse = "C";
    BaseComm = "/dev/ttyUSB0";
    const struct {
        PFNWP proc;
        ULONG templateId;
        ULONG spin;
    } dialogs[] = {{BaseHouseDialog, DLG_BASEHOUSE, IDC_HOUSE},
                   {CommPortDialog, DLG_COMMPORT, IDC_COMMPORT}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.templateId);
        const HWND dialog = Load(d.proc, d.templateId);
        SetSpin(dialog, d.spin, 2);
        Press(dialog, DID_CANCEL);
        EXPECT_EQ(Dismissed(dialog), 0);
        WinDestroyWindow(dialog);
    }
    EXPECT_EQ(BaseHouse, "C");
    EXPECT_EQ(BaseComm, "/dev/ttyUSB0");
    EXPECT_TRUE(FramesReceived().empty());
}

}  // namespace
