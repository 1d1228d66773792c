/*
 * Drives the Edit Timers dialog through its own controls and compares what it shows and what it
 * writes into a timer table owned by the test. Tests fill table entries where needed, call Open,
 * then browse, enter values and press buttons through helpers that act on the dialog last opened.
 * Conversion is checked both ways: Input values become record bytes on Set, and record bytes
 * become Fields on browsing. An entry counts as empty by its command byte alone, so two tests zero
 * that byte and leave the rest in place.
 */
#include "dialogs/edit_timers_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/program_dialog_test.h"
#include "dialogs/timers_in_hand.h"
#include "link/test_frames.h"
#include "link/timer_table.h"
#include "platform/pm.h"
#include "platform/pm_testing.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

namespace {

// What the dialog's fields show.
struct Fields {
    std::string house;
    LONG unit;
    std::string day;
    LONG hour;
    LONG minute;
    std::string function;
    std::string mode;
    // Arm position 0..10, which runs against the stored level: 10 is level 0 and 0 is level 15.
    int slider;
    bool operator==(const Fields&) const = default;
};

// GoogleTest prints a failed comparison through this; the quotes make the blank item, a single
// space, visible.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << "house '" << f.house << "' unit " << f.unit << " day '" << f.day << "' " << f.hour
               << ":" << f.minute << " function '" << f.function << "' mode '" << f.mode
               << "' slider " << f.slider;
}

// What the user picks: item indexes of the list fields, numbers of the others.
struct Input {
    LONG house;  // 0 blank, 1..16 A..P
    LONG unit;
    LONG day;  // 0 blank, 1 Sunday .. 7 Saturday, 8 Everyday, 9 Today, 10 Tomorrow
    LONG hour;
    LONG minute;
    LONG function;  // 0 blank, 1 On, 2 Off, 3 Dim
    LONG mode;      // 0 blank, 1 Normal, 2 Security
    LONG slider;
};

// The item index is not the byte a record holds: House('B') is 2, while HouseCode('B') is 0xE0.
constexpr LONG House(char letter) {
    return letter - 'A' + 1;
}
constexpr LONG Monday = 2, Saturday = 7, Sunday = 1, Everyday = 8, Today = 9, Tomorrow = 10;
constexpr LONG On = 1, Off = 2, Dim = 3, Normal = 1, Security = 2;

class EditTimersTest : public ProgramDialogTest {
  protected:
    // The table and flag the dialog is given, as the window program gives its own.
    TimerTableImage table{};
    bool eventsChanged = false;
    TimersInHand timers{&table, &eventsChanged, &link};

    void TearDown() override {
        // The dialog was given the address of timers, so it must go before the fixture's members
        // do. A test that opens twice destroys the first window itself, since dialog_ keeps only
        // the latest handle.
        if (dialog_ != nullptr) WinDestroyWindow(dialog_);
        ProgramDialogTest::TearDown();
    }

    HWND Open() {
        // WinLoadDlg creates the dialog without running a modal loop, so the test can go on while
        // it is open.
        dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, EditTimersDialog, NULLHANDLE,
                             DLG_EDITTIMERS, &timers);
        return dialog_;
    }
    void Spin(ULONG id, LONG value) const {
        WinSendDlgItemMsg(dialog_, id, SPBM_SETCURRENTVALUE, MPFROMLONG(value), MPVOID);
    }
    void Slide(LONG position) const {
        WinSendDlgItemMsg(dialog_, IDC_SLIDER, SLM_SETSLIDERINFO,
                          MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                          MPFROMLONG(position));
    }
    // Stepping the event number: the spin button tells the dialog of the change.
    void Browse(LONG n) const { Spin(IDC_EVENTNUMBER, n); }
    void Enter(const Input& in) const {
        Spin(IDC_HOUSE, in.house);
        Spin(IDC_UNIT, in.unit);
        Spin(IDC_DAY, in.day);
        Spin(IDC_HOUR, in.hour);
        Spin(IDC_MINUTE, in.minute);
        Spin(IDC_FUNCTION, in.function);
        Spin(IDC_MODE, in.mode);
        Slide(in.slider);
    }
    void Press(USHORT id) const {
        // WinSendMsg returns once the dialog has handled the command, so the table can be checked
        // on the next line.
        WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    }
    Fields Shown() const {
        return {QuerySpinText(dialog_, IDC_HOUSE, 10), QuerySpinNumber(dialog_, IDC_UNIT),
                QuerySpinText(dialog_, IDC_DAY, 10),   QuerySpinNumber(dialog_, IDC_HOUR),
                QuerySpinNumber(dialog_, IDC_MINUTE),  QuerySpinText(dialog_, IDC_FUNCTION, 10),
                QuerySpinText(dialog_, IDC_MODE, 10),  QuerySliderPosition(dialog_, IDC_SLIDER)};
    }

    HWND dialog_ = nullptr;
};

