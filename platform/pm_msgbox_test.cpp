// Message boxes, the alarm and the file dialog: answered by responders for the
// program's tests, and shown for real here with a timer standing in for a person.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/pm_internal.h"
#include "platform/pm_test_support.h"

namespace {

// Checks boxes and file dialogs in two ways: a responder answers without a window, or a real modal
// window is driven by a callback scheduled beforehand. The callback has to be set up first,
// because WinMessageBox and WinFileDlg do not return until the window is answered. Checks on the
// window therefore sit inside the callback, and checks on the result and the records follow the
// call.
class MessageBoxTest : public LayerTest {};

// Runs f on the modal widget once the box or dialog is up.
template <typename W, typename F>
void WhenModal(F f) {
    // A zero timer fires once events are processed, which for a box is inside its nested loop,
    // after show(). The callback is copied because WhenModal has returned by then.
    QTimer::singleShot(0, [f] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "no modal window of the expected kind";
        f(w);
    });
}

TEST_F(MessageBoxTest, ResponderAnswersAndEveryCallIsRecorded) {
    std::vector<std::string> seen;
    PmSetMessageBoxResponder([&seen](const MessageBoxCall& call) {
        seen.push_back(call.text);
        // MB_OKCANCEL selects the answer, so the two calls below get different results and show
        // that the style reaches the responder.
        return call.style & MB_OKCANCEL ? MBID_CANCEL : MBID_OK;
    });
    HWND owner = pm::createInternalWindow(nullptr, 0,
                                          [](HWND, ULONG, MPARAM, MPARAM) { return MRESULT{0}; });
    EXPECT_EQ(
        WinMessageBox(HWND_DESKTOP, owner, "Quit?", "Mivra", 0, MB_OKCANCEL | MB_ICONQUESTION),
        MBID_CANCEL);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Failed.", "", 100, MB_OK | MB_ERROR), MBID_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"Quit?", "Failed."}));
    const auto& calls = PmMessageBoxCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].parent, HWND_DESKTOP);
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].title, "Mivra");
    EXPECT_EQ(calls[0].id, 0u);
    EXPECT_EQ(calls[0].style, MB_OKCANCEL | MB_ICONQUESTION);
    // The record keeps the title as passed. The owner's title is looked up later, and just for a
    // real box.
    EXPECT_EQ(calls[1].title, "");
    EXPECT_EQ(calls[1].id, 100u);
    // The responder returns before a QMessageBox is built, so no modal window may be left.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    PmClearMessageBoxCalls();
    EXPECT_TRUE(PmMessageBoxCalls().empty());
}

TEST_F(MessageBoxTest, BoxesShowTextTitleIconAndButtons) {
    struct Case {
        ULONG style;
        Qt::Key key;
        ULONG expected;
        QMessageBox::Icon icon;
        int buttons;
    };
    // Escape gives MBID_CANCEL where there is a Cancel button and MBID_OK where OK stands alone;
    // Return presses the default button, OK.
    const Case cases[] = {
        {MB_OKCANCEL | MB_ICONQUESTION, Qt::Key_Escape, MBID_CANCEL, QMessageBox::Question, 2},
        {MB_OKCANCEL | MB_ICONQUESTION, Qt::Key_Return, MBID_OK, QMessageBox::Question, 2},
        {MB_OK | MB_ERROR, Qt::Key_Escape, MBID_OK, QMessageBox::Critical, 1},
        {MB_OK | MB_INFORMATION, Qt::Key_Return, MBID_OK, QMessageBox::Information, 1},
        {MB_OK | MB_ICONEXCLAMATION, Qt::Key_Escape, MBID_OK, QMessageBox::Warning, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        WhenModal<QMessageBox>([c](QMessageBox* box) {
            // These are EXPECTs so that a failed check still reaches the key click. An ASSERT
            // would leave the callback with the box open, and WinMessageBox would go on waiting.
            EXPECT_EQ(box->text().toStdString(), "Changes have been made.");
            EXPECT_EQ(box->windowTitle().toStdString(), "Mivra");
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->buttons().size(), c.buttons);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
            QTest::keyClick(box, c.key);
        });
        EXPECT_EQ(
            WinMessageBox(HWND_DESKTOP, nullptr, "Changes have been made.", "Mivra", 0, c.style),
            c.expected);
    }
    // Boxes shown for real are recorded too, one call for each of the five cases.
    EXPECT_EQ(PmMessageBoxCalls().size(), std::size(cases));
}

