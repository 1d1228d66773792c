// The standard file dialog, one dialog for Open and Save As: it starts in the
// directory of the initial name (the current one when it has none), filters by
// the initial name's pattern, and accepts a name that does not exist yet. A
// Save As dialog (FDS_SAVEAS_DIALOG) says Save on its button; F1 in either asks
// the owner's help instance for the page of the file dialog (DID_FILE_DIALOG).
// Qt's own dialog is used, not the desktop's, so it behaves the same everywhere.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

namespace {

std::function<bool(FILEDLG&)>& responder() {
    static std::function<bool(FILEDLG&)> r;
    return r;
}

// What WinFileDlg returns when it ran: a window of the layer that stays valid.
HWND fileDialogHandle() {
    static HWND handle = nullptr;
    if (!pm::isWindow(handle))
        handle = pm::adoptTopLevel(
            std::make_unique<WindowObject>(pm::WindowKind::FileDialog, DID_FILE_DIALOG), nullptr);
    return handle;
}

// While the dialog runs, its window is owned by the dialog's owner, so that F1
// finds the help of the owner's frame.
class OwnedWhileShown {
  public:
    OwnedWhileShown(HWND window, HWND owner) : window_(window) {
        window_->setOwner(pm::isWindow(owner) && owner != HWND_DESKTOP ? owner : nullptr);
    }
    ~OwnedWhileShown() {
        if (pm::isWindow(window_)) window_->setOwner(nullptr);
    }
    OwnedWhileShown(const OwnedWhileShown&) = delete;
    OwnedWhileShown& operator=(const OwnedWhileShown&) = delete;

  private:
    HWND window_;
};

bool hasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

}  // namespace

void PmSetFileDialogResponder(std::function<bool(FILEDLG&)> r) {
    responder() = std::move(r);
}

HWND WinFileDlg(HWND, HWND owner, FILEDLG* fileDlg) {
    if (fileDlg == nullptr) return nullptr;
    if (responder()) return responder()(*fileDlg) ? fileDialogHandle() : nullptr;

    const QString initial = QString::fromStdString(fileDlg->szFullFile);
    const QFileInfo info(initial.isEmpty() ? QStringLiteral("*") : initial);
    const QString directory =
        info.path() == QStringLiteral(".") ? QDir::currentPath() : info.absolutePath();

    QFileDialog dialog(pm::dialogParentWidget(owner), QString::fromStdString(fileDlg->pszTitle),
                       directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if ((fileDlg->fl & FDS_SAVEAS_DIALOG) != 0) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The program decides what replacing a file means; the dialog does not ask.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }
    dialog.setFileMode(QFileDialog::AnyFile);
    if (hasWildcard(info.fileName())) {
        dialog.setNameFilter(info.fileName());
    } else if (!info.fileName().isEmpty()) {
        dialog.selectFile(info.fileName());
    }
    dialog.setWindowModality(Qt::ApplicationModal);

    const HWND handle = fileDialogHandle();
    const OwnedWhileShown owned(handle, owner);
    auto* help = new QAction(&dialog);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(help, &QAction::triggered, &dialog, [handle] { pm::requestHelp(handle); });
    dialog.addAction(help);

    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished] { finished = true; });
    dialog.show();
    pm::runModalLoop([&finished] { return finished; });

    const QStringList chosen = dialog.selectedFiles();
    if (dialog.result() == QDialog::Accepted && !chosen.isEmpty()) {
        fileDlg->lReturn = static_cast<LONG>(DID_OK);
        fileDlg->szFullFile = QFileInfo(chosen.first()).absoluteFilePath().toStdString();
    } else {
        fileDlg->lReturn = static_cast<LONG>(DID_CANCEL);
    }
    return handle;
}
