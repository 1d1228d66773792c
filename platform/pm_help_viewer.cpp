// The help manager: a help instance is a layer-internal window that holds the
// opened help library and a help window (a text browser over its pages). The
// program asks it for pages with HM_HELP_INDEX and HM_DISPLAY_HELP; F1 in an
// associated frame or its dialogs reaches it as WM_HELP.
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/pm_help_errors.h"
#include "platform/pm_help_library.h"
#include "platform/pm_help_testing.h"
#include "platform/pm_internal.h"
#include "platform/pm_win.h"

namespace {

// Opens a library of Markdown pages in a text browser window and shows its pages on request.
// WinCreateHelpInstance reads the library, makes an internal window for it and gives that window a
// HelpViewer, which stays unseen until a page is asked for. HelpInstanceProc and the test hooks
// get back to the viewer through viewerOf. A page's name doubles as its relative URL, so messages,
// the toolbar and followed links all find pages by name in the one library that HelpBrowser holds.
constexpr std::string_view IndexPage = "index";
constexpr std::string_view UsingHelpPage = "using-help";
constexpr std::string_view DefaultHelpTitle = "Help";
constexpr QSize HelpWindowSize(640, 520);

QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The page's first top-level heading, else its name.
std::string pageTitle(const pm::HelpPage& page) {
    // Only a line that begins with "# " counts: "## Setup" is passed over, and "# Printing" gives
    // "Printing".
    std::size_t pos = 0;
    const std::string& text = page.markdown;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack a newline; pos then ends one past the size, which stops the loop.
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        if (line.starts_with("# ")) return std::string(line.substr(2));
        pos = end + 1;
    }
    return page.name;
}

// Lets Qt parse the Markdown in a throwaway document, then collects the link targets from its text
// fragments in reading order. Only neighbouring repeats are merged: targets a, a, b, a come out as
// a, b, a.
std::vector<std::string> pageLinks(const pm::HelpPage& page) {
    QTextDocument document;
    document.setMarkdown(qtext(page.markdown));
    std::vector<std::string> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            std::string href = format.anchorHref().toStdString();
            // One link may span fragments of different styles.
            if (links.empty() || links.back() != href) links.push_back(std::move(href));
        }
    }
    return links;
}

// Holds the library and serves its pages to the text browser by name, all as Markdown.
class HelpBrowser final : public QTextBrowser {
  public:
    HelpBrowser(pm::HelpLibrary library, QWidget* parent)
        : QTextBrowser(parent), library_(std::move(library)) {
        // Links with a web scheme open in the desktop's own program instead of being loaded here.
        setOpenExternalLinks(true);
    }

    const pm::HelpLibrary& library() const { return library_; }

    // Only the path of the URL is compared, so "printing#margins" finds the page "printing". Null
    // means the URL names no page.
    const pm::HelpPage* pageAt(const QUrl& url) const {
        return library_.page(url.path().toStdString());
    }

    // Qt calls this for whatever the browser needs. Page names are answered from the library
    // whatever the type; the rest, such as images, falls through to Qt's own search.
    QVariant loadResource(int type, const QUrl& name) override {
        if (const pm::HelpPage* page = pageAt(name)) return qtext(page->markdown);
        return QTextBrowser::loadResource(type, name);
    }

  protected:
    // A followed link arrives without a stated type, and Qt would then guess it from the name's
    // extension. Forcing Markdown for library pages keeps their markup from being read as another
    // format.
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override {
        QTextBrowser::doSetSource(name,
                                  pageAt(name) != nullptr ? QTextDocument::MarkdownResource : type);
    }

  private:
    pm::HelpLibrary library_;
};

class HelpViewer final : public QWidget {
  public:
    HelpViewer(pm::HelpLibrary library, std::string title, bool showPageNames)
        : title_(std::move(title)), showPageNames_(showPageNames) {
        setWindowFlag(Qt::Window);
        resize(HelpWindowSize);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* tools = new QToolBar(this);
        // Must come before the actions and updateTitle, which all use browser_. The library is
        // moved in, so from here on it is reached through library().
        browser_ = new HelpBrowser(std::move(library), this);
        QAction* back = tools->addAction(tr("Back"), browser_, &QTextBrowser::backward);
        QAction* forward = tools->addAction(tr("Forward"), browser_, &QTextBrowser::forward);
        QAction* index = tools->addAction(tr("Index"), this, [this] { showPage(IndexPage); });
        back->setShortcut(QKeySequence::Back);
        forward->setShortcut(QKeySequence::Forward);
        back->setEnabled(false);
        forward->setEnabled(false);
        // The library does not change after this, so one check is enough.
        index->setEnabled(browser_->library().page(IndexPage) != nullptr);
        connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        // Fires for links, Back and Forward as well as showPage, so the title follows every way of
        // changing pages.
        connect(browser_, &QTextBrowser::sourceChanged, this,
                [this](const QUrl& url) { updateTitle(url); });
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(close, &QShortcut::activated, this, &QWidget::hide);
        column->addWidget(tools);
        column->addWidget(browser_, 1);
        // No page is loaded yet and sourceChanged has not fired, so the first title is set by
        // hand.
        updateTitle({});
    }

