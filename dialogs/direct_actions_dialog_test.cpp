/*
 * Drives the dialog over a simulated line and checks the frames that arrive, byte for byte and in
 * number, along with the result it closes with. The fixture loads a fresh dialog for each test; a
 * test sets the controls, presses buttons and reads FramesReceived, whose list grows with each
 * command sent during that test.
 */
#include "dialogs/direct_actions_dialog.h"

#include "dialogs/simulated_line_test.h"
#include "resources/resource_ids.h"

namespace {

class DirectActionsTest : public SimulatedLineTest {
  protected:
    void SetUp() override {
        // The base class is set up first because the dialog is given its link; TearDown goes the
        // other way, destroying the dialog before the base class is torn down.
        SimulatedLineTest::SetUp();
        dialog = Load(DirectActionsDialog, DLG_DIRECT, HWND_DESKTOP, &link);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after the assertion in SetUp has failed, when there is no window to
        // destroy.
        if (dialog != nullptr) WinDestroyWindow(dialog);
        SimulatedLineTest::TearDown();
    }
    HWND dialog = nullptr;
};

TEST_F(DirectActionsTest, OpensWithItsScaleOnHouseAUnitOneAndTheSliderLeft) {
    for (USHORT tick = 0; tick <= 10; ++tick) {
        EXPECT_EQ(TickSize(dialog, IDC_SLIDER, tick), 5) << "tick " << tick;
        // Odd ticks must have a mark but no text.
        EXPECT_EQ(ScaleText(dialog, IDC_SLIDER, tick), tick % 2 == 0 ? std::to_string(tick) : "")
            << "tick " << tick;
    }
    EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "A");
    EXPECT_EQ(SpinNumber(dialog, IDC_UNIT), 1);
    EXPECT_EQ(SliderPosition(dialog, IDC_SLIDER), 0);

    // The index counts from 0, so 15 is the last of the sixteen letters.
    SetSpin(dialog, IDC_HOUSE, 15);
    EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "P");
    // These values lie just outside the range at either end. The test accepts whatever unit the
    // control settles on, provided it is from 1 to 16.
    for (LONG outside : {0, 17}) {
        SetSpin(dialog, IDC_UNIT, outside);
        const LONG unit = SpinNumber(dialog, IDC_UNIT);
        EXPECT_TRUE(unit >= 1 && unit <= 16) << "after asking for " << outside << ": " << unit;
    }
    // Opening the dialog and moving its controls must send nothing.
    EXPECT_TRUE(FramesReceived().empty());
}

TEST_F(DirectActionsTest, EachPressSendsOneDirectCommandAndTheDialogStaysOpen) {
    struct Case {
        const char* what;
        USHORT button;
        LONG house;  // index into A..P
        LONG unit;
        LONG slider;
        Bytes expected;  // command, level and function, house, units 9-16, units 1-8, checksum
    };
    // In this order each press follows one whose fields it must overwrite.
    const Case cases[] = {
        {"Dim at the right end", IDC_DIM, 15, 16, 10, {0x01, 0x05, 0xC0, 0x01, 0x00, 0xC6}},
        {"On ignores the slider", IDC_ON, 0, 1, 7, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}},
        {"Off ignores the slider", IDC_OFF, 15, 16, 10, {0x01, 0x03, 0xC0, 0x01, 0x00, 0xC4}},
        {"Dim at the left end", IDC_DIM, 0, 1, 0, {0x01, 0xF5, 0x60, 0x00, 0x80, 0xD5}},
        {"Dim at position 3", IDC_DIM, 10, 12, 3, {0x01, 0xB5, 0x30, 0x10, 0x00, 0xF5}},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSpin(dialog, IDC_HOUSE, c.house);
        SetSpin(dialog, IDC_UNIT, c.unit);
        SetSlider(dialog, IDC_SLIDER, c.slider);
        Press(dialog, c.button);
        const auto frames = FramesReceived();
        // The list holds the earlier frames too, so its size must grow by exactly one with each
        // press. It is asserted because back() below needs a frame to look at.
        ASSERT_EQ(frames.size(), ++sent);
        // The checksum is the low byte of the sum of the bytes after the command. Dim at the right
        // end gives 0x05 + 0xC0 + 0x01 + 0x00 = 0xC6; at the left end 0xF5 + 0x60 + 0x00 + 0x80 =
        // 0x1D5, sent as 0xD5. Units run from the high bit down: unit 1 is 0x80 in its byte, unit
        // 12 is 0x10 and unit 16 is 0x01.
        EXPECT_EQ(AfterSync(frames.back()), c.expected);
        // -1 means that the dialog has not been dismissed.
        EXPECT_EQ(Dismissed(dialog), -1);
    }
    // The controller switched the last module as told: K12 dimmed to level 11.
    const auto modules = sim->state().modules;
    // Asserted before the lookup below, since at() throws when the module is absent.
    ASSERT_EQ(modules.count({'K', 12}), 1u);
    EXPECT_EQ(modules.at({'K', 12}).level, 11);
}

TEST_F(DirectActionsTest, PressingOnTwiceSendsTheSameCommandTwice) {
    SetSpin(dialog, IDC_HOUSE, 2);
    SetSpin(dialog, IDC_UNIT, 9);
    Press(dialog, IDC_ON);
    Press(dialog, IDC_ON);
    const auto frames = FramesReceived();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frames[1]);
    // House index 2 is C, sent as 0x20. Unit 9 is the first of the upper eight, so it sets 0x80 in
    // the byte for units 9-16, and 0x02 + 0x20 + 0x80 gives 0xA2.
    EXPECT_EQ(AfterSync(frames[0]), (Bytes{0x01, 0x02, 0x20, 0x80, 0x00, 0xA2}));
    EXPECT_EQ(Dismissed(dialog), -1);
}

TEST_F(DirectActionsTest, OkAndCancelCloseWithoutSending) {
    const struct {
        USHORT button;
        long result;
    } cases[] = {{IDC_OK, 1}, {DID_CANCEL, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case needs a dialog of its own, because the press dismisses it; the fixture's
        // dialog stays unused.
        const HWND another = Load(DirectActionsDialog, DLG_DIRECT, HWND_DESKTOP, &link);
        // Moved off its opening position, so that a close which sent the pending level would show
        // up as a frame.
        SetSlider(another, IDC_SLIDER, 5);
        Press(another, c.button);
        EXPECT_EQ(Dismissed(another), c.result);
        WinDestroyWindow(another);
    }
    EXPECT_TRUE(FramesReceived().empty());
}

}  // namespace
