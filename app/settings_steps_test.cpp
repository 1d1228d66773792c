// The main window's steps around the two settings dialogs: report, profile,
// and the port closed while the dialog shows and opened again after it.
#include "app/activity_log.h"
#include "app/program_link.h"
#include "app/program_settings.h"
#include "app/test_log_window.h"
#include "app/window_data.h"
#include "dialogs/port_choices.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/simulated_line_test.h"
#include "link/port_open_text.h"
#include "resources/resource_ids.h"

namespace {

// The log window, made before SetUp, brings the fresh folder and the state as
// start-up leaves it; SetUp only connects the line, as a second reset would
// take the window's reporter away.
class SettingsStepsTest : public SimulatedLineTest {
  protected:
    void SetUp() override {
        ConnectSimulatedLine(ProgramLink);
        BaseComm = sim->path();
        // The window's fresh folder: the profile starts empty.
        ProfileHandle = OpenSettingsProfile(ProfileFailure);
        ReadSettings(ProfileHandle, BaseHouse, BaseComm);
        // No box is expected; one that came would count.
        PmSetMessageBoxResponder([this](const MessageBoxCall&) {
            ++boxes;
            return MBID_OK;
        });
    }
    void TearDown() override {
        PmSetDialogResponder(nullptr);
        PmSetMessageBoxResponder(nullptr);
        SimulatedLineTest::TearDown();
    }

    // The user answers the dialog: chooses item `choice` of the spin, then presses `button`.
    void Answer(ULONG spin, LONG choice, USHORT button) {
        PmSetDialogResponder([this, spin, choice, button](HWND dialog, ULONG templateId) {
            shown = templateId;
            portOpenWhileShown = PortHandle.IsOpen();
            SetSpin(dialog, spin, choice);
            PmClickButton(dialog, button);
        });
    }

    // The settings as the next run of the program finds them.
    static void Restart() {
        ProgramLink.Reset();
        ResetProgramSettings();
        ProfileHandle = OpenSettingsProfile(ProfileFailure);
        ReadSettings(ProfileHandle, BaseHouse, BaseComm);
    }

    // Whether the controller answers on the open port now.
    static bool ControllerAnswers() {
        Cp290Request query;
        query.commandByte = CommandQueryClock;
        SendCommand(ProgramLink, query, KindQueryClock);
        return ReplyLength == 12;
    }

