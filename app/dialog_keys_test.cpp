// Every dialog of the program, from its own template and with its own
// procedure, walked with the keyboard as a person would: where the focus
// starts, where Tab and Shift+Tab take it, the arrows on a spin button, Esc
// from inside a spin button, and Enter on a focused push button.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialogs/direct_actions_dialog.h"
#include "dialogs/edit_timers_dialog.h"
#include "dialogs/program_dialog_test.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/timers_dialog.h"
#include "dialogs/timers_in_hand.h"
#include "help/help.h"
#include "platform/pm.h"
#include "platform/pm_testing.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

namespace {

struct Walk {
    const char* name;
    ULONG templateId;
    PFNWP procedure;
    std::vector<ULONG> tabOrder;    // from the first focus, once round
    ULONG spin;                     // a spin button the arrows step (0: none)
    ULONG escResult;                // the dialog's result after Esc
    ULONG enterOn;                  // the button Enter is pressed on after Tabs to it
    ULONG enterResult;              // the dialog's result when that button ends it
    const char* setting = nullptr;  // the setting a settings dialog is given
};

void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name;
}

const std::vector<Walk>& Walks() {
    static const std::vector<Walk> walks = {
        {"product information", DLG_PRODUCTINFO, ProductInfoDialog, {IDC_OK}, 0, 1, IDC_OK, 1},
        {"base house code",
         DLG_BASEHOUSE,
         BaseHouseDialog,
         {IDC_OK, IDC_CANCEL, IDC_HOUSE},
         IDC_HOUSE,
         0,
         IDC_CANCEL,
         0,
         "C"},
        {"port",
         DLG_COMMPORT,
         CommPortDialog,
         {IDC_OK, IDC_CANCEL, IDC_COMMPORT},
         IDC_COMMPORT,
         0,
         IDC_CANCEL,
         0,
         "COM3"},
        {"direct actions",
         DLG_DIRECT,
         DirectActionsDialog,
         {IDC_ON, IDC_OFF, IDC_DIM, IDC_SLIDER, IDC_OK, IDC_HOUSE, IDC_UNIT},
         IDC_UNIT,
         0,
         IDC_OK,
         1},
        {"timers",
         DLG_TIMERS,
         TimersDialog,
         {IDC_SLIDER, IDC_OK, IDC_HOUSE, IDC_UNIT, IDC_FUNCTION, IDC_MODE, IDC_DAY, IDC_HOUR,
          IDC_MINUTE, IDC_EVENTNUMBER, IDC_CLEAR, IDC_CANCEL},
         IDC_HOUR,
         0,
         IDC_CANCEL,
         0},
        {"edit timers",
         DLG_EDITTIMERS,
         EditTimersDialog,
         {IDC_SLIDER, IDC_OK, IDC_HOUSE, IDC_UNIT, IDC_FUNCTION, IDC_MODE, IDC_DAY, IDC_HOUR,
          IDC_MINUTE, IDC_EVENTNUMBER, IDC_CANCEL, IDC_CLEAR},
         IDC_MINUTE,
         0,
         IDC_CANCEL,
         0},
    };
    return walks;
}

// The dialogs open on the table and the settings as start-up leaves them.
class DialogKeysTest : public ProgramDialogTest, public ::testing::WithParamInterface<Walk> {
  protected:
    void TearDown() override {
        if (dialog != nullptr) WinDestroyWindow(dialog);
        ProgramDialogTest::TearDown();
    }
    // Each dialog is given what the window program gives it: its setting (the
    // base house code's with the link), the link, or the table.
    void Open() {
        void* params = nullptr;
        if (GetParam().setting != nullptr) {
            setting = GetParam().setting;
            params = &setting;
        }
        if (GetParam().templateId == DLG_BASEHOUSE) params = &baseHouse;
        if (GetParam().templateId == DLG_DIRECT) params = &link;
        if (GetParam().templateId == DLG_TIMERS || GetParam().templateId == DLG_EDITTIMERS)
            params = &timers;
        dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, GetParam().procedure, NULLHANDLE,
                            GetParam().templateId, params);
        ASSERT_NE(dialog, nullptr);
    }
    // Tabs until the control has the focus; false when a whole round never reached it.
    bool TabTo(ULONG id) {
        for (std::size_t i = 0; i <= GetParam().tabOrder.size() && PmFocusId(dialog) != id; ++i)
            PmPressKey(dialog, VK_TAB);
        return PmFocusId(dialog) == id;
    }
    std::string setting;
    BaseHouseInHand baseHouse{&setting, &link};
    TimerTableImage table{};
    bool eventsChanged = false;
    TimersInHand timers{&table, &eventsChanged, &link};
    std::string SpinText(ULONG id) {
        char text[32] = {};
        WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(text),
                          MPFROM2SHORT(sizeof text, SPBQ_ALWAYSUPDATE));
        return text;
    }
    HWND dialog = nullptr;
};

TEST_P(DialogKeysTest, FocusStartsOnTheFirstTabStopAndTabGoesRoundInOrder) {
    Open();
    const std::vector<ULONG>& order = GetParam().tabOrder;
    std::vector<ULONG> forward = {PmFocusId(dialog)};
    for (std::size_t i = 0; i < order.size(); ++i) {
        PmPressKey(dialog, VK_TAB);
        forward.push_back(PmFocusId(dialog));
    }
    std::vector<ULONG> expected = order;
    expected.push_back(order.front());  // and round again
    EXPECT_EQ(forward, expected);

    std::vector<ULONG> backward;
    for (std::size_t i = 0; i < order.size(); ++i) {
        PmPressKey(dialog, VK_BACKTAB);
        backward.push_back(PmFocusId(dialog));
    }
    const std::vector<ULONG> reversed(order.rbegin(), order.rend());
    EXPECT_EQ(backward, reversed);
    EXPECT_FALSE(PmDialogDismissed(dialog, nullptr)) << "moving the focus ends nothing";
}

// Esc is pressed inside the spin button, or on the first focus where there is none.
TEST_P(DialogKeysTest, ArrowsStepTheSpinButtonAndEscFromItCancels) {
    const Walk& walk = GetParam();
    Open();
    if (walk.spin != 0) {
        ASSERT_TRUE(TabTo(walk.spin));
        const std::string first = SpinText(walk.spin);
        PmPressKey(dialog, VK_UP);
        EXPECT_NE(SpinText(walk.spin), first);
        PmPressKey(dialog, VK_DOWN);
        EXPECT_EQ(SpinText(walk.spin), first);
        EXPECT_EQ(PmFocusId(dialog), walk.spin) << "the arrows keep the focus where it is";
        EXPECT_FALSE(PmDialogDismissed(dialog, nullptr));
    }
    PmPressKey(dialog, VK_ESC);
    ULONG result = 99;
    EXPECT_TRUE(PmDialogDismissed(dialog, &result));
    EXPECT_EQ(result, walk.escResult);
}

TEST_P(DialogKeysTest, EnterPressesTheFocusedButton) {
    const Walk& walk = GetParam();
    Open();
    ASSERT_TRUE(TabTo(walk.enterOn));
    PmPressKey(dialog, VK_NEWLINE);
    ULONG result = 99;
    EXPECT_TRUE(PmDialogDismissed(dialog, &result));
    EXPECT_EQ(result, walk.enterResult);
}

std::string WalkName(const ::testing::TestParamInfo<Walk>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        if (*c != ' ') name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(ProgramDialogs, DialogKeysTest, ::testing::ValuesIn(Walks()), WalkName);

}  // namespace
