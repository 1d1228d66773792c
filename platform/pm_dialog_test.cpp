// Dialogs from templates: layout in dialog units, titles and borders, default
// button, Esc and Close, dismissal, modal runs and destruction.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/pm_internal.h"
#include "platform/pm_test_dialogs.h"

namespace {

using namespace testdlg;

// Gives null when the window's widget is not a QDialog. The concrete dialog class is local to
// pm_dialog.cpp, so the tests work through its Qt base.
QDialog* dialogWidget(HWND dialog) {
    return dynamic_cast<QDialog*>(pm::widgetOf(dialog));
}

// Filters the message log down to one dialog's WM_COMMANDs, in order of arrival, as pairs of
// command id and source. The source is the low half of mp2, because the senders pack it as
// MPFROM2SHORT(source, 0).
std::vector<std::pair<USHORT, USHORT>> Commands(HWND dialog) {
    std::vector<std::pair<USHORT, USHORT>> out;
    for (const auto& m : Received())
        if (m.hwnd == dialog && m.msg == WM_COMMAND)
            out.emplace_back(SHORT1FROMMP(m.mp1), SHORT1FROMMP(m.mp2));
    return out;
}

TEST_F(DialogTest, InitDialogComesFirstWithTheCreationParameter) {
    int params = 0;
    HWND dlg = load(kEditor, &params);
    ASSERT_NE(dlg, nullptr);
    ASSERT_FALSE(Received().empty());
    // Loading creates the controls and sets the focus before it sends WM_INITDLG, yet none of that
    // may reach the procedure first.
    EXPECT_EQ(Received().front().msg, WM_INITDLG);
    EXPECT_EQ(Received().front().mp2, MPFROMP(&params));
    EXPECT_EQ(ReceivedIds(WM_INITDLG).size(), 1u);
    EXPECT_TRUE(dialogWidget(dlg)->isVisible()) << "a loaded dialog shows, not modal";
    EXPECT_FALSE(dialogWidget(dlg)->isModal());
}

TEST_F(DialogTest, LayoutFollowsDialogUnitsFromTheLowerLeft) {
    HWND dlg = load(kEditor);
    QDialog* d = dialogWidget(dlg);
    const QFontMetrics fm(d->font());
    const int cw = fm.averageCharWidth();
    const int ch = fm.height();
    EXPECT_EQ(d->windowTitle().toStdString(), "Edit Things");
    // The template is 200 by 120 units. With an average character width of 8 and a height of 16
    // pixels, that makes 200 * 8 / 4 = 400 by 120 * 16 / 8 = 240 pixels.
    EXPECT_EQ(d->size(), QSize(200 * cw / 4, 120 * ch / 8));
    struct Place {
        ULONG id;
        int left, top, right, bottom;  // dialog units, Qt's way up
    };
    // y counts up from the bottom: top = 120 - y - cy.
    const Place places[] = {
        {kSet, 20, 106, 60, 120},  // at y 0: its bottom is the dialog's bottom
        {kQuit, 120, 106, 160, 120}, {kHouse, 10, 48, 58, 60},
        {kSlider, 0, 70, 140, 100},  {401, 10, 12, 60, 20},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.id);
        const QRect g = pm::widgetOf(WinWindowFromID(dlg, p.id))->geometry();
        // Each edge is scaled and rounded by itself, as controlRect does, so controls that share
        // an edge in units share it in pixels. With a character width of 7, the edges 10 and 60
        // become 17 and 105, a width of 88, while scaling the width of 50 directly would give 87.
        EXPECT_EQ(g.left(), p.left * cw / 4);
        EXPECT_EQ(g.top(), p.top * ch / 8);
        // QRect::right() is left + width - 1, so the outer edge is added up here instead.
        EXPECT_EQ(g.left() + g.width(), p.right * cw / 4);
        EXPECT_EQ(g.top() + g.height(), p.bottom * ch / 8);
    }
}

