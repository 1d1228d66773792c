#include "dialogs/timers_dialog.h"

#include <algorithm>

#include "dialogs/simulated_line_test.h"
#include "dialogs/timers_in_hand.h"
#include "link/timer_table.h"
#include "resources/resource_ids.h"

namespace {

// Indexes into the text spins' arrays.
constexpr LONG Normal = 0, Security = 1;
constexpr LONG Sunday = 0, Monday = 1, Everyday = 7, Today = 8, Tomorrow = 9;
constexpr LONG On = 0, Off = 1, Dim = 2;

struct EventChoice {
    LONG event;
    LONG house;  // index into A..P
    LONG unit;
    LONG mode;
    LONG day;
    LONG hour;
    LONG minute;
    LONG function;
    LONG slider;
};

class TimersTest : public SimulatedLineTest {
  protected:
    // The table and flag the dialog is given, as the window program gives its own.
    TimerTableImage table{};
    bool eventsChanged = false;
    TimersInHand timers{&table, &eventsChanged, &link};

    static void Choose(HWND dialog, const EventChoice& c) {
        SetSpin(dialog, IDC_EVENTNUMBER, c.event);
        SetSpin(dialog, IDC_HOUSE, c.house);
        SetSpin(dialog, IDC_UNIT, c.unit);
        SetSpin(dialog, IDC_MODE, c.mode);
        SetSpin(dialog, IDC_DAY, c.day);
        SetSpin(dialog, IDC_HOUR, c.hour);
        SetSpin(dialog, IDC_MINUTE, c.minute);
        SetSpin(dialog, IDC_FUNCTION, c.function);
        SetSlider(dialog, IDC_SLIDER, c.slider);
    }

    // Opens the dialog, makes the choice, presses the button; the dismissal result.
    long Run(const EventChoice& c, USHORT button) {
        const HWND dialog = Load(TimersDialog, DLG_TIMERS, HWND_DESKTOP, &timers);
        Choose(dialog, c);
        Press(dialog, button);
        const long result = Dismissed(dialog);
        WinDestroyWindow(dialog);
        return result;
    }

    Bytes Entry(int event) const {
        const TimerFrameBytes bytes = ToBytes(table[static_cast<std::size_t>(event)]);
        return Bytes(bytes.begin(), bytes.end());
    }
};

TEST_F(TimersTest, OpensWithItsScaleAndEverySpinOnItsFirstValue) {
    const HWND dialog = Load(TimersDialog, DLG_TIMERS, HWND_DESKTOP, &timers);
    ASSERT_NE(dialog, nullptr);
    for (USHORT tick = 0; tick <= 10; ++tick) {
        EXPECT_EQ(TickSize(dialog, IDC_SLIDER, tick), 5) << "tick " << tick;
        EXPECT_EQ(ScaleText(dialog, IDC_SLIDER, tick), tick % 5 == 0 ? std::to_string(tick) : "")
            << "tick " << tick;
    }
    EXPECT_EQ(SliderPosition(dialog, IDC_SLIDER), 0);
    EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "A");
    EXPECT_EQ(SpinText(dialog, IDC_DAY), "Sunday");
    EXPECT_EQ(SpinText(dialog, IDC_FUNCTION), "On");
    EXPECT_EQ(SpinText(dialog, IDC_MODE), "Normal");

    const struct {
        ULONG id;
        LONG lower, upper;
    } numeric[] = {
        {IDC_UNIT, 1, 16}, {IDC_HOUR, 0, 23}, {IDC_MINUTE, 0, 59}, {IDC_EVENTNUMBER, 0, 127}};
    for (const auto& n : numeric) {
        SCOPED_TRACE(n.id);
        EXPECT_EQ(SpinNumber(dialog, n.id), n.lower);
        SetSpin(dialog, n.id, n.upper);
        EXPECT_EQ(SpinNumber(dialog, n.id), n.upper);
        for (LONG outside : {n.lower - 1, n.upper + 1}) {
            SetSpin(dialog, n.id, outside);
            const LONG value = SpinNumber(dialog, n.id);
            EXPECT_TRUE(value >= n.lower && value <= n.upper) << outside << " gave " << value;
        }
    }
    SetSpin(dialog, IDC_DAY, Tomorrow);
    EXPECT_EQ(SpinText(dialog, IDC_DAY), "Tomorrow");
    WinDestroyWindow(dialog);
    EXPECT_TRUE(FramesReceived().empty());
}

