// The standard frame: a main window with title, menu, icon, accelerators and a
// vertical scroll bar beside the client window, whose class procedure receives
// WM_CREATE, WM_SIZE, WM_PAINT and the commands.
#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "platform/pm_controls.h"
#include "platform/pm_internal.h"
#include "platform/pm_menu.h"
#include "platform/pm_paint.h"
#include "platform/pm_win.h"

namespace {

// Pairs a tree of window objects with a tree of Qt widgets and carries events from the second to
// the first. Paint, resize and wheel events on the client widget become messages or scroll bar
// commands, and a Close on the frame becomes a posted WM_CLOSE. Commands that reach the frame
// object are handed to its client. WinCreateStdWindow builds both trees, sends WM_CREATE and then
// opens the client widget to events. The widgets hold bare pointers to their window objects, whose
// destructors clear them through detach.
constexpr QSize kDefaultFrameSize(640, 480);
constexpr int kWheelStep = 120;    // one notch of a mouse wheel
constexpr int kLinesPerNotch = 3;  // rows one notch scrolls, as desktops commonly do

// WM_SIZE carries each length in 16 bits, so 70000 becomes 65535 here instead of wrapping to 4464,
// and a negative length becomes 0.
USHORT clampShort(int v) {
    return static_cast<USHORT>(std::clamp(v, 0, 0xFFFF));
}

class ClientWindow;

class ClientWidget final : public QWidget {
  public:
    explicit ClientWidget(ClientWindow* window) : window_(window) {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void detach() { window_ = nullptr; }
    void setCreated() { created_ = true; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    HWND live() const;
    ClientWindow* window_;
    bool created_ = false;  // no message reaches the procedure before WM_CREATE
    // Turn not yet worth a whole notch, kept for the next event; negative when turning down.
    int wheelRemainder_ = 0;
};

class ClientWindow final : public WindowObject {
  public:
    explicit ClientWindow(const pm::WindowClass& cls)
        : WindowObject(pm::WindowKind::Client, FID_CLIENT) {
        procedure = cls.procedure;
        classStyle = cls.style;
        // Class bytes are rounded up to four-byte slots: 5 bytes give (5 + 3) / 4 = 2 slots, 0
        // give none.
        words.assign((cls.windowWordBytes + 3) / 4, nullptr);
    }
    ~ClientWindow() override {
        if (auto* w = dynamic_cast<ClientWidget*>(widget())) w->detach();
    }
};

// The window to send to, or null when it is gone, being destroyed or not yet created. Each event
// handler asks here first, as Qt can deliver events in all three states.
HWND ClientWidget::live() const {
    if (window_ == nullptr || window_->destroying || !created_) return nullptr;
    return window_;
}

void ClientWidget::paintEvent(QPaintEvent* event) {
    HWND hwnd = live();
    if (hwnd == nullptr) return;
    pm::PaintEventScope scope(hwnd, this, event->rect());
    pm::sendFromEvent(hwnd, WM_PAINT, 0, 0);
}

void ClientWidget::resizeEvent(QResizeEvent* event) {
    HWND hwnd = live();
    if (hwnd == nullptr) return;
    // Qt reports an old size of -1 by -1 for the first resize; that is sent as 0 by 0.
    const QSize old = event->oldSize().expandedTo(QSize(0, 0));
    pm::sendFromEvent(hwnd, WM_SIZE,
                      MPFROM2SHORT(clampShort(old.width()), clampShort(old.height())),
                      MPFROM2SHORT(clampShort(width()), clampShort(height())));
    if ((hwnd->classStyle & CS_SIZEREDRAW) != 0) update();
}

void ClientWidget::wheelEvent(QWheelEvent* event) {
    HWND hwnd = live();
    HWND bar = hwnd != nullptr ? WinWindowFromID(hwnd->parent(), FID_VERTSCROLL) : nullptr;
    if (bar == nullptr) {
        event->ignore();
        return;
    }
    // The wheel scrolls as the scroll bar's arrows would: the procedure decides.
    wheelRemainder_ += event->angleDelta().y();
    // A remainder of 300 gives two notches, six line commands up, and leaves 60 for the next
    // event.
    while (std::abs(wheelRemainder_) >= kWheelStep) {
        const bool up = wheelRemainder_ > 0;
        wheelRemainder_ += up ? -kWheelStep : kWheelStep;
        // The procedure may destroy the window in answer to a line command, so the bar is tested
        // before each one.
        for (int i = 0; i < kLinesPerNotch && pm::isWindow(bar); ++i)
            pm::scrollBarUserCommand(bar, up ? SB_LINEUP : SB_LINEDOWN);
    }
    event->accept();
}

class FrameWindow;

class FrameWidget final : public QMainWindow {
  public:
    explicit FrameWidget(FrameWindow* window) : window_(window) {}
    void detach() { window_ = nullptr; }

  protected:
    // The window system's Close asks the program (WM_CLOSE); Qt never closes it.
    void closeEvent(QCloseEvent* event) override;

  private:
    FrameWindow* window_;
};

class FrameWindow final : public WindowObject {
  public:
    FrameWindow() : WindowObject(pm::WindowKind::Frame, 0) {}
    ~FrameWindow() override {
        if (auto* w = dynamic_cast<FrameWidget*>(widget())) w->detach();
    }
    // Commands, closing and scrolling that reach the frame belong to its client.
    MRESULT message(ULONG msg, MPARAM mp1, MPARAM mp2) override {
        HWND client = childWithId(FID_CLIENT);
        if (client != nullptr && (msg == WM_COMMAND || msg == WM_CLOSE || msg == WM_VSCROLL))
            return client->message(msg, mp1, mp2);
        return WindowObject::message(msg, mp1, mp2);
    }
    void requestClose() {
        HWND client = childWithId(FID_CLIENT);
        // Posted, not sent, so that the program's answer, which may destroy the frame, comes after
        // Qt's close event has returned.
        WinPostMsg(client != nullptr ? client : this, WM_CLOSE, 0, 0);
    }
};

void FrameWidget::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the widget open; it goes away when the program destroys the window.
    event->ignore();
    if (window_ != nullptr && !window_->destroying) window_->requestClose();
}

// The title bar has no widget of its own: its text is the frame's title.
class TitleBarWindow final : public WindowObject {
  public:
    TitleBarWindow() : WindowObject(pm::WindowKind::TitleBar, FID_TITLEBAR) {}
    std::string text() const override { return WinQueryWindowText(parent()); }
    bool setText(std::string_view text) override { return WinSetWindowText(parent(), text); }
};

QIcon iconFrom(const IconTemplate& icon) {
    if (icon.xpm.empty()) return {};
    const QImage image(icon.xpm.data());
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

Qt::WindowFlags windowFlagsFor(ULONG flags) {
    // CustomizeWindowHint drops Qt's default decorations, so the title bar shows the parts asked
    // for by flags.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if ((flags & FCF_TITLEBAR) != 0) f |= Qt::WindowTitleHint;
    if ((flags & FCF_SYSMENU) != 0) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((flags & FCF_MINBUTTON) != 0) f |= Qt::WindowMinimizeButtonHint;
    if ((flags & FCF_MAXBUTTON) != 0) f |= Qt::WindowMaximizeButtonHint;
    return f;
}

// The whole sequence has to match: an accelerator on Shift+F1 does not claim F1.
bool tableHasKey(std::span<const AccelTemplate> table, Qt::Key key) {
    return std::any_of(table.begin(), table.end(), [key](const AccelTemplate& a) {
        return pm::acceleratorKeys(a) == QKeySequence(key);
    });
}

// A key of the frame itself, unless the program's accelerators claim it.
void addFrameKey(QWidget* frameWidget, HWND frame, Qt::Key key, std::function<void()> act) {
    // The action holds no id in its data, which is how PmShortcuts tells the program's
    // accelerators from the frame's own keys.
    auto* action = new QAction(frameWidget);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    // The frame's context is the receiver, so Qt drops the connection when that object dies.
    QObject::connect(action, &QAction::triggered, frame->context(), std::move(act));
    frameWidget->addAction(action);
}

}  // namespace

// Returns null when the class is unknown, when the procedure refuses WM_CREATE, or when it
// destroys the window while handling it. An empty class name asks for a frame without a client,
// and the client handle then stays null.
HWND WinCreateStdWindow(HWND, ULONG frameStyle, ULONG* frameFlags, std::string_view clientClass,
                        std::string_view title, ULONG, HMODULE module, ULONG, HWND* client) {
    if (client != nullptr) *client = nullptr;
    const ULONG flags = frameFlags != nullptr ? *frameFlags : 0;
    const pm::WindowClass* cls = clientClass.empty() ? nullptr : pm::findClass(clientClass);
    if (!clientClass.empty() && cls == nullptr) return nullptr;
    const ResourceModule* resources = pm::resolveModule(module);

    auto frameObject = std::make_unique<FrameWindow>();
    auto* frameWidget = new FrameWidget(frameObject.get());
    frameObject->setWidget(frameWidget);
    // Ownership moves to the layer here, so frameObject is empty from now on and the frame is
    // reached through the handle.
    HWND frame = pm::adoptTopLevel(std::move(frameObject), nullptr);

    frameWidget->setWindowFlags(windowFlagsFor(flags));
    frameWidget->setWindowTitle(
        QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    frameWidget->resize(kDefaultFrameSize);
    auto* central = new QWidget(frameWidget);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    frameWidget->setCentralWidget(central);

    if ((flags & FCF_TITLEBAR) != 0) frame->addChild(std::make_unique<TitleBarWindow>());
    if ((flags & FCF_SYSMENU) != 0)
        frame->addChild(std::make_unique<WindowObject>(pm::WindowKind::SystemMenu, FID_SYSMENU));

    // The client object exists first so that menu and scroll bar can name it;
    // its procedure hears nothing before WM_CREATE.
    std::unique_ptr<WindowObject> clientObject;
    ClientWidget* clientWidget = nullptr;
    if (cls != nullptr) {
        clientObject = std::make_unique<ClientWindow>(*cls);
        clientWidget = new ClientWidget(static_cast<ClientWindow*>(clientObject.get()));
        // With static contents Qt repaints just the area a resize uncovers; a CS_SIZEREDRAW class
        // gets a full repaint from resizeEvent.
        if ((cls->style & CS_SIZEREDRAW) == 0) clientWidget->setAttribute(Qt::WA_StaticContents);
        clientObject->setWidget(clientWidget);
        row->addWidget(clientWidget, 1);
    }
    // Menu, scroll bar and accelerators report to the client, or to the frame when there is none.
    HWND target = clientObject != nullptr ? clientObject.get() : frame;

    if ((flags & FCF_MENU) != 0 && resources != nullptr && !resources->menu.empty()) {
        auto menu = std::make_unique<WindowObject>(pm::WindowKind::MenuBar, FID_MENU);
        pm::buildMenuBar(frameWidget->menuBar(), resources->menu, target, frame->context());
        menu->setWidget(frameWidget->menuBar());
        frame->addChild(std::move(menu));
    }
    if ((flags & FCF_VERTSCROLL) != 0) {
        HWND bar = frame->addChild(pm::makeScrollBar(FID_VERTSCROLL, central, target));
        row->addWidget(bar->widget());
    }
    std::span<const AccelTemplate> accelerators;
    if ((flags & FCF_ACCELTABLE) != 0 && resources != nullptr) {
        accelerators = resources->accelerators;
        pm::buildAccelerators(frameWidget, accelerators, target, frame->context());
    }
    if (!tableHasKey(accelerators, Qt::Key_F1))
        addFrameKey(frameWidget, frame, Qt::Key_F1, [frame] { pm::requestHelp(frame); });
    // F10 opens the action bar's first pull-down; the arrows go on from there.
    if ((flags & FCF_MENU) != 0 && !tableHasKey(accelerators, Qt::Key_F10)) {
        QMenuBar* bar = frameWidget->menuBar();
        addFrameKey(frameWidget, frame, Qt::Key_F10, [bar] { pm::openMenuBar(bar); });
    }
    if ((flags & FCF_ICON) != 0 && resources != nullptr)
        frameWidget->setWindowIcon(iconFrom(resources->icon));

    if (clientObject != nullptr) {
        // From here childWithId finds the client, so the frame begins to pass commands on to it.
        HWND clientHwnd = frame->addChild(std::move(clientObject));
        // A procedure that refuses creation (non-zero) gets no window.
        if (clientHwnd->message(WM_CREATE, 0, 0) != 0) {
            WinDestroyWindow(frame);
            return nullptr;
        }
        // The procedure can return zero and yet have destroyed its window during WM_CREATE; the
        // frame is then not handed out.
        if (!pm::isWindow(clientHwnd)) return nullptr;
        clientWidget->setCreated();
        clientWidget->setFocus();
        if (client != nullptr) *client = clientHwnd;
    }
    // Shown last, so that the size and paint events this brings find the client widget open to
    // them.
    if ((frameStyle & WS_VISIBLE) != 0) frameWidget->show();
    return frame;
}