// Browsing to an empty entry also brings the slider to 0; Clear leaves it, so that test spells out
// its own fields.
const Fields BlankFields = {" ", 0, " ", 0, 0, " ", " ", 0};

TEST_F(EditTimersTest, OpensOnEventZero) {
    // Opened right after start (table all zero): event number 0, hour 0 and
    // minute 0, and the house field shows "M", because entry 0's house byte
    // 0x00 is the code of M; unit 0, day, function and mode blank, slider at 0.
    Open();
    ASSERT_NE(dialog_, nullptr);
    EXPECT_EQ(QuerySpinNumber(dialog_, IDC_EVENTNUMBER), 0);
    EXPECT_EQ(Shown(), (Fields{"M", 0, " ", 0, 0, " ", " ", 0}));
    const HWND slider = WinWindowFromID(dialog_, IDC_SLIDER);
    for (const USHORT tick : {USHORT{0}, USHORT{5}, USHORT{10}}) {
        const auto* text =
            PVOIDFROMMP<const char>(WinSendMsg(slider, SLM_QUERYSCALETEXT, MPFROMSHORT(tick), 0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), std::to_string(tick));
        EXPECT_EQ(LONGFROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(tick), 0)), 5);
    }
    WinDestroyWindow(dialog_);

    // Browsing away and back to the empty entry 0 blanks every field, the house too.
    Open();
    Browse(1);
    Browse(0);
    EXPECT_EQ(Shown(), BlankFields);
    WinDestroyWindow(dialog_);

    // An empty entry that still holds an uploaded record's bytes shows its
    // house, hour and minute as the dialog opens, and nothing else.
    table[0] = SetFrame(0, {0x08, 0x01, 7, 30, 0x20, 0x00, HouseCode('B'), 0x02});
    // Command 0 alone makes the entry empty; its event bytes still hold unit 3 and Monday, which
    // must stay hidden.
    table[0].command = 0;
    Open();
    EXPECT_EQ(Shown(), (Fields{"B", 0, " ", 7, 30, " ", " ", 0}));
    WinDestroyWindow(dialog_);

    // A set entry 0 shows every field, the same as browsing away and back,
    // so Set at once stores the entry unchanged.
    const TimerFrame first = SetFrame(0, {0x09, 0x01, 5, 6, 0x80, 0x00, HouseCode('B'), 0x02});
    table[0] = first;
    // Differs from entry 0 in every field, so that a field not refilled on the way back would be
    // noticed.
    table[1] = SetFrame(1, {0x08, 0x7F, 1, 2, 0x00, 0x01, HouseCode('C'), 0x53});
    Open();
    const Fields opened = Shown();
    EXPECT_EQ(opened, (Fields{"B", 1, "Monday", 5, 6, "On", "Security", 10}));
    Browse(1);
    Browse(0);
    EXPECT_EQ(Shown(), opened);
    Press(IDC_OK);
    EXPECT_EQ(table[0], first);
}