TEST_F(TimersTest, SetProgramsTheEventAndStoresItsFrame) {
    struct Case {
        const char* what;
        EventChoice choice;
        Bytes expected;  // command, address, then the event record and its checksum
    };
    const Case cases[] = {
        {"Normal on Monday, On at the right end",
         {37, 1, 3, Normal, Monday, 18, 30, On, 10},
         {0x03, 0x28, 0x01, 0x08, 0x01, 0x12, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0x3B}},
        {"Security today, Off at the left end, event 0 at 0:00",
         {0, 0, 1, Security, Today, 0, 0, Off, 0},
         {0x03, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x80, 0x00, 0x60, 0xF3, 0xE0}},
        {"Normal tomorrow, Dim at the right end, event 127 at 23:59",
         {127, 15, 16, Normal, Tomorrow, 23, 59, Dim, 10},
         {0x03, 0xF8, 0x03, 0x0A, 0x00, 0x17, 0x3B, 0x00, 0x01, 0xC0, 0x05, 0x22}},
        {"Normal every day, Dim at position 3",
         {64, 10, 12, Normal, Everyday, 12, 0, Dim, 3},
         {0x03, 0x00, 0x02, 0x08, 0x7F, 0x0C, 0x00, 0x00, 0x10, 0x30, 0xB5, 0x88}},
        {"Security on Sunday, On carries the slider's level",
         {96, 2, 9, Security, Sunday, 6, 15, On, 5},
         {0x03, 0x00, 0x03, 0x09, 0x40, 0x06, 0x0F, 0x00, 0x80, 0x20, 0x82, 0x80}},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.choice, IDC_OK), 1);
        const auto frames = FramesReceived();
        ASSERT_EQ(frames.size(), ++sent);
        EXPECT_EQ(AfterSync(frames.back()), c.expected);
        // The table holds the very frame that went out.
        EXPECT_EQ(Entry(c.choice.event), frames.back());
        // The controller took the record as its event.
        const auto events = sim->state().events;
        ASSERT_EQ(events.count(c.choice.event), 1u);
        EXPECT_TRUE(std::equal(events.at(c.choice.event).begin(), events.at(c.choice.event).end(),
                               c.expected.begin() + 3));
        EXPECT_FALSE(eventsChanged);
    }
}

TEST_F(TimersTest, ClearSendsOnlyTheEventNumberWhateverTheOtherControlsShow) {
    const EventChoice programmed = {127, 15, 16, Security, Today, 23, 59, Dim, 10};
    ASSERT_EQ(Run(programmed, IDC_OK), 1);
    ASSERT_EQ(sim->state().events.count(127), 1u);

    struct Case {
        LONG event;
        Bytes expected;
    };
    const Case cases[] = {
        {127, {0x03, 0xF8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, {0x03, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    std::size_t sent = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EventChoice choice = programmed;
        choice.event = c.event;
        EXPECT_EQ(Run(choice, IDC_CLEAR), 1);
        const auto frames = FramesReceived();
        ASSERT_EQ(frames.size(), ++sent);
        EXPECT_EQ(AfterSync(frames.back()), c.expected);
        const Bytes entry = Entry(c.event);
        EXPECT_EQ(Bytes(entry.begin() + 16, entry.end()), c.expected);
        EXPECT_FALSE(eventsChanged);
    }
    EXPECT_TRUE(sim->state().events.empty());
}

TEST_F(TimersTest, CancelSendsNothingAndLeavesTableAndFlag) {
    const EventChoice programmed = {5, 1, 3, Normal, Monday, 18, 30, On, 10};
    ASSERT_EQ(Run(programmed, IDC_OK), 1);
    const auto before = table;
    eventsChanged = true;

    EXPECT_EQ(Run({5, 4, 7, Security, Everyday, 1, 2, Dim, 4}, IDC_CANCEL), 0);
    EXPECT_EQ(FramesReceived().size(), 1u);
    EXPECT_EQ(table, before);
    EXPECT_TRUE(eventsChanged);
}

}  // namespace