TEST_F(DialogTest, StaticTextsAreNeverClipped) {
    for (ULONG id : {kEditor, kBareBox}) {
        SCOPED_TRACE(id);
        HWND dlg = load(id);
        for (QLabel* label : dialogWidget(dlg)->findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().toStdString());
            const QFontMetrics fm(label->font());
            // Checks what fitText promises: a text wider or taller than its template rectangle
            // enlarges the label, which is then moved back inside the dialog's width.
            EXPECT_GE(label->width(), fm.horizontalAdvance(label->text()));
            EXPECT_GE(label->height(), fm.height());
            EXPECT_GE(label->x(), 0);
            EXPECT_LE(label->x() + label->width(), dialogWidget(dlg)->width());
        }
        WinDestroyWindow(dlg);
    }
}

TEST_F(DialogTest, TitleBarOnlyWhereTheTemplateAsks) {
    HWND titled = load(kEditor);
    HWND bare = load(kBareBox);
    EXPECT_FALSE(dialogWidget(titled)->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialogWidget(bare)->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The title is still kept as the window text when no title bar shows it.
    EXPECT_EQ(WinQueryWindowText(bare), "Product Information");
}

TEST_F(DialogTest, FirstOfTwoSameIdsWins) {
    HWND dlg = load(kEditor);
    // Two controls share id 999, and the lookup must return the one that comes first in the
    // template.
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dlg, 999)), "first of two");
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dlg, kQuit)), "Quit");
    EXPECT_EQ(WinWindowFromID(dlg, 12345), nullptr);
    EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, kQuit), QW_PARENT), dlg);
}

