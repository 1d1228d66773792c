/*
 * Builds a main window from a table of menus, puts an empty scroll area in it and runs Qt's event
 * loop, whose exit code it returns. The menu items are connected to nothing.
 */
#include "platform/bare_qt_window.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QWidget>

int RunBareQtWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare Qt window");
    // Each row is a menu's title, then its items up to a nullptr; shorter rows are padded with
    // more of them.
    const char* menus[][6] = {
        {"File", "Open", "Save", "SaveAs", "Exit", nullptr},
        {"Settings", "Set Communication port", "Set Base House Code", "Set Clock", nullptr},
        {"Query", "Time", "Events", "Base house & comm port", nullptr},
        {"Actions", "Direct", "Events", nullptr},
        {"Timers", "Upload from CP290", "Download to CP290", "Edit", nullptr},
        {"Help", "Help index", "Using help", "Product information", nullptr},
    };
    for (const auto& menu : menus) {
        QMenu* bar = window.menuBar()->addMenu(menu[0]);
        for (int k = 1; k < 6 && menu[k] != nullptr; ++k) bar->addAction(menu[k]);
    }
    auto* view = new QScrollArea;
    // The empty view would never call for a scroll bar by itself.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setWidget(new QWidget);
    // The window takes ownership of the view, as the view did of its widget, so neither is deleted
    // here.
    window.setCentralWidget(view);
    window.resize(640, 480);  // the size the program opens at
    window.show();
    return QApplication::exec();
}
