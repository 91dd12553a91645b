// The yardstick for the window's start-up: the least Qt Widgets program with
// a text field, started and painted as the program is.

#include <QApplication>
#include <QLineEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.show();
    return QApplication::exec();
}
