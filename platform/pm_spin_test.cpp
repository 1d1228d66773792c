// Read-only spin buttons: text arrays and numeric limits, queries into short
// buffers, change notices, wrapping, and stepping without typing.
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <cstring>

#include "platform/pm_internal.h"
#include "platform/pm_test_dialogs.h"

namespace {

using namespace testdlg;

// Exercises one spin button of the test dialog by messages, key presses and clicks on its arrows.
// send() carries the requests, number() and text() read the value back by the two forms of
// SPBM_QUERYVALUE, and changes() picks the change notices out of the messages the dialog procedure
// recorded. That record is emptied once, at the end of SetUp, so within a test the count of
// notices keeps growing. The days give the array tests eleven items, with a single blank at index
// 0.
constexpr const char* kDays[] = {" ",         "Sunday",   "Monday",  "Tuesday",
                                 "Wednesday", "Thursday", "Friday",  "Saturday",
                                 "Everyday",  "Today",    "Tomorrow"};

class SpinTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        dlg = load(kEditor);
        ASSERT_NE(dlg, nullptr);
        spin = qobject_cast<QSpinBox*>(pm::widgetOf(WinWindowFromID(dlg, kHouse)));
        ASSERT_NE(spin, nullptr);
        Received().clear();
    }
    MRESULT send(ULONG msg, MPARAM mp1, MPARAM mp2) {
        return WinSendDlgItemMsg(dlg, kHouse, msg, mp1, mp2);
    }
    void setDays() { send(SPBM_SETARRAY, MPFROMP(kDays), MPFROMLONG(11)); }
    LONG number() {
        // Buffer size 0 asks for the number; -99 is no value used here, so an answer that was
        // never written shows up.
        LONG v = -99;
        EXPECT_TRUE(send(SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
        return v;
    }
    std::string text(USHORT size) {
        // Four marker characters follow the size passed on, so a write past it is caught: for
        // "Wednesday" and size 4 the buffer ends as "Wed", a null and "####". The size must be at
        // least 1, because 0 would ask for the number instead.
        std::string buffer(size + 4u, '#');
        EXPECT_TRUE(
            send(SPBM_QUERYVALUE, MPFROMP(buffer.data()), MPFROM2SHORT(size, SPBQ_UPDATEIFVALID)));
        EXPECT_EQ(buffer.substr(size), "####") << "nothing written past the buffer";
        return std::string(buffer.c_str());
    }
    // The change notices the dialog procedure received, as spin ids.
    std::vector<ULONG> changes() {
        std::vector<ULONG> ids;
        for (const auto& m : Received()) {
            if (m.msg != WM_CONTROL || SHORT2FROMMP(m.mp1) != SPBN_CHANGE) continue;
            EXPECT_EQ(m.hwnd, dlg);
            EXPECT_EQ(HWNDFROMMP(m.mp2), WinWindowFromID(dlg, SHORT1FROMMP(m.mp1)));
            ids.push_back(SHORT1FROMMP(m.mp1));
        }
        return ids;
    }
    void clickArrow(QStyle::SubControl arrow) {
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.subControls = QStyle::SC_All;
        opt.buttonSymbols = spin->buttonSymbols();
        opt.frame = spin->hasFrame();
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        // The arrow's place is asked of the style in use rather than assumed. A failed assertion
        // below leaves only this helper; the calling test goes on.
        const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, arrow, spin);
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(spin, Qt::LeftButton, {}, r.center());
    }
    HWND dlg = nullptr;
    QSpinBox* spin = nullptr;
};

