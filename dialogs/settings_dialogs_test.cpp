#include "dialogs/settings_dialogs.h"

#include "dialogs/port_choices.h"
#include "dialogs/simulated_line_test.h"
#include "link/port_open_text.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"

namespace {

class SettingsDialogsTest : public SimulatedLineTest {
  protected:
    // The settings the dialogs are given, as the window program gives its own.
    std::string baseHouse{DefaultBaseHouse};
    std::string baseComm{DefaultBaseComm};
    BaseHouseInHand baseHouseInHand{&baseHouse, &link};
};

// Steps the dialog's spin up `steps` times with the Up key, as a person would.
void StepSpin(HWND dialog, ULONG spin, int steps) {
    for (int i = 0; i < 3 && PmFocusId(dialog) != spin; ++i) PmPressKey(dialog, VK_TAB);
    ASSERT_EQ(PmFocusId(dialog), spin);
    for (int i = 0; i < steps; ++i) PmPressKey(dialog, VK_UP);
}

// Both dialogs open on their first item ("A", "COM1") even when the current
// setting is another one.
TEST_F(SettingsDialogsTest, BothDialogsOpenOnTheirFirstItem) {
    const std::string simPort = sim->path();  // the simulated controller's terminal
    for (const char* house : {"A", "C", "P", "Z"}) {
        SCOPED_TRACE(house);
        baseHouse = house;
        const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE, HWND_DESKTOP, &baseHouseInHand);
        EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "A");
        WinDestroyWindow(dialog);
    }
    for (const std::string& port :
         {std::string("COM1"), std::string("COM3"), simPort, std::string("/dev/ttyUSB9")}) {
        SCOPED_TRACE(port);
        baseComm = port;
        const HWND dialog = Load(CommPortDialog, DLG_COMMPORT, HWND_DESKTOP, &baseComm);
        EXPECT_EQ(SpinText(dialog, IDC_COMMPORT), "COM1");
        WinDestroyWindow(dialog);
    }
    EXPECT_TRUE(FramesReceived().empty());
}

// Base house code P with Ok: the setting becomes P and the frame carries P,
// sent at once with no question before it.
TEST_F(SettingsDialogsTest, BaseHouseOkSendsTheLetterAtOnce) {
    int boxes = 0;
    PmSetMessageBoxResponder([&boxes](const MessageBoxCall&) {
        ++boxes;
        return MBID_CANCEL;
    });
    baseHouse = "C";
    const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE, HWND_DESKTOP, &baseHouseInHand);
    ASSERT_NE(dialog, nullptr);
    StepSpin(dialog, IDC_HOUSE, 15);  // from A to P
    EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "P");
    Press(dialog, IDC_OK);
    EXPECT_EQ(Dismissed(dialog), 1);
    WinDestroyWindow(dialog);
    PmSetMessageBoxResponder(nullptr);

    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(baseHouse, "P");
    const auto frames = FramesReceived();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(AfterSync(frames[0]), (Bytes{0x00, 0xC0, 0x00}));
    EXPECT_EQ(sim->state().baseHouse, 'P');
}

// Cut after three bytes, or line noise: the frame went out, but the
// controller's answer never came whole, so the old letter stays.
TEST_F(SettingsDialogsTest, OnlyAWholeAcknowledgementStoresTheLetter) {
    for (const char* fault : {"--cut 3", "--noise 7"}) {
        SCOPED_TRACE(fault);
        const std::string option(fault);
        cp290sim::SimProcess::Options options;
        options.args = {"--no-pacing", option.substr(0, option.find(' ')),
                        option.substr(option.find(' ') + 1)};
        options.logFile = true;
        sim = std::make_unique<cp290sim::SimProcess>(options);
        OpenPort(link, sim->path());
        ASSERT_TRUE(link.port.IsOpen()) << CannotOpenText(link.port);
        baseHouse = "C";
        const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE, HWND_DESKTOP, &baseHouseInHand);
        StepSpin(dialog, IDC_HOUSE, 15);  // from A to P
        Press(dialog, IDC_OK);
        EXPECT_EQ(Dismissed(dialog), 0);
        WinDestroyWindow(dialog);
        EXPECT_EQ(baseHouse, "C");
        EXPECT_EQ(FramesReceived().size(), 1u);
    }
}

// COM1, COM2, COM3, COM4 in that order, whatever the setting: two steps from
// the first item give COM3. Every other choice follows and can be had whole.
TEST_F(SettingsDialogsTest, CommPortListStartsWithCom1ToCom4) {
    const std::string simPort = sim->path();
    for (const std::string& before : {simPort, std::string("COM3"), std::string("/dev/ttyUSB9")}) {
        SCOPED_TRACE(before);
        baseComm = before;
        const std::vector<std::string> choices = PortChoices(before, DeviceFolder);
        ASSERT_GE(choices.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(choices.begin(), choices.begin() + 4),
                  (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
        const HWND dialog = Load(CommPortDialog, DLG_COMMPORT, HWND_DESKTOP, &baseComm);
        StepSpin(dialog, IDC_COMMPORT, 2);
        EXPECT_EQ(SpinText(dialog, IDC_COMMPORT), "COM3");
        Press(dialog, IDC_OK);
        EXPECT_EQ(Dismissed(dialog), 1);
        EXPECT_EQ(baseComm, "COM3");
        WinDestroyWindow(dialog);

        // Every choice can be had, the whole name of each.
        baseComm = before;
        const HWND again = Load(CommPortDialog, DLG_COMMPORT, HWND_DESKTOP, &baseComm);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            SetSpin(again, IDC_COMMPORT, static_cast<LONG>(i));
            EXPECT_EQ(SpinText(again, IDC_COMMPORT), choices[i]);
        }
        SetSpin(again, IDC_COMMPORT, ItemIndex(choices, before));
        Press(again, IDC_OK);
        WinDestroyWindow(again);
        EXPECT_EQ(baseComm, before);  // a device path set earlier can be chosen again
    }
    EXPECT_TRUE(FramesReceived().empty());  // the controller learns nothing of the port
}

TEST_F(SettingsDialogsTest, CancelLeavesBothSettingsAndSendsNothing) {
    baseHouse = "C";
    baseComm = "/dev/ttyUSB0";
    const struct {
        PFNWP proc;
        ULONG templateId;
        ULONG spin;
        void* params;
    } dialogs[] = {{BaseHouseDialog, DLG_BASEHOUSE, IDC_HOUSE, &baseHouseInHand},
                   {CommPortDialog, DLG_COMMPORT, IDC_COMMPORT, &baseComm}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.templateId);
        const HWND dialog = Load(d.proc, d.templateId, HWND_DESKTOP, d.params);
        SetSpin(dialog, d.spin, 2);
        Press(dialog, DID_CANCEL);
        EXPECT_EQ(Dismissed(dialog), 0);
        WinDestroyWindow(dialog);
    }
    EXPECT_EQ(baseHouse, "C");
    EXPECT_EQ(baseComm, "/dev/ttyUSB0");
    EXPECT_TRUE(FramesReceived().empty());
}

}  // namespace