// Enter presses the template's default button wherever the focus is; in a
// dialog without one, the focused push button, and nothing from another control.
TEST_F(DialogTest, EnterPressesTheDefaultButtonElseTheFocusedOne) {
    using C = std::pair<USHORT, USHORT>;
    HWND editor = load(kEditor);
    for (QPushButton* b : dialogWidget(editor)->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    // Loading gives the focus to the first control with WS_TABSTOP, here the spin button, so Enter
    // starts out on something that is not a push button.
    ASSERT_EQ(pm::windowFromWidget(dialogWidget(editor)->focusWidget()),
              WinWindowFromID(editor, kHouse));
    QTest::keyClick(dialogWidget(editor)->focusWidget(), Qt::Key_Return);
    // A click only posts its WM_COMMAND, so the queue has to be served before the log can tell
    // whether a button was pressed.
    PmProcessPending();
    EXPECT_TRUE(Commands(editor).empty()) << "Enter in a spin button presses nothing";
    struct Press {
        ULONG button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Enter on the keypad arrives with KeypadModifier, which the dialog masks out before it checks
    // for modifiers. kQuit comes last because its command dismisses the dialog, and a hidden
    // button would no longer react to Enter.
    for (const Press& p : {Press{kSet, Qt::Key_Return, Qt::NoModifier},
                           Press{kQuit, Qt::Key_Enter, Qt::KeypadModifier}}) {
        QWidget* button = pm::widgetOf(WinWindowFromID(editor, p.button));
        button->setFocus();
        QTest::keyClick(button, p.key, p.modifiers);
        PmProcessPending();
    }
    EXPECT_EQ(Commands(editor),
              (std::vector<C>{{kSet, CMDSRC_PUSHBUTTON}, {kQuit, CMDSRC_PUSHBUTTON}}));

    HWND box = load(kBareBox);
    auto* ok = qobject_cast<QPushButton*>(pm::widgetOf(WinWindowFromID(box, kSet)));
    EXPECT_TRUE(ok->isDefault());
    QWidget* later = pm::widgetOf(WinWindowFromID(box, kQuit));
    later->setFocus();
    QTest::keyClick(later, Qt::Key_Return);
    PmProcessPending();
    // The focus was on kQuit, but only kSet may be reported: with a visible default button the
    // dialog leaves Enter to QDialog, which presses that button.
    EXPECT_EQ(Commands(box), (std::vector<C>{{kSet, CMDSRC_PUSHBUTTON}}));
    ULONG result = 0;
    EXPECT_TRUE(PmDialogDismissed(box, &result));
    EXPECT_EQ(result, DID_OK);
    EXPECT_FALSE(dialogWidget(box)->isVisible());
}

TEST_F(DialogTest, EscapeAndCloseAskTheProcedureForCancel) {
    using C = std::pair<USHORT, USHORT>;
    // Makes the test procedure keep the dialog open on DID_CANCEL, so both ways of cancelling can
    // be tried on the same dialog.
    g_refuseCancel = true;
    HWND dlg = load(kEditor);
    // Esc reaches reject() and Close reaches closeEvent(). Both post DID_CANCEL and differ only in
    // the source, which is how the expected list tells them apart.
    QTest::keyClick(dialogWidget(dlg), Qt::Key_Escape);
    dialogWidget(dlg)->close();
    PmProcessPending();
    EXPECT_EQ(Commands(dlg),
              (std::vector<C>{{DID_CANCEL, CMDSRC_ACCELERATOR}, {DID_CANCEL, CMDSRC_OTHER}}));
    EXPECT_TRUE(dialogWidget(dlg)->isVisible()) << "only the procedure ends a dialog";
    EXPECT_FALSE(PmDialogDismissed(dlg, nullptr));

    g_refuseCancel = false;
    QTest::keyClick(dialogWidget(dlg), Qt::Key_Escape);
    PmProcessPending();
    ULONG result = 0;
    EXPECT_TRUE(PmDialogDismissed(dlg, &result));
    EXPECT_EQ(result, DID_CANCEL);
}

TEST_F(DialogTest, ButtonsSendTheirIdAndTheDefaultDismissesOnlyOkAndCancel) {
    HWND dlg = load(kEditor);
    // PmClickButton serves the queue itself, so the result can be checked right away.
    PmClickButton(dlg, kSet);
    EXPECT_FALSE(PmDialogDismissed(dlg, nullptr));
    PmClickButton(dlg, kQuit);  // id 2 is DID_CANCEL
    using C = std::pair<USHORT, USHORT>;
    EXPECT_EQ(Commands(dlg),
              (std::vector<C>{{kSet, CMDSRC_PUSHBUTTON}, {kQuit, CMDSRC_PUSHBUTTON}}));
    ULONG result = 0;
    EXPECT_TRUE(PmDialogDismissed(dlg, &result));
    // WinDefDlgProc dismisses with the command id as the result, so the dialog ends with the id of
    // the button pressed.
    EXPECT_EQ(result, kQuit);
    // Any other command leaves the dialog to its procedure.
    HWND other = load(kEditor);
    // Called directly, past the test procedure, to check the default handling alone: 77 is neither
    // DID_OK nor DID_CANCEL, so nothing is dismissed.
    EXPECT_EQ(WinDefDlgProc(other, WM_COMMAND, MPFROMSHORT(77), 0), 0u);
    EXPECT_FALSE(PmDialogDismissed(other, nullptr));
}

TEST_F(DialogTest, DlgBoxRunsModallyUntilDismissedAndDestroysTheDialog) {
    HWND seen = nullptr;
    // A second window, unrelated to the dialog, that logs its messages to show that the modal run
    // does not hold up other windows' posts.
    HWND other = pm::createInternalWindow(nullptr, 5, [](HWND h, ULONG m, MPARAM p1, MPARAM p2) {
        Received().push_back({h, m, p1, p2});
        return MRESULT{0};
    });
    // Has to be queued before WinDlgBox, which does not return until the dialog is dismissed. The
    // timer fires once events are processed inside that call.
    QTimer::singleShot(0, [&seen, other] {
        seen = g_dialog;
        QWidget* modal = QApplication::activeModalWidget();
        EXPECT_EQ(modal, pm::widgetOf(g_dialog));
        WinPostMsg(other, WM_COMMAND, MPFROMSHORT(42), 0);
        PmClickButton(g_dialog, kQuit);
    });
    const ULONG result = WinDlgBox(HWND_DESKTOP, nullptr, DialogProc, NULLHANDLE, kEditor, nullptr);
    EXPECT_EQ(result, kQuit);
    ASSERT_NE(seen, nullptr);
    // WinDlgBox destroys the dialog before it returns, so the saved handle must no longer count as
    // a window, and WM_DESTROY must be the last message logged.
    EXPECT_FALSE(pm::isWindow(seen));
    EXPECT_EQ(Received().back().msg, WM_DESTROY);
    bool otherServed = false;
    for (const auto& m : Received())
        otherServed = otherServed || (m.hwnd == other && m.msg == WM_COMMAND);
    EXPECT_TRUE(otherServed) << "messages posted meanwhile are served inside the modal loop";
}

TEST_F(DialogTest, AResponderAnswersInsteadOfAPerson) {
    std::vector<ULONG> asked;
    // WinDlgBox calls the responder after WM_INITDLG and before showing the dialog. Each call
    // therefore finds one more WM_INITDLG in the log and a hidden dialog.
    PmSetDialogResponder([&asked](HWND dialog, ULONG id) {
        asked.push_back(id);
        EXPECT_EQ(ReceivedIds(WM_INITDLG).size(), asked.size()) << "called after WM_INITDLG";
        EXPECT_FALSE(dialogWidget(dialog)->isVisible());
        if (id == kBareBox) PmClickButton(dialog, kSet);
    });
    // The responder's click dismisses the dialog, so WinProcessDlg skips its modal loop and
    // returns the stored result. No timer is needed to end this call.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, nullptr, DialogProc, NULLHANDLE, kBareBox, nullptr), DID_OK);
    // A responder that leaves the dialog open leaves it to the person.
    QTimer::singleShot(0, [] {
        // The responder left this dialog open, so WinProcessDlg has shown it by now. The click
        // below is what ends the modal loop.
        EXPECT_TRUE(dialogWidget(g_dialog)->isVisible());
        PmClickButton(g_dialog, kQuit);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, nullptr, DialogProc, NULLHANDLE, kEditor, nullptr), kQuit);
    EXPECT_EQ(asked, (std::vector<ULONG>{kBareBox, kEditor}));
}

TEST_F(DialogTest, ProcessRunsALoadedDialog) {
    HWND dlg = load(kBareBox);
    QTimer::singleShot(0, [dlg] {
        // The dialog was loaded non-modal; WinProcessDlg hides it, sets the modality and shows it
        // again before it enters the loop.
        EXPECT_TRUE(dialogWidget(dlg)->isModal());
        QTest::keyClick(dialogWidget(dlg), Qt::Key_Escape);
    });
    EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
    // Unlike WinDlgBox, WinProcessDlg leaves the dialog alive, and the caller has to destroy it.
    EXPECT_TRUE(pm::isWindow(dlg));
    EXPECT_TRUE(WinDestroyWindow(dlg));
    EXPECT_EQ(Received().back().msg, WM_DESTROY);
    EXPECT_FALSE(pm::isWindow(dlg));
}

TEST_F(DialogTest, MissingTemplateGivesAnError) {
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, nullptr, DialogProc, NULLHANDLE, 4242, nullptr), DID_ERROR);
    EXPECT_EQ(load(4242), nullptr);
    // The template is looked up before any window is created, so a missing one sends no messages
    // at all, not even WM_INITDLG.
    EXPECT_TRUE(Received().empty());
}

TEST_F(DialogTest, DialogsOwnedByAWindowGoWithIt) {
    HWND owner = pm::createInternalWindow(nullptr, 5,
                                          [](HWND, ULONG, MPARAM, MPARAM) { return MRESULT{0}; });
    HWND dlg = WinLoadDlg(HWND_DESKTOP, owner, DialogProc, NULLHANDLE, kEditor, nullptr);
    EXPECT_EQ(WinQueryWindow(dlg, QW_OWNER), owner);
    WinDestroyWindow(owner);
    EXPECT_FALSE(pm::isWindow(dlg));
    // The owner's procedure logs nothing, so this WM_DESTROY is the dialog's own: it is told of
    // its end even when it goes down with its owner.
    EXPECT_EQ(Received().back().msg, WM_DESTROY);
}

}  // namespace