TEST_F(EditTimersTest, SetStoresTheFieldsIntoTheEntry) {
    // Units count down from the top bit, low byte first: unit 1 is 0x80 0x00, unit 8 is 0x01 0x00,
    // unit 9 is 0x00 0x80 and unit 16 is 0x00 0x01. The last byte packs level and function: slider
    // 3 with Dim is level 11 and code 5, so 0xB5. A blank function is stored as Dim, so slider 5
    // gives 0x85.
    struct Case {
        const char* name;
        int event;
        TimerFrame before;
        Input input;
        EventRecord stored;
    };
    const TimerFrame empty{};
    // Mode 0x09 is Security and day bits 0x20 are Saturday, values that blank fields must leave
    // standing.
    const TimerFrame security = SetFrame(9, {0x09, 0x20, 1, 2, 0x40, 0x00, HouseCode('B'), 0x03});
    // Mode 0x0C is Normal, 0x08, with the Today flag 0x04; a one-time event has no day bits.
    // Choosing Tomorrow trades 0x04 for 0x02, giving 0x0A; choosing Monday drops the flag, giving
    // 0x08 with day bits 0x01.
    const TimerFrame oneTime = SetFrame(9, {0x0C, 0x00, 1, 2, 0x40, 0x00, HouseCode('B'), 0x03});
    // clang-format off
    const Case cases[] = {
        {"On at full brightness", 5, empty, {House('B'), 12, Monday, 7, 30, On, Normal, 10},
         {0x08, 0x01, 7, 30, 0x00, 0x10, 0xE0, 0x02}},
        {"Normal and Tomorrow", 9, empty, {House('A'), 1, Tomorrow, 0, 0, Off, Normal, 0},
         {0x0A, 0x00, 0, 0, 0x80, 0x00, 0x60, 0xF3}},
        {"Security and Today", 9, empty, {House('A'), 8, Today, 23, 59, Dim, Security, 3},
         {0x0D, 0x00, 23, 59, 0x01, 0x00, 0x60, 0xB5}},
        {"blank function and unit 0", 9, empty, {House('P'), 0, Sunday, 1, 1, 0, Normal, 5},
         {0x08, 0x40, 1, 1, 0x00, 0x00, 0xC0, 0x85}},
        {"unit 9 every day", 9, empty, {House('M'), 9, Everyday, 12, 0, On, Security, 1},
         {0x09, 0x7F, 12, 0, 0x00, 0x80, 0x00, 0xE2}},
        {"unit 16 on Saturday", 9, empty, {House('K'), 16, Saturday, 2, 3, Off, Normal, 8},
         {0x08, 0x20, 2, 3, 0x00, 0x01, 0x30, 0x33}},
        {"blank mode, day and house on a never-written entry", 9, empty,
         {0, 3, 0, 4, 5, On, 0, 10}, {0x00, 0x00, 4, 5, 0x20, 0x00, 0x00, 0x02}},
        {"blank mode, day and house keep the entry's", 9, security, {0, 3, 0, 4, 5, On, 0, 10},
         {0x09, 0x20, 4, 5, 0x20, 0x00, 0xE0, 0x02}},
        {"Today with a blank mode on a never-written entry", 9, empty,
         {House('A'), 1, Today, 4, 5, On, 0, 10}, {0x04, 0x00, 4, 5, 0x80, 0x00, 0x60, 0x02}},
        {"Tomorrow replaces Today", 9, oneTime, {House('B'), 2, Tomorrow, 1, 2, Off, 0, 0},
         {0x0A, 0x00, 1, 2, 0x40, 0x00, 0xE0, 0xF3}},
        {"a weekday replaces a one-time day", 9, oneTime, {House('B'), 2, Monday, 1, 2, Off, 0, 0},
         {0x08, 0x01, 1, 2, 0x40, 0x00, 0xE0, 0xF3}},
    };
    // clang-format on
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table[static_cast<std::size_t>(c.event)] = c.before;
        // From the third case on the number is already 9; what the fields show at this point does
        // not matter, because Enter sets all of them.
        Browse(c.event);
        Enter(c.input);
        // The case before left it true, and the check below would then pass whatever Set did.
        eventsChanged = false;
        Press(IDC_OK);
        EXPECT_EQ(table[static_cast<std::size_t>(c.event)], SetFrame(c.event, ToBytes(c.stored)));
        EXPECT_TRUE(eventsChanged);  // the change exists nowhere else until a save
        EXPECT_FALSE(PmDialogDismissed(dialog_, nullptr));
        // The fields keep what the user entered.
        EXPECT_EQ(QuerySpinNumber(dialog_, IDC_HOUR), c.input.hour);
    }
    // The first case, byte for byte.
    const TimerFrameBytes bytes = ToBytes(table[5]);
    // After the sync run come the command 0x03, the address 0x28 (entry 5 times 8 bytes) with its
    // high byte 0, the eight event bytes and their sum's low byte: they add up to 0x120, which
    // leaves 0x20.
    const std::array<Byte, 12> tail = {0x03, 0x28, 0x00, 0x08, 0x01, 0x07,
                                       0x1E, 0x00, 0x10, 0xE0, 0x02, 0x20};
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0xFF);
    for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(bytes[16 + i], tail[i]) << "byte " << 16 + i;
}