TEST_F(MessageBoxTest, AnUntitledBoxTakesItsOwnersTitle) {
    HWND owner = pm::createInternalWindow(nullptr, 0,
                                          [](HWND, ULONG, MPARAM, MPARAM) { return MRESULT{0}; });
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("Mivra - untitled.tmr");
    window->show();
    // The window is given to the owner by move and not used here afterwards; its title is what the
    // box should pick up.
    pm::adoptWidget(owner, std::move(window));
    std::string title;
    WhenModal<QMessageBox>([&title](QMessageBox* box) {
        // Copied to a variable outside the callback, because the box is a local of WinMessageBox
        // and is gone when that returns.
        title = box->windowTitle().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Failed to load help manager.", "", 100,
                            MB_OK | MB_ERROR),
              MBID_OK);
    EXPECT_EQ(title, "Mivra - untitled.tmr");
}

TEST_F(MessageBoxTest, AlarmsAreCounted) {
    // Nothing resets the alarm count, so the test compares against the value it starts from.
    const int before = PmAlarmCount();
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_WARNING));
    EXPECT_EQ(PmAlarmCount(), before + 2);
}

// The record goes both ways: the responder sees the title and pattern the caller set and writes
// the result and path back. Its return value decides whether WinFileDlg gives a non-null handle,
// so false stands for a dialog that could not run, as opposed to one that was cancelled.
TEST_F(MessageBoxTest, FileDialogResponderFillsTheRecord) {
    PmSetFileDialogResponder([](FILEDLG& f) {
        EXPECT_EQ(f.pszTitle, "Open");
        EXPECT_EQ(f.szFullFile, "*.tmr");
        f.lReturn = DID_OK;
        f.szFullFile = "/tmp/lamps.tmr";
        return true;
    });
    FILEDLG f;
    f.pszTitle = "Open";
    f.szFullFile = "*.tmr";
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, nullptr, &f), nullptr);
    EXPECT_EQ(f.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_EQ(f.szFullFile, "/tmp/lamps.tmr");
    PmSetFileDialogResponder([](FILEDLG&) { return false; });
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, nullptr, &f), nullptr);
}

// Runs each test in a temporary current folder. The current folder belongs to the whole process,
// so TearDown puts the old one back, and does so before the QTemporaryDir member is destroyed and
// removes its folder.
class FileDialogTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        LayerTest::TearDown();
    }
    QTemporaryDir dir;
    QString previous;
};

TEST_F(FileDialogTest, ANewNameInTheCurrentFolderCanBeChosen) {
    WhenModal<QFileDialog>([this](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "Save As");
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        // AnyFile lets a name be chosen that does not exist yet, as lamps.tmr does not here.
        EXPECT_EQ(d->fileMode(), QFileDialog::AnyFile);
        // Both sides are made canonical, since the temporary folder may be reached through a
        // symbolic link and the plain paths could then differ.
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        EXPECT_TRUE(d->nameFilters().contains("*.tmr"));
        d->selectFile("lamps.tmr");
        // QFileDialog::accept is protected, so the call goes through QDialog; being virtual, it
        // still runs the file dialog's version.
        static_cast<QDialog*>(d)->accept();  // as its Save button does
    });
    FILEDLG f;
    f.pszTitle = "Save As";
    f.szFullFile = "*.tmr";
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, nullptr, &f), nullptr);
    EXPECT_EQ(f.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_EQ(QDir(QFileInfo(QString::fromStdString(f.szFullFile)).absolutePath()).canonicalPath(),
              QDir(dir.path()).canonicalPath());
    EXPECT_EQ(QFileInfo(QString::fromStdString(f.szFullFile)).fileName().toStdString(),
              "lamps.tmr");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(f.szFullFile)).isAbsolute());
}

// A cancelled dialog still returns a non-null handle. The caller has to read lReturn to tell it
// from a chosen file, and the pattern it passed in stays in szFullFile.
TEST_F(FileDialogTest, CancelLeavesTheNameAlone) {
    WhenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    FILEDLG f;
    f.pszTitle = "Open";
    f.szFullFile = "*.tmr";
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, nullptr, &f), nullptr);
    EXPECT_EQ(f.lReturn, static_cast<LONG>(DID_CANCEL));
    EXPECT_EQ(f.szFullFile, "*.tmr");
}

}  // namespace