    const pm::HelpLibrary& library() const { return browser_->library(); }
    HelpBrowser* browser() const { return browser_; }

    // Shows the page in the help window, brought to the front; false when the
    // library has no such page (the window is left as it was).
    bool showPage(std::string_view name) {
        if (library().page(name) == nullptr) return false;
        browser_->setSource(QUrl(qtext(name)), QTextDocument::MarkdownResource);
        present();
        return true;
    }

    // The browser keeps its source while the window is hidden, hence the visibility test.
    // PmHelpShownText and PmHelpFollowLink take an empty result as nothing to act on.
    std::string shownPage() const {
        if (!isVisible()) return {};
        const pm::HelpPage* page = browser_->pageAt(browser_->source());
        return page != nullptr ? page->name : std::string();
    }

  private:
    // A modal dialog blocks every other window; the help window asked for from
    // it is made the dialog's companion so that it can be read and scrolled.
    void present() {
        QWidget* modal = QApplication::activeModalWidget();
        // Null when no modal dialog is up, which also releases the help window from an earlier
        // dialog.
        QWindow* companionOf = modal != nullptr && modal != this ? modal->windowHandle() : nullptr;
        // Called for its side effect: it creates the native window, without which windowHandle()
        // could be null on the first show.
        winId();
        QWindow* handle = windowHandle();
        if (handle != nullptr && handle->transientParent() != companionOf) {
            // The blocked state is decided when a window is shown.
            if (isVisible()) hide();
            handle->setTransientParent(companionOf);
        }
        // show() does nothing for a window already visible, so raising and activating are separate
        // steps.
        show();
        raise();
        activateWindow();
    }

    // With title "Editor", page "printing" headed "Printing" and page names on, this gives "Editor
    // - Printing [printing]". A URL that names no page leaves just "Editor".
    void updateTitle(const QUrl& shown) {
        std::string text = title_.empty() ? std::string(DefaultHelpTitle) : title_;
        if (const pm::HelpPage* page = browser_->pageAt(shown)) {
            text += " - " + pageTitle(*page);
            if (showPageNames_) text += " [" + page->name + "]";
        }
        setWindowTitle(qtext(text));
    }

    std::string title_;
    bool showPageNames_;
    HelpBrowser* browser_ = nullptr;
};

// The cast gives null for a window whose widget is not a HelpViewer; callers use that as the test
// for a help instance.
HelpViewer* viewerOf(HWND instance) {
    return dynamic_cast<HelpViewer*>(pm::widgetOf(instance));
}

// The page F1 brings up: the one named for the window, else the index.
MRESULT ShowHelpForWindow(HelpViewer& viewer, const pm::HelpRequest* request) {
    // A null request, or a window id that no page lists, leaves page null and leads to the index.
    const pm::HelpPage* page =
        request != nullptr ? viewer.library().pageForWindow(request->windowId) : nullptr;
    if (page != nullptr && viewer.showPage(page->name)) return 0;
    return viewer.showPage(IndexPage) ? 0 : HMERR_HELPITEM_NOT_FOUND;
}

MRESULT HelpInstanceProc(HWND instance, ULONG msg, MPARAM mp1, MPARAM) {
    HelpViewer* viewer = viewerOf(instance);
    // The window exists before adoptWidget gives it a viewer, so a message may find none.
    if (viewer == nullptr) return 0;
    switch (msg) {
        case HM_HELP_INDEX:
            return viewer->showPage(IndexPage) ? 0 : HMERR_INDEX_NOT_FOUND;
        case HM_DISPLAY_HELP: {
            // No page named: the help manager's own page on using help.
            if (mp1 == 0) return viewer->showPage(UsingHelpPage) ? 0 : HMERR_PANEL_NOT_FOUND;
            // The window id is the low 16 bits of mp1.
            const pm::HelpPage* page = viewer->library().pageForWindow(SHORT1FROMMP(mp1));
            return page != nullptr && viewer->showPage(page->name) ? 0 : HMERR_PANEL_NOT_FOUND;
        }
        case WM_HELP:
            return ShowHelpForWindow(*viewer, PVOIDFROMMP<const pm::HelpRequest>(mp1));
    }
    return 0;
}

}  // namespace