TEST_F(EditTimersTest, BrowsingShowsAnEntryByItsBytes) {
    // The entry shown before each case, so that fields left as they were can be seen.
    const EventRecord previous = {0x08, 0x01, 7, 30, 0x20, 0x00, HouseCode('B'), 0x02};
    const Fields previousShown = {"B", 3, "Monday", 7, 30, "On", "Normal", 10};
    // Units 0x81 hold the bits of units 1 and 8, so the field shows 0, while 0x80 0x01 holds units
    // 1 and 16 and shows 16. Days 0x03 match neither a single day nor 0x7F. Mode 0x07 masked with
    // 0x09 is 0x01, which names no mode, so the field keeps Normal.
    struct Case {
        const char* name;
        EventRecord event;
        Fields shown;
    };
    // clang-format off
    const Case cases[] = {
        {"a plain entry", {0x09, 0x20, 23, 59, 0x00, 0x10, 0x60, 0xB5},
         {"A", 12, "Saturday", 23, 59, "Dim", "Security", 3}},
        {"house P, unit 1, Off, every day", {0x08, 0x7F, 0, 0, 0x80, 0x00, 0xC0, 0x03},
         {"P", 1, "Everyday", 0, 0, "Off", "Normal", 10}},
        {"house byte 0xFF is the blank item", {0x08, 0x01, 1, 1, 0x80, 0x00, 0xFF, 0x02},
         {" ", 1, "Monday", 1, 1, "On", "Normal", 10}},
        {"an unknown house byte leaves the field", {0x08, 0x01, 1, 1, 0x80, 0x00, 0x01, 0x02},
         {"B", 1, "Monday", 1, 1, "On", "Normal", 10}},
        {"several units show as 0", {0x08, 0x01, 1, 1, 0x81, 0x00, 0x60, 0x02},
         {"A", 0, "Monday", 1, 1, "On", "Normal", 10}},
        {"a single high unit wins", {0x08, 0x01, 1, 1, 0x80, 0x01, 0x60, 0x02},
         {"A", 16, "Monday", 1, 1, "On", "Normal", 10}},
        {"several days show blank", {0x08, 0x03, 1, 1, 0x80, 0x00, 0x60, 0x02},
         {"A", 1, " ", 1, 1, "On", "Normal", 10}},
        {"today, normal", {0x0C, 0x00, 1, 1, 0x80, 0x00, 0x60, 0x02},
         {"A", 1, "Today", 1, 1, "On", "Normal", 10}},
        {"tomorrow, security", {0x0B, 0x00, 1, 1, 0x80, 0x00, 0x60, 0x02},
         {"A", 1, "Tomorrow", 1, 1, "On", "Security", 10}},
        {"an unknown mode and function leave their fields", {0x07, 0x01, 1, 1, 0x80, 0x00, 0x60, 0x07},
         {"A", 1, "Monday", 1, 1, "On", "Normal", 10}},
    };
    // clang-format on
    table[1] = SetFrame(1, ToBytes(previous));
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Browse(1);
        // Stops the test on a wrong starting point, since the check below would then prove nothing
        // about fields left alone.
        ASSERT_EQ(Shown(), previousShown);
        table[2] = SetFrame(2, ToBytes(c.event));
        Browse(2);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(EditTimersTest, SliderPositionsAndLevelsConvertBothWays) {
    // Sixteen levels share eleven positions. Each position survives the round trip (3 stores 11,
    // and 11 shows 3), but not each level: level 1 shows at 10, which stores 0.
    constexpr std::array<int, 11> levelOfPosition = {15, 14, 12, 11, 9, 8, 6, 5, 3, 2, 0};
    constexpr std::array<int, 16> positionOfLevel = {10, 10, 9, 8, 8, 7, 6, 6,
                                                     5,  4,  4, 3, 2, 2, 1, 0};
    Open();
    for (int p = 0; p <= 10; ++p) {
        SCOPED_TRACE("position " + std::to_string(p));
        Browse(4);
        Enter({House('C'), 4, Monday, 1, 2, Dim, Normal, p});
        Press(IDC_OK);
        EXPECT_EQ(table[4].event.levelFunction,
                  levelOfPosition[static_cast<std::size_t>(p)] * 16 + 5);
        // Going away and back refills the fields from the table; otherwise they would still show
        // what was just entered.
        Browse(5);
        Browse(4);
        EXPECT_EQ(Shown(), (Fields{"C", 4, "Monday", 1, 2, "Dim", "Normal", p}));
    }
    for (int level = 0; level < 16; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        table[6] =
            SetFrame(6, {0x08, 0x01, 1, 2, 0x80, 0x00, 0x60, static_cast<Byte>(level * 16 + 5)});
        Browse(6);
        EXPECT_EQ(Shown().slider, positionOfLevel[static_cast<std::size_t>(level)]);
        // Leaves entry 6, so that the next Browse(6) is a change of number again and shows the new
        // bytes.
        Browse(7);
    }
}

TEST_F(EditTimersTest, BrowsingToAnEmptyEntryBlanksEveryField) {
    table[1] = SetFrame(1, {0x09, 0x20, 23, 59, 0x00, 0x10, 0x60, 0xB5});
    table[2] = SetFrame(2, {0x08, 0x01, 7, 30, 0x20, 0x00, 0xE0, 0x02});
    table[2].command = 0;  // emptied after an upload: sync run and address stay
    Open();
    Browse(1);
    ASSERT_NE(Shown(), BlankFields);
    Browse(2);
    EXPECT_EQ(Shown(), BlankFields);
    Browse(1);
    Browse(3);  // never written
    EXPECT_EQ(Shown(), BlankFields);
}

TEST_F(EditTimersTest, ClearEmptiesTheEntryButKeepsItsSyncRun) {
    const TimerFrame uploaded = SetFrame(8, {0x09, 0x20, 23, 59, 0x00, 0x10, 0x60, 0xB5});
    table[8] = uploaded;
    Open();
    Browse(8);
    // Starts true here and false for entry 9 below: Clear must not drop the flag, and must raise
    // it.
    eventsChanged = true;
    Press(IDC_CLEAR);
    TimerFrame cleared{};
    cleared.sync = uploaded.sync;
    EXPECT_EQ(table[8], cleared);
    EXPECT_TRUE(eventsChanged);
    // Fields blank; the slider and the event number stay.
    EXPECT_EQ(Shown(), (Fields{" ", 0, " ", 0, 0, " ", " ", 3}));
    EXPECT_EQ(QuerySpinNumber(dialog_, IDC_EVENTNUMBER), 8);

    Browse(9);
    eventsChanged = false;
    Press(IDC_CLEAR);
    // The sync run it keeps was all zero too, so no byte changed, yet the flag is still raised.
    EXPECT_EQ(table[9], TimerFrame{});
    EXPECT_TRUE(eventsChanged);
    EXPECT_FALSE(PmDialogDismissed(dialog_, nullptr));
}

TEST_F(EditTimersTest, QuitDismissesWithZero) {
    Open();
    PmClickButton(dialog_, DID_CANCEL);
    ULONG result = 99;
    ASSERT_TRUE(PmDialogDismissed(dialog_, &result));
    EXPECT_EQ(result, 0u);
    // Quitting writes nothing: a stored entry would have at least a sync run and a command.
    EXPECT_EQ(table[0], TimerFrame{});
}

}  // namespace
