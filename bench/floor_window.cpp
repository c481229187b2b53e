// SPDX-License-Identifier: MIT
// The floor for the start-up benchmark: the least a Qt Widgets program does
// to show a window with some text in it.

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setCentralWidget(new QLineEdit(QStringLiteral("abcdef")));
    window.show();
    return QApplication::exec();
}