// Returns null on failure, with the reason in ulReturnCode; a null helpInit has nowhere to put
// one. On success the code stays 0.
HWND WinCreateHelpInstance(HAB hab, HELPINIT* helpInit) {
    if (helpInit == nullptr) return nullptr;
    helpInit->ulReturnCode = 0;
    if (hab == nullptr || QApplication::instance() == nullptr) {
        helpInit->ulReturnCode = HMERR_OPEN_LIB_FILE;
        return nullptr;
    }
    // A string_view must not be built from a null pointer, so a missing name becomes an empty one.
    const std::string_view name =
        helpInit->pszHelpLibraryName != nullptr ? helpInit->pszHelpLibraryName : "";
    const std::filesystem::path file = pm::findHelpLibrary(name);
    if (file.empty()) {
        helpInit->ulReturnCode = HMERR_OPEN_LIB_FILE;
        return nullptr;
    }
    pm::HelpLibrary library;
    // Reading comes before any window is made, so a failure leaves nothing to destroy.
    if (const ULONG error = pm::readHelpLibrary(file, library); error != 0) {
        helpInit->ulReturnCode = error;
        return nullptr;
    }
    HWND instance = pm::createInternalWindow(nullptr, 0, HelpInstanceProc);
    const char* title = helpInit->pszHelpWindowTitle != nullptr ? helpInit->pszHelpWindowTitle : "";
    // Any fShowPanelId other than CMIC_HIDE_PANEL_ID turns page names on in the title.
    pm::adoptWidget(instance,
                    std::make_unique<HelpViewer>(std::move(library), title,
                                                 helpInit->fShowPanelId != CMIC_HIDE_PANEL_ID));
    return instance;
}

// Accepts frames only, not dialogs or controls. A refused call leaves the frame's present
// association as it was.
bool WinAssociateHelpInstance(HWND helpInstance, HWND appWindow) {
    if (!pm::isWindow(appWindow) || appWindow->kind() != pm::WindowKind::Frame) return false;
    // No instance: the frame goes without help from now on.
    if (helpInstance == nullptr) {
        pm::setHelpInstance(appWindow, nullptr);
        return true;
    }
    if (viewerOf(helpInstance) == nullptr) return false;
    pm::setHelpInstance(appWindow, helpInstance);
    return true;
}

// Reads the library, not the window, so it works while help is hidden.
std::vector<HelpPageInfo> PmHelpPages(HWND helpInstance) {
    std::vector<HelpPageInfo> pages;
    const HelpViewer* viewer = viewerOf(helpInstance);
    if (viewer == nullptr) return pages;
    for (const pm::HelpPage& page : viewer->library().pages)
        pages.push_back(HelpPageInfo{page.name, pageTitle(page), page.windows, pageLinks(page)});
    return pages;
}

std::string PmHelpLibraryPath(HWND helpInstance) {
    const HelpViewer* viewer = viewerOf(helpInstance);
    return viewer != nullptr ? viewer->library().path.string() : std::string();
}

std::string PmHelpShownPage(HWND helpInstance) {
    const HelpViewer* viewer = viewerOf(helpInstance);
    return viewer != nullptr ? viewer->shownPage() : std::string();
}

std::string PmHelpShownText(HWND helpInstance) {
    const HelpViewer* viewer = viewerOf(helpInstance);
    if (viewer == nullptr || viewer->shownPage().empty()) return {};
    return viewer->browser()->toPlainText().toStdString();
}

bool PmHelpFollowLink(HWND helpInstance, std::string_view target) {
    HelpViewer* viewer = viewerOf(helpInstance);
    if (viewer == nullptr || viewer->shownPage().empty()) return false;
    HelpBrowser* browser = viewer->browser();
    // Resolved against the shown page, as a click would be: from "index", "printing" leads to
    // "printing". A web link matches no page, so the call returns false and opens nothing.
    const QUrl url = browser->source().resolved(QUrl(qtext(target)));
    if (browser->pageAt(url) == nullptr) return false;
    // No type is given; HelpBrowser::doSetSource supplies Markdown.
    browser->setSource(url);
    return true;
}