TEST_F(SpinTest, ArrayItemsAreChosenByIndexAndReadAsText) {
    setDays();
    EXPECT_EQ(number(), 0);
    EXPECT_EQ(text(10), " ");
    struct Case {
        LONG index;
        USHORT size;
        const char* expected;
    };
    // The size counts the closing null: "Tomorrow" has 8 letters and just fits 9, while size 1
    // leaves room for the null alone.
    const Case cases[] = {
        {2, 10, "Monday"}, {4, 10, "Wednesday"}, {4, 4, "Wed"},  // cut to size - 1
        {4, 1, ""},        {10, 9, "Tomorrow"},  {10, 2, "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.size);
        EXPECT_TRUE(send(SPBM_SETCURRENTVALUE, MPFROMLONG(c.index), 0));
        EXPECT_EQ(text(c.size), c.expected);
        EXPECT_EQ(number(), c.index);
    }
    EXPECT_EQ(spin->findChild<QLineEdit*>()->text().toStdString(), "Tomorrow");
}

TEST_F(SpinTest, NumbersStayInsideTheLimits) {
    // The upper limit travels in the first parameter, the lower in the second: this is 1 to 16.
    send(SPBM_SETLIMITS, MPFROMLONG(16), MPFROMLONG(1));
    EXPECT_EQ(number(), 1) << "the old value 0 is below the new limits";
    EXPECT_TRUE(send(SPBM_SETCURRENTVALUE, MPFROMLONG(12), 0));
    EXPECT_EQ(number(), 12);
    EXPECT_EQ(text(3), "12");
    EXPECT_EQ(text(2), "1");
    // New limits pull the old value in, but a request for a value outside them is refused and 12
    // stays.
    EXPECT_FALSE(send(SPBM_SETCURRENTVALUE, MPFROMLONG(17), 0));
    EXPECT_FALSE(send(SPBM_SETCURRENTVALUE, MPFROMLONG(0), 0));
    EXPECT_EQ(number(), 12);
    EXPECT_FALSE(send(SPBM_QUERYVALUE, 0, 0)) << "no place to put the answer";
}

TEST_F(SpinTest, EveryChangeOfValueIsAnnouncedOnce) {
    send(SPBM_SETLIMITS, MPFROMLONG(23), MPFROMLONG(0));
    EXPECT_TRUE(changes().empty()) << "limits that keep the value change nothing";
    send(SPBM_SETCURRENTVALUE, MPFROMLONG(7), 0);
    // Setting 7 a second time changes nothing, so one notice is expected for both calls.
    send(SPBM_SETCURRENTVALUE, MPFROMLONG(7), 0);
    EXPECT_EQ(changes(), std::vector<ULONG>{kHouse});
    send(SPBM_SETLIMITS, MPFROMLONG(5), MPFROMLONG(0));  // moves 7 to 5
    EXPECT_EQ(changes().size(), 2u);
    setDays();  // a new array starts at its first item
    EXPECT_EQ(changes().size(), 3u);
    EXPECT_EQ(text(10), " ");
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(changes().size(), 4u);
    EXPECT_EQ(text(10), "Sunday");
}

TEST_F(SpinTest, StepsWrapAroundBothWays) {
    send(SPBM_SETLIMITS, MPFROMLONG(3), MPFROMLONG(0));
    send(SPBM_SETCURRENTVALUE, MPFROMLONG(3), 0);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(number(), 0);
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(number(), 3);
    // Puts the value back to index 0 of 0 to 10, so one step down wraps to 10.
    setDays();
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(text(10), "Tomorrow");
}

TEST_F(SpinTest, ArrowsStepButNothingCanBeTyped) {
    setDays();
    EXPECT_FALSE(spin->isReadOnly()) << "the arrows must keep working";
    EXPECT_TRUE(spin->findChild<QLineEdit*>()->isReadOnly());
    clickArrow(QStyle::SC_SpinBoxUp);
    clickArrow(QStyle::SC_SpinBoxUp);
    EXPECT_EQ(text(10), "Monday");
    clickArrow(QStyle::SC_SpinBoxDown);
    EXPECT_EQ(text(10), "Sunday");
    spin->setFocus();
    QTest::keyClicks(spin, "Fri");
    QTest::keyClick(spin, Qt::Key_Backspace);
    // Leaving the field would commit an edit still pending; the text must stay as it was.
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(text(10), "Sunday");
    EXPECT_EQ(spin->findChild<QLineEdit*>()->text().toStdString(), "Sunday");
}

TEST_F(SpinTest, ANewArrayReplacesTheShownText) {
    setDays();
    // Index 1 is chosen in both arrays, so the number ends up the same and only the text tells
    // which array is in use.
    send(SPBM_SETCURRENTVALUE, MPFROMLONG(1), 0);
    constexpr const char* kModes[] = {" ", "Normal", "Security"};
    send(SPBM_SETARRAY, MPFROMP(kModes), MPFROMLONG(3));
    send(SPBM_SETCURRENTVALUE, MPFROMLONG(1), 0);
    EXPECT_EQ(spin->findChild<QLineEdit*>()->text().toStdString(), "Normal");
    EXPECT_FALSE(send(SPBM_SETCURRENTVALUE, MPFROMLONG(3), 0)) << "past the last item";
}

}  // namespace
