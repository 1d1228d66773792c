// The standard file dialog as a person meets it: the button that says what it
// does, a name typed and confirmed with Enter, and F1 asking the owner's help.
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/pm_internal.h"
#include "platform/pm_test_support.h"

namespace {

namespace fs = std::filesystem;

// Opens the real dialog through WinFileDlg and plays the person at it. Run queues the person's
// actions on a timer and then blocks in WinFileDlg, whose modal loop fires that timer, so the
// actions happen while the dialog is up. What the dialog decided comes back in the returned
// FILEDLG, and its window in the fixture's handle. The frame and client made in SetUp serve as the
// owner.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class StandardFileDialogTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder; a
        // leftover under the same name is cleared before use.
        folder = fs::temp_directory_path() / ("mivra_pm_filedlg_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        WinRegisterClass(hab, "StandardFileDialogTest", ClientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "StandardFileDialogTest",
                                   "Frame", 0, NULLHANDLE, 1, &client);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        fs::remove_all(folder);
        LayerTest::TearDown();
    }

    // Shows the dialog of that kind over the client; person() acts on it once it is up.
    FILEDLG Run(ULONG kind, std::function<void(QFileDialog*)> person) {
        FILEDLG dlg;
        dlg.cbSize = sizeof dlg;
        dlg.fl = FDS_CENTER | kind;
        dlg.pszTitle = "Files";
        // A pattern sets the starting folder and the filter but selects no file, so the name field
        // is empty when a test types into it.
        dlg.szFullFile = (folder / "*.tmr").string();
        // Queued before the call below, because WinFileDlg does not return until the dialog has
        // finished.
        QTimer::singleShot(0, [person] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            person(dialog);
            // A dialog left open would hold WinFileDlg in its loop; rejecting it ends the call
            // with DID_CANCEL.
            if (dialog->isVisible()) dialog->reject();
        });
        handle = WinFileDlg(HWND_DESKTOP, client, &dlg);
        return dlg;
    }

    static std::vector<std::string> ButtonTexts(QFileDialog* dialog) {
        std::vector<std::string> texts;
        // Qt marks the shortcut letter with an ampersand, so "&Save" has to be compared as "Save".
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible()) texts.push_back(b->text().remove(QLatin1Char('&')).toStdString());
        return texts;
    }

    fs::path folder;
    HWND frame = nullptr;
    HWND client = nullptr;
    HWND handle = nullptr;
};

TEST_F(StandardFileDialogTest, SaveAsSaysSaveOpenSaysOpenAndBothTakeATypedName) {
    struct Case {
        ULONG kind;
        const char* button;
        const char* otherButton;
    };
    for (const Case& c :
         {Case{FDS_OPEN_DIALOG, "Open", "Save"}, Case{FDS_SAVEAS_DIALOG, "Save", "Open"}}) {
        SCOPED_TRACE(c.button);
        std::vector<std::string> buttons;
        const FILEDLG dlg = Run(c.kind, [&buttons](QFileDialog* dialog) {
            // Read first, since Enter closes the dialog.
            buttons = ButtonTexts(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // A failed assertion leaves just this lambda; Run then rejects the dialog.
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("evenings"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), c.button), buttons.end());
        EXPECT_EQ(std::find(buttons.begin(), buttons.end(), c.otherButton), buttons.end());
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(dlg.lReturn, static_cast<LONG>(DID_OK));
        // The name as typed: what a missing extension means is the program's to say.
        EXPECT_EQ(dlg.szFullFile, (folder / "evenings").string());
    }
}

TEST_F(StandardFileDialogTest, F1AsksTheHelpOfTheOwnersFrameForTheFileDialog) {
    std::vector<pm::HelpRequest> requests;
    HWND help =
        pm::createInternalWindow(nullptr, 0, [&requests](HWND, ULONG msg, MPARAM mp1, MPARAM) {
            // Copied, because the pointer leads to a local of requestHelp that is gone once it
            // returns.
            if (msg == WM_HELP) requests.push_back(*PVOIDFROMMP<const pm::HelpRequest>(mp1));
            return MRESULT{0};
        });
    // The help belongs to the frame while Run names the client as owner, so the request has to
    // find its way from the client up to the frame.
    pm::setHelpInstance(frame, help);
    for (ULONG kind : {FDS_OPEN_DIALOG, FDS_SAVEAS_DIALOG}) {
        SCOPED_TRACE(kind);
        requests.clear();
        const FILEDLG dlg = Run(kind, [](QFileDialog* dialog) {
            QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog,
                            Qt::Key_F1);
        });
        // F1 leaves the dialog open, so Run rejects it.
        EXPECT_EQ(dlg.lReturn, static_cast<LONG>(DID_CANCEL));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].window, handle);
        EXPECT_EQ(requests[0].windowId, DID_FILE_DIALOG);
    }
    // Once closed, the dialog's window belongs to no one.
    EXPECT_EQ(WinQueryWindow(handle, QW_OWNER), nullptr);
}

}  // namespace