    TestLogWindow window;
    int boxes = 0;
    ULONG shown = 0;
    bool portOpenWhileShown = true;
};

// Base house code P with Ok: the setting becomes P, the frame carries P, the
// log gets "Base house code = P" and the profile holds P; no question first.
TEST_F(SettingsStepsTest, BaseHouseOkIsSentReportedAndStored) {
    BaseHouse = "C";
    Answer(IDC_HOUSE, 15, IDC_OK);
    SetBaseHouseCode(window.client(), ProgramLink, BaseHouse, ProfileHandle);
    EXPECT_EQ(shown, DLG_BASEHOUSE);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(BaseHouse, "P");
    EXPECT_EQ(sim->state().baseHouse, 'P');
    EXPECT_EQ(window.LogText(), "Base house code = P\n");
    EXPECT_EQ(WindowDataOf(window.client())->lineCount, 1);
    Restart();
    EXPECT_EQ(BaseHouse, "P");
}

TEST_F(SettingsStepsTest, BaseHouseWithoutAReplyKeepsTheOldLetter) {
    // A controller that takes frames but never answers.
    ClosePort(ProgramLink);
    cp290sim::SimProcess::Options options;
    options.args = {"--no-pacing", "--silent"};
    options.logFile = true;
    sim = std::make_unique<cp290sim::SimProcess>(options);
    BaseComm = sim->path();
    OpenPort(ProgramLink, BaseComm);
    ASSERT_TRUE(PortHandle.IsOpen()) << CannotOpenText(PortHandle);

    BaseHouse = "C";
    Answer(IDC_HOUSE, 15, IDC_OK);
    SetBaseHouseCode(window.client(), ProgramLink, BaseHouse, ProfileHandle);
    EXPECT_EQ(FramesReceived().size(), 1u);  // it was sent
    EXPECT_EQ(BaseHouse, "C");
    EXPECT_EQ(window.LogText(), "No reply from CP290\n");
    Restart();
    EXPECT_EQ(BaseHouse, "A");  // nothing was stored
}

TEST_F(SettingsStepsTest, BaseHouseCancelChangesNothing) {
    BaseHouse = "C";
    Answer(IDC_HOUSE, 15, DID_CANCEL);
    SetBaseHouseCode(window.client(), ProgramLink, BaseHouse, ProfileHandle);
    EXPECT_EQ(shown, DLG_BASEHOUSE);
    EXPECT_EQ(BaseHouse, "C");
    EXPECT_TRUE(FramesReceived().empty());
    EXPECT_EQ(window.LogText(), "");
    Restart();
    EXPECT_EQ(BaseHouse, "A");  // nothing was stored
}

TEST_F(SettingsStepsTest, PortCancelOpensTheSamePortAgain) {
    const std::string simPort = BaseComm;
    Answer(IDC_COMMPORT, 2, DID_CANCEL);
    SetCommPort(window.client(), ProgramLink, BaseComm, ProfileHandle);
    EXPECT_EQ(shown, DLG_COMMPORT);
    EXPECT_FALSE(portOpenWhileShown);
    EXPECT_EQ(BaseComm, simPort);
    ASSERT_TRUE(PortHandle.IsOpen()) << CannotOpenText(PortHandle);
    EXPECT_EQ(PortHandle.Device(), simPort);
    EXPECT_TRUE(ControllerAnswers());
    EXPECT_EQ(window.LogText(), "");
    Restart();
    EXPECT_EQ(BaseComm, "COM1");  // nothing was stored
}

// Port "COM3" with Ok, two steps from the first item: the old port is closed
// before the dialog shows; then the setting, the log line, the profile and the
// port opened all name COM3.
TEST_F(SettingsStepsTest, PortOkIsReportedStoredAndOpened) {
    Answer(IDC_COMMPORT, 2, IDC_OK);
    SetCommPort(window.client(), ProgramLink, BaseComm, ProfileHandle);
    EXPECT_EQ(shown, DLG_COMMPORT);
    EXPECT_FALSE(portOpenWhileShown);
    EXPECT_EQ(BaseComm, "COM3");
    // The port that the new setting names was opened; on a machine without
    // it the log says so after the report.
    EXPECT_EQ(PortHandle.Device(), "/dev/ttyS2");
    const std::string report = "Communications port = COM3\n";
    const std::string log = window.LogText();
    if (PortHandle.IsOpen()) {
        EXPECT_EQ(log, report);
    } else {
        EXPECT_EQ(log, report + "Cannot open COM3 (/dev/ttyS2): " +
                           PortOpenErrorText(PortHandle.OpenError()) + "\n");
        EXPECT_NE(PortHandle.OpenError().kind, PortOpenError::Kind::None);
    }
    EXPECT_TRUE(FramesReceived().empty());
    Restart();
    EXPECT_EQ(BaseComm, "COM3");
}

// A device path set by hand in the profile, with control bytes in it: the
// log line shows it printable, as the "Cannot open" line does.
TEST_F(SettingsStepsTest, APortNameIsLoggedPrintably) {
    BaseComm = "/dev/tty\x1b[2J\x07";
    Answer(IDC_COMMPORT, ItemIndex(PortChoices(BaseComm, DeviceFolder), BaseComm), IDC_OK);
    SetCommPort(window.client(), ProgramLink, BaseComm, ProfileHandle);
    EXPECT_EQ(BaseComm, "/dev/tty\x1b[2J\x07");
    const std::string log = window.LogText();
    EXPECT_EQ(log.rfind("Communications port = /dev/tty\\x1B[2J\\x07\n", 0), 0u) << log;
    EXPECT_EQ(log.find_first_of("\x1b\x07"), std::string::npos) << log;
}

}  // namespace
